// pictures/chart.h: a page of plots as a plain record (boxes, axes, curves, bands, reference
// lines, marks, legend, text) and the one Cairo drawing of it for every kind of file.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pictures/picture_file.h"

// [SECTION] Axes

// One axis of a plot: from low to high in ticks of step, labelled with decimals places, and
// short unlabelled ticks every minor between them (0: none).
struct PlotAxis {
    double low;
    double high;
    double step;
    int decimals;
    double minor = 0;
};

// NOTE: the axes are defined here, so that the commands and the workbench lay out their charts
// without the picture module.

// An axis with about six round ticks (1, 2 or 5 times a power of ten) that covers low to
// high; an empty or reversed range is widened to one that is not.
inline PlotAxis nice_axis(double low, double high) {
    if (!(high > low)) {
        double middle = low;
        double half = std::max(1.0, std::fabs(middle) * 0.1);
        low = middle - half;
        high = middle + half;
    }
    // the raw step, span / 6, rounded up to 1, 2 or 5 times a power of ten
    double raw = (high - low) / 6;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double fraction = raw / power;
    double step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * power;
    PlotAxis axis;
    axis.step = step;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    axis.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return axis;
}

// Tick values of an axis, from low to high: the multiples of the step between its ends (an axis
// that ends where its data ends may start between two).
inline std::vector<double> axis_ticks(const PlotAxis& axis) {
    std::vector<double> values;
    const double first = std::ceil(axis.low / axis.step - 1e-9) * axis.step;
    for (int i = 0;; ++i) {
        double v = first + i * axis.step;
        if (v > axis.high + axis.step * 1e-6 || i > 1000) break;
        values.push_back(std::fabs(v) < axis.step * 1e-9 ? 0.0 : v); // no "-0"
    }
    return values;
}

// An axis mapped onto a stretch of the page: value low at from, high at to.
struct ChartScale {
    PlotAxis axis;
    double from;
    double to;
    double at(double value) const {
        return from + (value - axis.low) / (axis.high - axis.low) * (to - from);
    }
};

// [SECTION] The parts of a plot

struct ChartPoint {
    double x, y;
};

// A rectangle of the page, y growing downward as on the page.
struct ChartBox {
    double left, top, right, bottom;
};

enum class MarkerShape { NONE, DOT, RING, SQUARE, TRIANGLE, DIAMOND, CIRCLE };

// A curve: one polyline per run of points, in the axes' values.
struct ChartSeries {
    std::string label;
    LineStyle line;
    bool right_axis = false;
    std::vector<std::vector<ChartPoint>> runs;
    MarkerShape markers = MarkerShape::NONE; // at every point, in the line's colour
};

// A band over a stretch of x values, from the top of the box down to depth page units below
// it (0: the whole height).
struct ChartBand {
    double from, to;
    uint32_t rgb;
    double depth = 0;
    double widen = 0; // page units added on either side, so that one setting shows
};

// A reference line across the box at one value; a horizontal one with its label to the right
// of the box (a vertical one has none: a curve could cross it).
struct ChartRule {
    bool horizontal;
    double at;
    LineStyle line;
    std::string label;
};

// A marker at a point; hollow ones are white inside with an edge of their colour.
struct ChartMark {
    ChartPoint at;
    MarkerShape shape;
    uint32_t rgb;
    bool hollow = false;
};

// A region filled in one colour under the curves, its outline in the axes' values.
struct ChartArea {
    std::vector<ChartPoint> outline;
    uint32_t rgb;
};

// An arrowhead on a curve at a point, pointing towards another: the sense it is traced in.
struct ChartArrow {
    ChartPoint at, toward;
    uint32_t rgb;
};

struct ChartText {
    double x, y; // page units: the reference point of draw_text
    std::string text;
    double size = 11;
    double align = 0;
    TextWeight weight = TEXT_NORMAL;
    uint32_t rgb = 0x000000;
};

struct ChartPanel {
    ChartBox box;
    PlotAxis x, left, right;
    bool has_right = false;
    std::string heading; // above the box, at its left
    std::string x_label, left_label, right_label;
    bool x_tick_labels = true;
    double x_pad = 0; // page units between each side of the box and its end of the x axis
    std::vector<ChartBand> bands;
    std::vector<ChartArea> areas; // over the bands, under the grid and the curves
    std::vector<ChartRule> rules;
    std::vector<ChartSeries> series;
    std::vector<ChartMark> marks;
    std::vector<ChartArrow> arrows;
    // a mark that would cover one drawn before stands off beside it on a short leader
    bool spread_marks = false;
};

// [SECTION] Legend and page

enum class ChartLegendKind { TEXT, LINE, BAND, MARK };

struct ChartLegendEntry {
    ChartLegendKind kind;
    std::string label;
    LineStyle line;                        // LINE
    uint32_t rgb = 0;                      // BAND and MARK
    MarkerShape shape = MarkerShape::NONE; // MARK; a LINE may carry one too
};

// One row of the legend, its entries side by side from the legend's left; a row that starts
// with a TEXT entry puts it in a column as wide as the widest such first entry.
struct ChartLegendRow {
    double y;
    std::vector<ChartLegendEntry> entries;
};

struct Chart {
    double width = 800, height = 500; // page units (pixels of a PNG, points of a PDF)
    std::string title;                // at the top, centred
    std::string subtitle;
    std::vector<ChartPanel> panels;
    double legend_left = 80;
    std::vector<ChartLegendRow> legend;
    std::vector<ChartText> texts;
};

// [SECTION] Drawing

// A colour of the compared engine: its own hue, washed out towards white.
inline uint32_t faint_rgb(uint32_t rgb) {
    auto wash = [](uint32_t c) { return 255 - (255 - c) * 2 / 5; };
    return wash((rgb >> 16) & 0xFF) << 16 | wash((rgb >> 8) & 0xFF) << 8 | wash(rgb & 0xFF);
}

ChartScale panel_x_scale(const ChartPanel& panel);
ChartScale panel_y_scale(const ChartPanel& panel, bool right_axis);
// The runs of a series in page units, as they are drawn.
std::vector<std::vector<ChartPoint>> series_on_page(const ChartPanel& panel,
                                                    const ChartSeries& series);

// The whole page: title, panels, legend and texts.
void draw_chart(cairo_t* cr, const Chart& chart);
// One marker of a shape centred at (x, y) in page units, in the colour rgb: a dot, or a shape
// filled with a thin white edge; a ring, or any hollow one, is white inside.
void draw_marker(cairo_t* cr, double x, double y, MarkerShape shape, uint32_t rgb,
                 bool hollow = false);
// Where the marks of a panel are drawn, page units: each at its point, or (spread_marks) one
// that would cover a mark before it moved off to the nearest clear place around its point.
std::vector<ChartPoint> placed_marks(const ChartPanel& panel);
// The legend rows alone (for pages that draw their own plot).
void draw_chart_legend(cairo_t* cr, const Chart& chart);
// The whole page as the bytes of a PNG, SVG or PDF file with its title and description; false
// with a message.
bool chart_picture_bytes(PictureKind kind, const Chart& chart, const std::string& title,
                         const std::string& description, std::vector<unsigned char>& bytes,
                         std::string& error);
