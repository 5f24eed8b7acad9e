// commands/plot_sweep.cpp: the sweep's plot of cut-off and lead against the lifting arm.
// Needs the rows of sweep_command.cpp; the PNG goes through our own screen and fonts.
#include "commands/plot_sweep.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/graphics.h"
#include "records/engine_file.h"

// NOTE: after the centring the two leads are equal (v[0] = -v[90]), so one curve shows both.
const PlotSeries PLOT_SERIES[PLOT_SERIES_COUNT] = {
    {"Cut-off, head end", "#1f4e9e", "", BLUE, false, false,
     [](const SweepRow& r) { return r.events[HEAD_CUT_OFF]; }},
    {"Cut-off, crank end", "#c8501e", "", RED, false, false,
     [](const SweepRow& r) { return r.events[CRANK_CUT_OFF]; }},
    {"Lead", "#2b8a3e", "6 4", GREEN, true, true,
     [](const SweepRow& r) { return r.summary.lead_head_end; }},
};

namespace {
// A curve of the first engine as the compared engine draws it: the same figure, label and SVG
// colour, another dash pattern and another screen colour.
constexpr PlotSeries compared_style(const PlotSeries& series, const char* svg_dash,
                                    int screen_colour) {
    PlotSeries compared = series;
    compared.svg_dash = svg_dash;
    compared.screen_colour = screen_colour;
    return compared;
}
} // namespace

// Told apart by the dashes in SVG; on the screen by lighter or neighbouring colours of the 16
// (no light red: that marks the failed settings).
const PlotSeries PLOT_COMPARED_SERIES[PLOT_SERIES_COUNT] = {
    compared_style(PLOT_SERIES[0], "6 4", LIGHTBLUE),
    compared_style(PLOT_SERIES[1], "6 4", MAGENTA),
    compared_style(PLOT_SERIES[2], "2 3", CYAN),
};

namespace {
// [SECTION] Layout, in SVG user units (pixels)

constexpr double SVG_WIDTH = 800;
constexpr double SVG_HEIGHT = 500;
constexpr double BOX_LEFT = 80;
constexpr double BOX_RIGHT = 720;
constexpr double BOX_TOP = 60;
constexpr double BOX_BOTTOM = 380;
constexpr double LEGEND_SPACING = 170;    // between the series of a one-engine legend
constexpr double COMPARED_LEGEND_Y = 446; // first of the rows of a two-engine legend
constexpr double COMPARED_LEGEND_ROW = 20;
constexpr double COMPARED_LEGEND_SERIES_X = 280; // after the column of names
constexpr double COMPARED_LEGEND_SPACING = 150;
// the paint of the failed settings' bands: the first engine's over the box's height, the
// compared engine's a strip along its top, drawn over the first's
const char* const FAILED_PAINT = "fill=\"#ffd0d0\"";
const char* const COMPARED_FAILED_PAINT = "fill=\"#b59ad9\"";
constexpr double COMPARED_FAILED_STRIP = 12;
// [SECTION] Text helpers

std::string format(const char* pattern, ...) {
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

// Length of a well-formed UTF-8 sequence starting at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
    unsigned char c = s[i];
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5 || length == 0 || i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// Text for an XML document: markup characters escaped, control characters as '?', and a
// stored name's bytes that are not UTF-8 read as Latin-1.
std::string xml_text(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = s[i];
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (c < 0x20 || c == 0x7F)
            out += '?';
        else if (c < 0x80)
            out += static_cast<char>(c);
        else if (size_t n = utf8_length(s, i)) {
            out += s.substr(i, n);
            i += n - 1;
        } else {
            out += format("&#x%X;", c);
        }
    }
    return out;
}

// [SECTION] Scales

struct Scale {
    PlotAxis axis;
    double from; // pixel of axis.low
    double to;   // pixel of axis.high
    double at(double value) const {
        return from + (value - axis.low) / (axis.high - axis.low) * (to - from);
    }
};

// Least and greatest finite values of a series, or false when it has none.
bool series_range(const std::vector<SweepRow>& rows, const PlotSeries& series, double& low,
                  double& high) {
    bool any = false;
    for (const SweepRow& row : rows) {
        double v = series.value(row);
        if (!std::isfinite(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    return any;
}

// [SECTION] SVG parts

void svg_axes(std::string& out, const Scale& x, const Scale& left, const Scale& right) {
    out += "<g stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (double v : axis_ticks(x.axis))
        out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x.at(v), BOX_TOP,
                      x.at(v), BOX_BOTTOM);
    for (double v : axis_ticks(left.axis))
        out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", BOX_LEFT,
                      left.at(v), BOX_RIGHT, left.at(v));
    out += "</g>\n";
    out += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" "
                  "stroke=\"#000000\" stroke-width=\"1\"/>\n",
                  BOX_LEFT, BOX_TOP, BOX_RIGHT - BOX_LEFT, BOX_BOTTOM - BOX_TOP);
    out += "<g stroke=\"#000000\" stroke-width=\"1\">\n";
    for (double v : axis_ticks(x.axis))
        out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", x.at(v),
                      BOX_BOTTOM, x.at(v), BOX_BOTTOM + 5);
    for (double v : axis_ticks(left.axis))
        out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", BOX_LEFT - 5,
                      left.at(v), BOX_LEFT, left.at(v));
    for (double v : axis_ticks(right.axis))
        out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\"/>\n", BOX_RIGHT,
                      right.at(v), BOX_RIGHT + 5, right.at(v));
    out += "</g>\n<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
    for (double v : axis_ticks(x.axis))
        out += format("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"middle\">%.*f</text>\n", x.at(v),
                      BOX_BOTTOM + 19, x.axis.decimals, v);
    for (double v : axis_ticks(left.axis))
        out += format("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"end\">%.*f</text>\n", BOX_LEFT - 8,
                      left.at(v) + 4, left.axis.decimals, v);
    for (double v : axis_ticks(right.axis))
        out += format("<text x=\"%.2f\" y=\"%.2f\" text-anchor=\"start\">%.*f</text>\n",
                      BOX_RIGHT + 8, right.at(v) + 4, right.axis.decimals, v);
    out += "</g>\n";
}

void svg_labels(std::string& out, const std::string& title, const std::string& units) {
    double middle_x = (BOX_LEFT + BOX_RIGHT) / 2, middle_y = (BOX_TOP + BOX_BOTTOM) / 2;
    out += "<g font-family=\"sans-serif\" fill=\"#000000\" text-anchor=\"middle\">\n";
    out += format("<text x=\"%.2f\" y=\"28\" font-size=\"18\">", middle_x) + title + "</text>\n";
    out += format("<text x=\"%.2f\" y=\"46\" font-size=\"12\">Cut-off and lead against the "
                  "lifting-arm setting</text>\n",
                  middle_x);
    out += format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"13\">Lifting-arm angle relative to "
                  "mid gear (deg)</text>\n",
                  middle_x, BOX_BOTTOM + 42);
    out += format("<text x=\"0\" y=\"0\" font-size=\"13\" transform=\"translate(28 %.2f) "
                  "rotate(-90)\">Cut-off (%% of stroke)</text>\n",
                  middle_y);
    out += format("<text x=\"0\" y=\"0\" font-size=\"13\" transform=\"translate(772 %.2f) "
                  "rotate(90)\">Lead (%s)</text>\n",
                  middle_y, units.c_str());
    out += "</g>\n";
}

// Bands over the runs of settings at which some crank position could not be placed, from
// top down to bottom.
void svg_failed_bands(std::string& out, const std::vector<SweepRow>& rows, const Scale& x,
                      double top, double bottom, const char* paint) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].failed) continue;
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].failed)
            ++j;
        double a = x.at(rows[i].angle_deg), b = x.at(rows[j].angle_deg);
        double left = std::min(a, b) - 2, width = std::fabs(b - a) + 4;
        out += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" "
                      "%s/>\n",
                      left, top, width, bottom - top, paint);
        i = j;
    }
}

// One curve: a polyline per run of finite values, and markers when the settings are few
// (hollow ones for the compared engine).
void svg_series(std::string& out, const std::vector<SweepRow>& rows, const PlotSeries& series,
                const Scale& x, const Scale& y, bool hollow) {
    std::string dash = *series.svg_dash ? format(" stroke-dasharray=\"%s\"", series.svg_dash) : "";
    std::string points;
    auto flush = [&] {
        if (points.find(' ') != std::string::npos)
            out += "<polyline fill=\"none\" stroke=\"" + std::string(series.svg_colour) +
                   "\" stroke-width=\"2\"" + dash + " points=\"" + points + "\"/>\n";
        points.clear();
    };
    for (const SweepRow& row : rows) {
        double v = series.value(row);
        if (!std::isfinite(v)) {
            flush();
            continue;
        }
        if (!points.empty()) points += ' ';
        points += format("%.2f,%.2f", x.at(row.angle_deg), y.at(v));
    }
    flush();
    if (rows.size() > PLOT_MARKER_LIMIT) return;
    for (const SweepRow& row : rows) {
        if (!std::isfinite(series.value(row))) continue;
        double cx = x.at(row.angle_deg), cy = y.at(series.value(row));
        if (hollow)
            out += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"#ffffff\" "
                          "stroke=\"%s\" stroke-width=\"1\"/>\n",
                          cx, cy, series.svg_colour);
        else
            out += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"%s\"/>\n", cx, cy,
                          series.svg_colour);
    }
}

// A sample of a curve's line and its label, the line starting at (x, y - 4).
void svg_legend_entry(std::string& out, double x, double y, const PlotSeries& series) {
    std::string dash = *series.svg_dash ? format(" stroke-dasharray=\"%s\"", series.svg_dash) : "";
    out += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
                  "stroke-width=\"2\"%s/>\n",
                  x, y - 4, x + 30, y - 4, series.svg_colour, dash.c_str());
    out += format("<text x=\"%.2f\" y=\"%.2f\">%s</text>\n", x + 36, y, series.label);
}

// A sample of a failed settings' band and its label.
void svg_failed_entry(std::string& out, double x, double y, const char* paint,
                      const std::string& label) {
    out += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"30\" height=\"10\" %s/>\n", x, y - 9, paint);
    out += format("<text x=\"%.2f\" y=\"%.2f\">", x + 36, y) + label + "</text>\n";
}

void svg_legend(std::string& out, bool any_failed) {
    double x = BOX_LEFT, y = SVG_HEIGHT - 30;
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
    for (const PlotSeries& series : PLOT_SERIES) {
        svg_legend_entry(out, x, y, series);
        x += LEGEND_SPACING;
    }
    if (any_failed) svg_failed_entry(out, x, y, FAILED_PAINT, "Positions failed");
    out += "</g>\n";
}

// A row per engine: its name, then its three curves; below them the failed settings of each
// engine that has any.
void svg_compared_legend(std::string& out, const std::vector<PlotEngine>& engines) {
    out += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
    double y = COMPARED_LEGEND_Y;
    for (size_t e = 0; e < engines.size(); ++e, y += COMPARED_LEGEND_ROW) {
        out += format("<text x=\"%.2f\" y=\"%.2f\">", BOX_LEFT, y) + xml_text(engines[e].name) +
               "</text>\n";
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k)
            svg_legend_entry(out, COMPARED_LEGEND_SERIES_X + k * COMPARED_LEGEND_SPACING, y,
                             plot_series_of(e)[k]);
    }
    double x = BOX_LEFT;
    for (size_t e = 0; e < engines.size(); ++e) {
        const std::vector<SweepRow>& rows = *engines[e].rows;
        if (std::none_of(rows.begin(), rows.end(), [](const SweepRow& r) { return r.failed; }))
            continue;
        svg_failed_entry(out, x, y, e == 0 ? FAILED_PAINT : COMPARED_FAILED_PAINT,
                         "Positions failed, " + xml_text(engines[e].name));
        x += (BOX_RIGHT - BOX_LEFT) / 2;
    }
    out += "</g>\n";
}

} // namespace

PlotKind plot_kind_for_path(const std::string& path) {
    if (path.size() < 5) return PlotKind::NONE; // a name before the ending
    std::string ending = path.substr(path.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".svg") return PlotKind::SVG;
    if (ending == ".png") return PlotKind::PNG;
    return PlotKind::NONE;
}

PlotAxis nice_axis(double low, double high) {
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

PlotAxis plot_angle_axis(const std::vector<SweepRow>& rows) {
    double first = rows.empty() ? 0 : rows.front().angle_deg;
    double last = rows.empty() ? 0 : rows.back().angle_deg;
    return nice_axis(std::min(first, last), std::max(first, last));
}

const PlotSeries* plot_series_of(size_t engine) {
    return engine == 0 ? PLOT_SERIES : PLOT_COMPARED_SERIES;
}

PlotAxis plot_value_axis(const std::vector<PlotEngine>& engines, bool right_axis) {
    double low = 0, high = 0;
    bool any = false;
    for (size_t e = 0; e < engines.size(); ++e)
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k) {
            const PlotSeries& series = plot_series_of(e)[k];
            double l, h;
            if (series.right_axis != right_axis || !series_range(*engines[e].rows, series, l, h))
                continue;
            low = std::min(low, l);
            high = std::max(high, h);
            any = true;
        }
    if (!any) high = right_axis ? 1 : 100; // nothing to show: a plain axis
    return nice_axis(low, high);
}

std::vector<double> axis_ticks(const PlotAxis& axis) {
    std::vector<double> values;
    for (int i = 0;; ++i) {
        double v = axis.low + i * axis.step;
        if (v > axis.high + axis.step * 1e-6 || i > 1000) break;
        values.push_back(std::fabs(v) < axis.step * 1e-9 ? 0.0 : v); // no "-0"
    }
    return values;
}

std::string sweep_plot_svg(const std::string& engine_name, const std::vector<SweepRow>& rows) {
    return sweep_plot_svg({{engine_name, &rows}});
}

std::string sweep_plot_svg(const std::vector<PlotEngine>& engines) {
    const std::vector<SweepRow>& rows = *engines.front().rows;
    const bool compared = engines.size() > 1;
    Scale x{plot_angle_axis(rows), BOX_LEFT, BOX_RIGHT};
    Scale left{plot_value_axis(engines, false), BOX_BOTTOM, BOX_TOP};
    Scale right{plot_value_axis(engines, true), BOX_BOTTOM, BOX_TOP};
    std::string title = xml_text(engines.front().name);
    if (compared) title += " compared with " + xml_text(engines[1].name);

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\">\n",
                  SVG_WIDTH, SVG_HEIGHT, SVG_WIDTH, SVG_HEIGHT);
    out += "<title>" + title + ": cut-off and lead against the lifting-arm setting</title>\n";
    out +=
        format("<rect width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", SVG_WIDTH, SVG_HEIGHT);
    svg_failed_bands(out, rows, x, BOX_TOP, BOX_BOTTOM, FAILED_PAINT);
    if (compared)
        svg_failed_bands(out, *engines[1].rows, x, BOX_TOP, BOX_TOP + COMPARED_FAILED_STRIP,
                         COMPARED_FAILED_PAINT);
    svg_axes(out, x, left, right);
    for (size_t e = 0; e < engines.size(); ++e)
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k) {
            const PlotSeries& series = plot_series_of(e)[k];
            svg_series(out, *engines[e].rows, series, x, series.right_axis ? right : left, e > 0);
        }
    svg_labels(out, title, engines.front().units);
    if (compared)
        svg_compared_legend(out, engines);
    else
        svg_legend(out, any_setting_failed(rows));
    out += "</svg>\n";
    return out;
}

bool write_sweep_plot(const std::string& path, PlotKind kind,
                      const std::vector<PlotEngine>& engines, std::string& error) {
    if (kind == PlotKind::PNG) return write_sweep_plot_png(path, engines, error);
    std::string svg = sweep_plot_svg(engines);
    return write_bytes_atomically(path, std::vector<unsigned char>(svg.begin(), svg.end()), error);
}
