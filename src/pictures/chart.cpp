// pictures/chart.cpp: draws a page of plots with Cairo, the same calls for PNG, SVG and PDF.
// Needs the colours, lines and text of picture_file.cpp.
#include "pictures/chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// [SECTION] Sizes, in page units

constexpr double TICK = 5;
constexpr double TICK_TEXT = 10;
constexpr double LABEL_TEXT = 13;
constexpr double LEGEND_TEXT = 12;
constexpr double RULE_TEXT = 10;
constexpr double RULE_LABEL_GAP = 12; // least distance between two rule labels
constexpr double LEGEND_SAMPLE = 30;  // length of a line sample
constexpr double LEGEND_GAP = 28;     // after an entry's label
constexpr double MARKER_RADIUS = 3;
constexpr uint32_t GRID_RGB = 0xdddddd;

std::string tick_text(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void clip_to(cairo_t* cr, const ChartBox& box) {
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
}

// [SECTION] The parts of a panel

void draw_bands(cairo_t* cr, const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel);
    for (const ChartBand& band : panel.bands) {
        double a = x.at(band.from), b = x.at(band.to);
        double bottom = band.depth > 0 ? panel.box.top + band.depth : panel.box.bottom;
        set_rgb(cr, band.rgb);
        cairo_rectangle(cr, std::min(a, b) - band.widen, panel.box.top,
                        std::fabs(b - a) + 2 * band.widen, bottom - panel.box.top);
        cairo_fill(cr);
    }
}

void draw_grid(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    set_cairo_line(cr, {GRID_RGB, 1, {}});
    for (double v : axis_ticks(panel.x))
        line(cr, x.at(v), b.top, x.at(v), b.bottom);
    for (double v : axis_ticks(panel.left))
        line(cr, b.left, y.at(v), b.right, y.at(v));
}

// Labels of the horizontal rules at the right of the box, pushed apart where they would meet.
void draw_rule_labels(cairo_t* cr, const ChartPanel& panel, const ChartScale& y) {
    std::vector<std::pair<double, const ChartRule*>> labels;
    for (const ChartRule& rule : panel.rules)
        if (rule.horizontal && !rule.label.empty()) labels.push_back({y.at(rule.at), &rule});
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 1; k < labels.size(); ++k)
        labels[k].first = std::max(labels[k].first, labels[k - 1].first + RULE_LABEL_GAP);
    for (const auto& [at, rule] : labels) {
        set_rgb(cr, rule->line.rgb);
        draw_text(cr, panel.box.right + 6, at, rule->label, RULE_TEXT, 0);
    }
}

void draw_rules(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    for (const ChartRule& rule : panel.rules) {
        set_cairo_line(cr, rule.line);
        if (rule.horizontal) {
            line(cr, b.left, y.at(rule.at), b.right, y.at(rule.at));
        } else {
            line(cr, x.at(rule.at), b.top, x.at(rule.at), b.bottom);
        }
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    draw_rule_labels(cr, panel, y);
}

void draw_frame_and_ticks(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), left = panel_y_scale(panel, false);
    set_cairo_line(cr, {0x000000, 1, {}});
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_stroke(cr);
    for (double v : axis_ticks(panel.x)) {
        line(cr, x.at(v), b.bottom, x.at(v), b.bottom + TICK);
        if (panel.x_tick_labels)
            draw_text(cr, x.at(v), b.bottom + TICK + 9, tick_text(v, panel.x.decimals), TICK_TEXT,
                      0.5);
    }
    for (double v : axis_ticks(panel.left)) {
        line(cr, b.left - TICK, left.at(v), b.left, left.at(v));
        draw_text(cr, b.left - TICK - 3, left.at(v), tick_text(v, panel.left.decimals), TICK_TEXT,
                  1);
    }
    if (!panel.has_right) return;
    ChartScale right = panel_y_scale(panel, true);
    for (double v : axis_ticks(panel.right)) {
        line(cr, b.right, right.at(v), b.right + TICK, right.at(v));
        draw_text(cr, b.right + TICK + 3, right.at(v), tick_text(v, panel.right.decimals),
                  TICK_TEXT, 0);
    }
}

void draw_series(cairo_t* cr, const ChartPanel& panel, const ChartSeries& series) {
    std::vector<std::vector<ChartPoint>> runs = series_on_page(panel, series);
    set_cairo_line(cr, series.line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const std::vector<ChartPoint>& run : runs) {
        if (run.size() < 2) continue;
        cairo_move_to(cr, run[0].x, run[0].y);
        for (size_t k = 1; k < run.size(); ++k)
            cairo_line_to(cr, run[k].x, run[k].y);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
    if (series.markers == MarkerShape::NONE) return;
    for (const std::vector<ChartPoint>& run : runs)
        for (const ChartPoint& p : run)
            draw_marker(cr, p.x, p.y, series.markers, series.line.rgb);
}

void draw_axis_labels(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    double middle_x = (b.left + b.right) / 2, middle_y = (b.top + b.bottom) / 2;
    set_rgb(cr, 0x000000);
    if (!panel.heading.empty()) draw_text(cr, b.left, b.top - 10, panel.heading, 12, 0, TEXT_BOLD);
    if (!panel.x_label.empty())
        draw_text(cr, middle_x, b.bottom + 38, panel.x_label, LABEL_TEXT, 0.5);
    if (!panel.left_label.empty())
        draw_text(cr, b.left - 52, middle_y, panel.left_label, LABEL_TEXT, 0.5, TEXT_NORMAL, 90);
    if (panel.has_right && !panel.right_label.empty())
        draw_text(cr, b.right + 52, middle_y, panel.right_label, LABEL_TEXT, 0.5, TEXT_NORMAL, -90);
}

void draw_panel(cairo_t* cr, const ChartPanel& panel) {
    draw_bands(cr, panel);
    draw_grid(cr, panel);
    draw_rules(cr, panel);
    draw_frame_and_ticks(cr, panel);
    cairo_save(cr);
    clip_to(cr, panel.box);
    for (const ChartSeries& series : panel.series)
        draw_series(cr, panel, series);
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    for (const ChartMark& mark : panel.marks)
        draw_marker(cr, x.at(mark.at.x), y.at(mark.at.y), mark.shape, mark.rgb);
    cairo_restore(cr);
    draw_axis_labels(cr, panel);
}

// [SECTION] Legend

double entry_sample_width(const ChartLegendEntry& entry) {
    return entry.kind == ChartLegendKind::TEXT   ? 0
           : entry.kind == ChartLegendKind::MARK ? 10
                                                 : LEGEND_SAMPLE;
}

void draw_entry_sample(cairo_t* cr, double x, double y, const ChartLegendEntry& entry) {
    switch (entry.kind) {
    case ChartLegendKind::LINE:
        set_cairo_line(cr, entry.line);
        line(cr, x, y, x + LEGEND_SAMPLE, y);
        cairo_set_dash(cr, nullptr, 0, 0);
        if (entry.shape != MarkerShape::NONE)
            draw_marker(cr, x + LEGEND_SAMPLE / 2, y, entry.shape, entry.line.rgb);
        break;
    case ChartLegendKind::BAND:
        set_rgb(cr, entry.rgb);
        cairo_rectangle(cr, x, y - 5, LEGEND_SAMPLE, 10);
        cairo_fill(cr);
        break;
    case ChartLegendKind::MARK:
        draw_marker(cr, x + 5, y, entry.shape, entry.rgb);
        break;
    case ChartLegendKind::TEXT:
        break;
    }
}

// Width of the column of names that start rows.
double name_column_width(cairo_t* cr, const Chart& chart) {
    double width = 0;
    for (const ChartLegendRow& row : chart.legend)
        if (!row.entries.empty() && row.entries[0].kind == ChartLegendKind::TEXT)
            width = std::max(width, picture_text_width(cr, row.entries[0].label, LEGEND_TEXT));
    return width;
}
} // namespace

ChartScale panel_x_scale(const ChartPanel& panel) {
    return {panel.x, panel.box.left + panel.x_pad, panel.box.right - panel.x_pad};
}

ChartScale panel_y_scale(const ChartPanel& panel, bool right_axis) {
    return {right_axis ? panel.right : panel.left, panel.box.bottom, panel.box.top};
}

std::vector<std::vector<ChartPoint>> series_on_page(const ChartPanel& panel,
                                                    const ChartSeries& series) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, series.right_axis);
    std::vector<std::vector<ChartPoint>> runs;
    for (const std::vector<ChartPoint>& run : series.runs) {
        runs.emplace_back();
        for (const ChartPoint& p : run)
            runs.back().push_back({x.at(p.x), y.at(p.y)});
    }
    return runs;
}

void draw_marker(cairo_t* cr, double x, double y, MarkerShape shape, uint32_t rgb) {
    const double r = MARKER_RADIUS;
    cairo_save(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1);
    switch (shape) {
    case MarkerShape::NONE:
        break;
    case MarkerShape::DOT:
    case MarkerShape::RING:
        cairo_arc(cr, x, y, shape == MarkerShape::DOT ? 2.5 : r, 0, 2 * M_PI);
        break;
    case MarkerShape::SQUARE:
        cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
        break;
    case MarkerShape::TRIANGLE:
        cairo_move_to(cr, x, y - 1.2 * r);
        cairo_line_to(cr, x + 1.1 * r, y + 0.8 * r);
        cairo_line_to(cr, x - 1.1 * r, y + 0.8 * r);
        cairo_close_path(cr);
        break;
    case MarkerShape::DIAMOND:
        cairo_move_to(cr, x, y - 1.3 * r);
        cairo_line_to(cr, x + 1.3 * r, y);
        cairo_line_to(cr, x, y + 1.3 * r);
        cairo_line_to(cr, x - 1.3 * r, y);
        cairo_close_path(cr);
        break;
    }
    if (shape == MarkerShape::RING) {
        set_rgb(cr, 0xffffff);
        cairo_fill_preserve(cr);
        set_rgb(cr, rgb);
        cairo_stroke(cr);
    } else if (shape != MarkerShape::DOT && shape != MarkerShape::NONE) {
        set_rgb(cr, rgb); // filled, with a thin white edge so that marks on a line stand out
        cairo_fill_preserve(cr);
        set_rgb(cr, 0xffffff);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    } else {
        set_rgb(cr, rgb);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void draw_chart_legend(cairo_t* cr, const Chart& chart) {
    const double names = name_column_width(cr, chart);
    for (const ChartLegendRow& row : chart.legend) {
        double x = chart.legend_left;
        for (size_t k = 0; k < row.entries.size(); ++k) {
            const ChartLegendEntry& entry = row.entries[k];
            draw_entry_sample(cr, x, row.y, entry);
            double sample = entry_sample_width(entry);
            double label_x = x + (sample > 0 ? sample + 6 : 0);
            set_rgb(cr, 0x000000);
            draw_text(cr, label_x, row.y, entry.label, LEGEND_TEXT, 0);
            double width = entry.kind == ChartLegendKind::TEXT && k == 0
                               ? names
                               : picture_text_width(cr, entry.label, LEGEND_TEXT);
            x = label_x + width + LEGEND_GAP;
        }
    }
}

void draw_chart(cairo_t* cr, const Chart& chart) {
    set_rgb(cr, 0x000000);
    draw_text(cr, chart.width / 2, 24, chart.title, 18, 0.5, TEXT_BOLD);
    if (!chart.subtitle.empty()) draw_text(cr, chart.width / 2, 44, chart.subtitle, 12, 0.5);
    for (const ChartPanel& panel : chart.panels)
        draw_panel(cr, panel);
    draw_chart_legend(cr, chart);
    for (const ChartText& text : chart.texts) {
        set_rgb(cr, text.rgb);
        draw_text(cr, text.x, text.y, text.text, text.size, text.align, text.weight);
    }
}

bool chart_picture_bytes(PictureKind kind, const Chart& chart, const std::string& title,
                         const std::string& description, std::vector<unsigned char>& bytes,
                         std::string& error) {
    PictureDocument doc;
    if (!begin_picture(doc, kind, chart.width, chart.height, {}, title, error)) return false;
    describe_picture(doc, description);
    draw_chart(doc.cr, chart);
    return finish_picture_bytes(doc, bytes, error);
}
