// pictures/indicator_diagram.cpp: the indicator cards of several notches as a page of the
// chart. Needs the notches' colours of diagrams.cpp and the chart of chart.cpp.
#include "pictures/indicator_diagram.h"

#include <algorithm>
#include <cstdio>

#include "pictures/diagrams.h"

namespace {
constexpr double PAGE_WIDTH = 800;
constexpr double PAGE_HEIGHT = 600;
constexpr double LEGEND_ROW = 20;
constexpr size_t LEGEND_PER_ROW = 2;
constexpr uint32_t RULE_RGB = 0x555555;
// the cards' rise at admission and fall at release stand at the stroke's ends: clear of the frame
constexpr double STROKE_END_PAD = 10;

// The pressure axis over every card and both reference pressures.
PlotAxis pressure_axis(const IndicatorDiagram& d) {
    // Starting from zero or the back pressure, whichever is lower, keeps the zero line on the
    // axis, and a back pressure under zero still widens it downward.
    double low = std::min(0.0, d.back_pressure), high = d.chest_pressure;
    for (const IndicatorDiagramNotch& n : d.notches)
        for (const std::vector<ChartPoint>& card : n.cards)
            for (const ChartPoint& p : card) {
                low = std::min(low, p.y);
                high = std::max(high, p.y);
            }
    // Four per cent of headroom above the highest pressure: 150 is passed on as 156. The low end
    // gets none.
    return nice_axis(low, high * 1.04);
}

ChartRule pressure_rule(double at, const std::string& label) {
    return {true, at, {RULE_RGB, 0.8, {4, 3}}, label};
}

// Builds the panel of one cylinder end; end indexes each notch's cards, 0 or 1. The axis is taken
// over the cards of both ends, so the two panels share one pressure scale and can be compared by
// eye.
ChartPanel end_panel(const IndicatorDiagram& d, int end, ChartBox box) {
    ChartPanel panel;
    panel.box = box;
    panel.x = {0, 100, 10, 0};
    panel.x_pad = STROKE_END_PAD;
    panel.left = pressure_axis(d);
    panel.heading = end == 0 ? "Head end" : "Crank end";
    panel.left_label = "Pressure (" + d.pressure_unit + " gauge)";
    panel.rules.push_back(pressure_rule(d.chest_pressure, "chest"));
    panel.rules.push_back(pressure_rule(d.back_pressure, "back"));
    for (size_t n = 0; n < d.notches.size(); ++n) {
        ChartSeries series;
        // The colour follows the notch's index, as in the legend of indicator_chart, and
        // fade_compared_notches finds the curves by that same colour: keep the three in step.
        series.line = {notch_rgb(n), 1.6, {}};
        series.runs.push_back(d.notches[n].cards[end]);
        panel.series.push_back(series);
    }
    return panel;
}

std::string legend_label(const IndicatorDiagram& d, const IndicatorDiagramNotch& n) {
    char text[200];
    // A label too long for the buffer is cut at 199 characters, the figures and the unit going
    // first since they come last.
    std::snprintf(text, sizeof text, "%s: MEP %.1f / %.1f %s", n.label.c_str(),
                  n.mean_effective_pressure[0], n.mean_effective_pressure[1],
                  d.pressure_unit.c_str());
    return text;
}
} // namespace

Chart indicator_chart(const IndicatorDiagram& d) {
    Chart chart;
    chart.width = PAGE_WIDTH;
    chart.height = PAGE_HEIGHT;
    chart.title = d.engine + ": indicator cards";
    chart.subtitle = d.subtitle;
    // Rounded up: 3 notches give (3 + 2 - 1) / 2 = 2 rows.
    size_t rows = (d.notches.size() + LEGEND_PER_ROW - 1) / LEGEND_PER_ROW;
    // The page is filled from the bottom up, so more legend rows make lower panels. With 3 notches
    // the legend starts at 548, the panels end at 498 and part about 284.
    double legend_y = PAGE_HEIGHT - 12 - LEGEND_ROW * static_cast<double>(rows);
    double bottom = legend_y - 50, middle = (70 + bottom) / 2;
    ChartPanel head = end_panel(d, 0, {80, 72, 680, middle - 14});
    ChartPanel crank = end_panel(d, 1, {80, middle + 20, 680, bottom});
    head.x_tick_labels = false;
    crank.x_label = "Piston from the end's dead centre (% of stroke)";
    chart.panels = {head, crank};
    chart.legend.push_back(
        {legend_y, {{ChartLegendKind::TEXT, "MEP head / crank end", {}, 0, MarkerShape::NONE}}});
    for (size_t n = 0; n < d.notches.size(); ++n) {
        // Row 0 is the heading, hence the + 1: notches 0 and 1 go to row 1, notch 2 opens row 2.
        // The first notch already opens a row, so back() is never the heading.
        if (n % LEGEND_PER_ROW == 0)
            chart.legend.push_back(
                {legend_y + LEGEND_ROW * static_cast<double>(n / LEGEND_PER_ROW + 1), {}});
        chart.legend.back().entries.push_back({ChartLegendKind::LINE,
                                               legend_label(d, d.notches[n]),
                                               {notch_rgb(n), 2, {}},
                                               0,
                                               MarkerShape::NONE});
    }
    return chart;
}

bool indicator_picture_bytes(PictureKind kind, const IndicatorDiagram& diagram,
                             std::vector<unsigned char>& bytes, std::string& error) {
    Chart chart = indicator_chart(diagram);
    return chart_picture_bytes(kind, chart, chart.title, chart.subtitle, bytes, error);
}
