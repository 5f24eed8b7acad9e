// commands/plot_sweep.cpp: the sweep's plot of cut-off, release, compression and lead against
// the lifting arm.
// Needs the rows of sweep_command.cpp; the page is drawn by the picture module.
#include "commands/plot_sweep.h"

#include <algorithm>
#include <cmath>

#include "commands/picture_access.h"
#include "platform/atomic_file.h"

// NOTE: after the centring the two leads are equal (v[0] = -v[90]), so one curve shows both.
const PlotSeries PLOT_SERIES[PLOT_SERIES_COUNT] = {
    {"Cut-off, head end", 0x1f4e9e, 0, 0, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[HEAD_CUT_OFF]; }},
    {"Cut-off, crank end", 0xc8501e, 0, 0, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[CRANK_CUT_OFF]; }},
    {"Lead", 0x2b8a3e, 6, 4, MarkerShape::DOT, true,
     [](const SweepRow& r) { return r.summary.lead_head_end; }},
};

// Drawn for one engine alone: two engines' fourteen curves would hide each other.
const PlotSeries PLOT_EVENT_SERIES[PLOT_EVENT_SERIES_COUNT] = {
    {"Release, head end", 0x6a3d9a, 0, 0, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[HEAD_EXHAUST]; }},
    {"Release, crank end", 0xc99a06, 0, 0, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[CRANK_EXHAUST]; }},
    {"Compression, head end", 0x6a3d9a, 2, 2, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[HEAD_COMPRESSION]; }},
    {"Compression, crank end", 0xc99a06, 2, 2, MarkerShape::DOT, false,
     [](const SweepRow& r) { return r.events[CRANK_COMPRESSION]; }},
};

namespace {
// A curve of the first engine as the compared engine draws it: the same figure, label and
// colour, another dash pattern and hollow markers.
constexpr PlotSeries compared_style(const PlotSeries& series, double on, double off) {
    PlotSeries compared = series;
    compared.dash_on = on;
    compared.dash_off = off;
    compared.marker = MarkerShape::RING;
    return compared;
}
} // namespace

const PlotSeries PLOT_COMPARED_SERIES[PLOT_SERIES_COUNT] = {
    compared_style(PLOT_SERIES[0], 6, 4),
    compared_style(PLOT_SERIES[1], 6, 4),
    compared_style(PLOT_SERIES[2], 2, 3),
};

namespace {
// [SECTION] Layout, in page units (pixels of the PNG, points of the PDF)

constexpr double PAGE_WIDTH = 800;
constexpr double PAGE_HEIGHT = 500;
constexpr ChartBox BOX = {80, 60, 720, 380};
constexpr double LEGEND_Y = 448;  // the one-engine legend's first row
constexpr double LEGEND_ROW = 20; // and the next
constexpr double ONE_ENGINE_LEGEND_LEFT = 24;
constexpr double COMPARED_LEGEND_Y = 442; // first of the rows of a two-engine legend
constexpr double COMPARED_LEGEND_ROW = 20;
// the failed settings' bands: the first engine's over the box's height, the compared
// engine's a strip along its top, drawn over the first's
constexpr uint32_t FAILED_RGB = 0xffd0d0;
constexpr uint32_t COMPARED_FAILED_RGB = 0xb59ad9;
constexpr double COMPARED_FAILED_STRIP = 12;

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

LineStyle series_line(const PlotSeries& series) {
    LineStyle style{series.rgb, 2, {}};
    if (series.dash_on > 0) style.dash = {series.dash_on, series.dash_off};
    return style;
}

// One curve: a run of points per stretch of finite values; markers when the settings are few.
ChartSeries chart_series(const std::vector<SweepRow>& rows, const PlotSeries& series) {
    ChartSeries out;
    out.label = series.label;
    out.line = series_line(series);
    out.right_axis = series.right_axis;
    out.markers = rows.size() > PLOT_MARKER_LIMIT ? MarkerShape::NONE : series.marker;
    bool in_run = false;
    for (const SweepRow& row : rows) {
        double v = series.value(row);
        in_run = in_run && std::isfinite(v);
        if (!std::isfinite(v)) continue;
        if (!in_run) out.runs.emplace_back();
        out.runs.back().push_back({row.angle_deg, v});
        in_run = true;
    }
    return out;
}

// Bands over the runs of settings at which some crank position could not be placed.
void add_failed_bands(ChartPanel& panel, const std::vector<SweepRow>& rows, bool compared) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].failed) continue;
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].failed)
            ++j;
        panel.bands.push_back({rows[i].angle_deg, rows[j].angle_deg,
                               compared ? COMPARED_FAILED_RGB : FAILED_RGB,
                               compared ? COMPARED_FAILED_STRIP : 0, 2});
        i = j;
    }
}

ChartLegendEntry series_entry(const PlotSeries& series) {
    return {ChartLegendKind::LINE, series.label, series_line(series), 0, MarkerShape::NONE};
}

ChartLegendEntry failed_entry(const std::string& label, uint32_t rgb) {
    return {ChartLegendKind::BAND, label, {}, rgb, MarkerShape::NONE};
}

// What the plot shows, as the end of a sentence.
std::string plot_subject(const std::vector<PlotEngine>& engines) {
    return engines.size() == 1
               ? "cut-off, release, compression and lead against the lifting-arm setting"
               : "cut-off and lead against the lifting-arm setting";
}

// Which side of mid gear is which, under the ends of the axis, and mid gear itself where the
// settings cross it: forward gear at positive angles, back gear at negative.
void add_gear_names(Chart& chart, ChartPanel& panel) {
    const double y = panel.box.bottom + 38;
    if (panel.x.low < 0) chart.texts.push_back({panel.box.left, y, "\u2190 back gear", 11, 0});
    if (panel.x.high > 0) chart.texts.push_back({panel.box.right, y, "forward gear \u2192", 11, 1});
    if (panel.x.low < 0 && panel.x.high > 0)
        panel.rules.push_back({false, 0, {0x555555, 0.8, {2, 2}}, ""});
}

void add_legend(Chart& chart, const std::vector<PlotEngine>& engines) {
    if (engines.size() == 1) {
        ChartLegendRow row{LEGEND_Y, {}}, events{LEGEND_Y + LEGEND_ROW, {}};
        for (const PlotSeries& series : PLOT_SERIES)
            row.entries.push_back(series_entry(series));
        for (const PlotSeries& series : PLOT_EVENT_SERIES)
            events.entries.push_back(series_entry(series));
        if (any_setting_failed(*engines[0].rows))
            row.entries.push_back(failed_entry("Positions failed", FAILED_RGB));
        chart.legend.push_back(row);
        chart.legend.push_back(events);
        chart.legend_left = ONE_ENGINE_LEGEND_LEFT; // four long names to a row
        return;
    }
    // a row per engine: its name, then its three curves; below them the failed settings of
    // each engine that has any
    double y = COMPARED_LEGEND_Y;
    for (size_t e = 0; e < engines.size(); ++e, y += COMPARED_LEGEND_ROW) {
        ChartLegendRow row{y, {{ChartLegendKind::TEXT, engines[e].name, {}, 0, MarkerShape::NONE}}};
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k)
            row.entries.push_back(series_entry(plot_series_of(e)[k]));
        chart.legend.push_back(row);
    }
    ChartLegendRow failed{y, {}};
    for (size_t e = 0; e < engines.size(); ++e)
        if (any_setting_failed(*engines[e].rows))
            failed.entries.push_back(failed_entry("Positions failed, " + engines[e].name,
                                                  e == 0 ? FAILED_RGB : COMPARED_FAILED_RGB));
    if (!failed.entries.empty()) chart.legend.push_back(failed);
}
} // namespace

PlotKind plot_kind_for_path(const std::string& path) {
    switch (picture_kind_for_path(path)) {
    case PictureKind::SVG:
        return PlotKind::SVG;
    case PictureKind::PNG:
        return PlotKind::PNG;
    case PictureKind::PDF:
        return PlotKind::PDF;
    default:
        return PlotKind::NONE;
    }
}

PlotAxis plot_angle_axis(const std::vector<SweepRow>& rows) {
    double first = rows.empty() ? 0 : rows.front().angle_deg;
    double last = rows.empty() ? 0 : rows.back().angle_deg;
    PlotAxis axis = nice_axis(std::min(first, last), std::max(first, last));
    if (first == last) return axis; // one setting: a range about it
    // the axis ends where the settings end, its ticks at round angles inside
    axis.low = std::min(first, last);
    axis.high = std::max(first, last);
    return axis;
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

std::string sweep_plot_title(const std::vector<PlotEngine>& engines) {
    std::string title = engines.front().name;
    if (engines.size() > 1) title += " compared with " + engines[1].name;
    return title;
}

Chart sweep_plot_chart(const std::vector<PlotEngine>& engines) {
    Chart chart;
    chart.width = PAGE_WIDTH;
    chart.height = PAGE_HEIGHT;
    chart.title = sweep_plot_title(engines);
    chart.subtitle = plot_subject(engines);
    chart.subtitle[0] = 'C';
    chart.legend_left = BOX.left;
    ChartPanel panel;
    panel.box = BOX;
    panel.x = plot_angle_axis(*engines.front().rows);
    panel.left = plot_value_axis(engines, false);
    panel.right = plot_value_axis(engines, true);
    panel.has_right = true;
    panel.x_label = "Lifting-arm angle relative to mid gear (deg)";
    panel.left_label = engines.size() == 1 ? "Cut-off, release, compression (% of stroke)"
                                           : "Cut-off (% of stroke)";
    panel.right_label = "Lead (" + engines.front().units + ")";
    for (size_t e = 0; e < engines.size(); ++e)
        add_failed_bands(panel, *engines[e].rows, e > 0);
    for (size_t e = 0; e < engines.size(); ++e)
        for (int k = 0; k < PLOT_SERIES_COUNT; ++k)
            panel.series.push_back(chart_series(*engines[e].rows, plot_series_of(e)[k]));
    if (engines.size() == 1)
        for (const PlotSeries& series : PLOT_EVENT_SERIES)
            panel.series.push_back(chart_series(*engines[0].rows, series));
    add_gear_names(chart, panel);
    chart.panels.push_back(panel);
    add_legend(chart, engines);
    return chart;
}

bool write_sweep_plot(const std::string& path, PlotKind kind,
                      const std::vector<PlotEngine>& engines, std::string& error) {
    const PictureKind picture = kind == PlotKind::PNG   ? PictureKind::PNG
                                : kind == PlotKind::SVG ? PictureKind::SVG
                                                        : PictureKind::PDF;
    Chart chart = sweep_plot_chart(engines);
    std::string title = chart.title + ": " + plot_subject(engines);
    const ChartPanel& panel = chart.panels.front();
    std::string description = panel.left_label + " on the left and " + panel.right_label +
                              " on the right, against the " + panel.x_label;
    const PictureModule* pictures = picture_module(error);
    std::vector<unsigned char> bytes;
    if (!pictures || !pictures->chart_bytes(picture, chart, title, description, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return write_file_atomically(path, bytes, error);
}
