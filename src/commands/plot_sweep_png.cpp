// commands/plot_sweep_png.cpp: the sweep's plot drawn on our own 640x480 screen with its
// stroked fonts, laid out in screen fractions, and written as a PNG picture.
// Needs the panels of graphics/ and the PNG writer of platform/.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "commands/plot_sweep.h"
#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "platform/png_file.h"

namespace {
// [SECTION] Layout, in fractions of the screen (y upward from the bottom)

constexpr double BOX_X = 0.11;
constexpr double BOX_Y = 0.21;
constexpr double BOX_WIDTH = 0.77;
constexpr double BOX_HEIGHT = 0.66;
constexpr double TICK = 0.012;              // tick length, of the screen extent
constexpr double FAILED_STRIP = 0.04;       // height of the failed settings' strip, of the box
constexpr double LEGEND_Y = 0.045;          // the one-engine legend's row
constexpr double COMPARED_LEGEND_Y = 0.095; // the first of a two-engine legend's rows
constexpr double LEGEND_ROW = 0.035;
constexpr double TITLE_WIDTH = 0.96;   // of the screen: a wider title takes the smaller font
constexpr uint16_t DASHED = 0xFF00;    // line pattern of the lead
constexpr uint16_t GRID_DOTS = 0x8888; // line pattern of the grid

double text_fraction_x(const char* text) {
    return text_width(text) / static_cast<double>(screen_max_x);
}
double text_fraction_y(const char* text) {
    return text_height(text) / static_cast<double>(screen_max_y);
}

// Text whose reference point is at (fx, fy): align 0 left, 0.5 centre, 1 right; its middle
// height is at fy.
void text_at(double fx, double fy, double align, const char* text) {
    screen_printf(fx - align * text_fraction_x(text), fy + text_fraction_y(text) / 2, "%s", text);
}

// Text reading upward, its middle at (fx, fy).
void vertical_text_at(double fx, double fy, const char* text) {
    set_text_style(SMALL_FONT, VERT_DIR, USER_CHAR_SIZE);
    // across the writing the box is text_height wide; along it, text_width tall
    double across = text_height(text) / static_cast<double>(screen_max_x);
    double along = text_width(text) / static_cast<double>(screen_max_y);
    screen_printf(fx - across / 2, fy + along / 2, "%s", text);
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
}

// World x or y of a value on an axis of the box.
double world(const PlotAxis& axis, double value) {
    return (value - axis.low) / (axis.high - axis.low);
}

// [SECTION] Parts of the picture

// The failed settings' strips: the first engine's along the foot of the box in light red,
// the compared engine's along its top in light magenta.
void draw_failed_bands(const Panel& box, const std::vector<SweepRow>& rows, const PlotAxis& x,
                       bool compared) {
    double half = 2.0 / (screen_max_x * box.width); // two pixels either side
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].failed) continue;
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].failed)
            ++j;
        double a = world(x, rows[i].angle_deg), b = world(x, rows[j].angle_deg);
        // a strip along the foot of the box: 16 colours have no pale red to cover it all
        panel_bar(box, std::min(a, b) - half, compared ? 1 - FAILED_STRIP : 0,
                  std::fabs(b - a) + 2 * half, FAILED_STRIP, compared ? LIGHTMAGENTA : LIGHTRED);
        i = j;
    }
}

void draw_grid_and_ticks(const Panel& box, const PlotAxis& x, const PlotAxis& left,
                         const PlotAxis& right) {
    set_colour(LIGHTGRAY);
    set_line_style(USERBIT_LINE, GRID_DOTS, NORM_WIDTH);
    for (double v : axis_ticks(x)) {
        panel_move_to(box, world(x, v), 0);
        panel_line_to(box, world(x, v), 1);
    }
    for (double v : axis_ticks(left)) {
        panel_move_to(box, 0, world(left, v));
        panel_line_to(box, 1, world(left, v));
    }
    set_line_style(SOLID_LINE, 0, NORM_WIDTH);
    set_colour(BLACK);
    double tick_x = TICK / box.width, tick_y = TICK / box.height;
    char label[32];
    for (double v : axis_ticks(x)) {
        panel_move_to(box, world(x, v), 0);
        panel_line_to(box, world(x, v), -tick_y);
        std::snprintf(label, sizeof label, "%.*f", x.decimals, v);
        text_at(box.x + box.width * world(x, v), box.y - 2.5 * TICK, 0.5, label);
    }
    for (double v : axis_ticks(left)) {
        panel_move_to(box, 0, world(left, v));
        panel_line_to(box, -tick_x, world(left, v));
        std::snprintf(label, sizeof label, "%.*f", left.decimals, v);
        text_at(box.x - 1.5 * TICK, box.y + box.height * world(left, v), 1, label);
    }
    for (double v : axis_ticks(right)) {
        panel_move_to(box, 1, world(right, v));
        panel_line_to(box, 1 + tick_x, world(right, v));
        std::snprintf(label, sizeof label, "%.*f", right.decimals, v);
        text_at(box.x + box.width + 1.5 * TICK, box.y + box.height * world(right, v), 0, label);
    }
    // the frame over the grid
    panel_move_to(box, 0, 0);
    panel_line_to(box, 1, 0);
    panel_line_to(box, 1, 1);
    panel_line_to(box, 0, 1);
    panel_line_to(box, 0, 0);
}

// One curve: lines between neighbouring finite points, and markers when the settings are few.
void draw_series(const Panel& box, const std::vector<SweepRow>& rows, const PlotSeries& series,
                 const PlotAxis& x, const PlotAxis& y) {
    set_colour(series.screen_colour);
    set_line_style(series.dashed ? USERBIT_LINE : SOLID_LINE, DASHED, NORM_WIDTH);
    bool drawing = false;
    for (const SweepRow& row : rows) {
        double v = series.value(row);
        if (!std::isfinite(v)) {
            drawing = false;
            continue;
        }
        if (drawing)
            panel_line_to(box, world(x, row.angle_deg), world(y, v));
        else
            panel_move_to(box, world(x, row.angle_deg), world(y, v));
        drawing = true;
    }
    set_line_style(SOLID_LINE, 0, NORM_WIDTH);
    if (rows.size() > PLOT_MARKER_LIMIT) return;
    double radius = 2.0 / (screen_max_x * box.width); // in units of the box's width
    for (const SweepRow& row : rows)
        if (std::isfinite(series.value(row)))
            panel_circle(box, world(x, row.angle_deg), world(y, series.value(row)), radius);
}

void draw_labels(const Panel& box, const std::string& title, const std::string& units) {
    set_colour(BLACK);
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 2);
    if (text_fraction_x(title.c_str()) > TITLE_WIDTH) set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 1);
    text_at(0.5, 0.955, 0.5, title.c_str());
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    text_at(0.5, 0.905, 0.5, "Cut-off and lead against the lifting-arm setting");
    text_at(box.x + box.width / 2, box.y - 6 * TICK, 0.5,
            "Lifting-arm angle relative to mid gear (deg)");
    vertical_text_at(0.03, box.y + box.height / 2, "Cut-off (% of stroke)");
    vertical_text_at(0.97, box.y + box.height / 2, ("Lead (" + units + ")").c_str());
}

// A sample of the curves of one engine with their labels, from fx along the row at fy;
// returns where the next entry may start.
double draw_series_legend(double fx, double fy, const PlotSeries* series) {
    for (int k = 0; k < PLOT_SERIES_COUNT; ++k) {
        set_colour(series[k].screen_colour);
        set_line_style(series[k].dashed ? USERBIT_LINE : SOLID_LINE, DASHED, NORM_WIDTH);
        PixelPoint a = screen_to_pixels(fx, fy), b = screen_to_pixels(fx + 0.05, fy);
        line(a.column, a.row, b.column, b.row);
        set_line_style(SOLID_LINE, 0, NORM_WIDTH);
        set_colour(BLACK);
        text_at(fx + 0.06, fy, 0, series[k].label);
        fx += 0.06 + text_fraction_x(series[k].label) + 0.05;
    }
    return fx;
}

// A sample of a failed settings' strip with its label; returns where the next may start.
double draw_failed_legend(double fx, double fy, int colour, const std::string& label) {
    Panel sample;
    fill_panel(sample, fx, fy - 0.008, 0.05, 0.016, colour, colour);
    set_colour(BLACK);
    text_at(fx + 0.06, fy, 0, label.c_str());
    return fx + 0.06 + text_fraction_x(label.c_str()) + 0.05;
}

void draw_legend(bool failed) {
    double fx = draw_series_legend(BOX_X, LEGEND_Y, PLOT_SERIES);
    if (failed) draw_failed_legend(fx, LEGEND_Y, LIGHTRED, "Positions failed");
}

// A row per engine: its name, then its curves in a column after the longer name; below them
// the failed settings of each engine that has any.
void draw_compared_legend(const std::vector<PlotEngine>& engines) {
    set_colour(BLACK);
    double names_width = 0;
    for (const PlotEngine& engine : engines)
        names_width = std::max(names_width, text_fraction_x(engine.name.c_str()));
    double fy = COMPARED_LEGEND_Y;
    for (size_t e = 0; e < engines.size(); ++e, fy -= LEGEND_ROW) {
        set_colour(BLACK);
        text_at(BOX_X, fy, 0, engines[e].name.c_str());
        draw_series_legend(BOX_X + names_width + 0.03, fy, plot_series_of(e));
    }
    double fx = BOX_X;
    for (size_t e = 0; e < engines.size(); ++e)
        if (any_setting_failed(*engines[e].rows))
            fx = draw_failed_legend(fx, fy, e == 0 ? LIGHTRED : LIGHTMAGENTA,
                                    "Positions failed, " + engines[e].name);
}

// [SECTION] Writing the picture

} // namespace

bool write_sweep_plot_png(const std::string& path, const std::vector<PlotEngine>& engines,
                          std::string& error) {
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    Panel page, box;
    fill_panel(page, 0, 0, 1, 1, WHITE, WHITE);
    fill_panel(box, BOX_X, BOX_Y, BOX_WIDTH, BOX_HEIGHT, WHITE, WHITE);

    const std::vector<SweepRow>& rows = *engines.front().rows;
    const bool compared = engines.size() > 1;
    PlotAxis x = plot_angle_axis(rows);
    PlotAxis left = plot_value_axis(engines, false);
    PlotAxis right = plot_value_axis(engines, true);
    for (size_t e = 0; e < engines.size(); ++e)
        draw_failed_bands(box, *engines[e].rows, x, e > 0);
    draw_grid_and_ticks(box, x, left, right);
    for (size_t e = 0; e < engines.size(); ++e)
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k) {
            const PlotSeries& series = plot_series_of(e)[k];
            draw_series(box, *engines[e].rows, series, x, series.right_axis ? right : left);
        }
    std::string title = engines.front().name;
    if (compared) title += " compared with " + engines[1].name;
    draw_labels(box, title, engines.front().units);
    if (compared)
        draw_compared_legend(engines);
    else
        draw_legend(any_setting_failed(rows));

    bool written = write_screen_png(path, error);
    close_graphics();
    return written;
}
