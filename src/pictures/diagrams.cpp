// pictures/diagrams.cpp: port opening, valve travel and the oval of several notches, as
// pages of the chart. Needs the tables of run_tables.cpp and the chart of chart.cpp.
#include "pictures/diagrams.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/cylinder_line.h"

const EventStyle EVENT_STYLES[EVENT_KINDS] = {
    {"admission", MarkerShape::TRIANGLE},
    {"cut-off", MarkerShape::SQUARE},
    {"exhaust", MarkerShape::DIAMOND},
    {"compression", MarkerShape::CIRCLE},
};

namespace {
// [SECTION] Layout, in page units

constexpr double PAGE_WIDTH = 800;
constexpr double PAGE_HEIGHT = 560;
constexpr double LEGEND_ROW = 20;
constexpr int LEGEND_PER_ROW = 3;
constexpr uint32_t FAILED_RGB = 0xffd0d0; // the crank angles at which positions failed
constexpr uint32_t RULE_RGB = 0x555555;
const std::vector<double> EXHAUST_DASH = {6, 3}; // the exhaust side's curves
constexpr char END_MARKS_NOTE[] = "filled: head end, open: crank end";
constexpr char CRANK_ANGLE_LABEL[] =
    "Crank angle after the head-end dead centre (deg); dotted: the crank-end dead centre";

constexpr uint32_t NOTCH_COLOURS[DIAGRAM_MAX_NOTCHES] = {
    0x0072b2, 0xd55e00, 0x009e73, 0xcc79a7, 0xe69f00, 0x56b4e9, 0x000000, 0x8c564b,
};

// The kind (index into EVENT_STYLES) of each ValveEvent.
constexpr int EVENT_KIND[EVENT_COUNT] = {3, 0, 1, 2, 3, 0, 1, 2};

const DimensionSet& dims(const RunTables& run) {
    return run.engine.dimensions;
}

std::string units_text(const std::string& what, const DiagramUnits& units) {
    return what + " (" + units.name + ")";
}

double clamp_opening(double opening, double port) {
    if (!(opening > 0)) return std::isnan(opening) ? opening : 0.0;
    return std::min(opening, port);
}

// [SECTION] Pieces shared by the pages

PlotAxis crank_angle_axis() {
    return {0, 360, 30, 0};
}

// The axis with ticks about twice as close (1 to 0.5, 2 to 1, 5 to 2 times a power of ten)
// and minor ticks a fifth of that apart.
PlotAxis finer_axis(PlotAxis axis) {
    const double power = std::pow(10.0, std::floor(std::log10(axis.step) + 1e-9));
    const double mantissa = std::round(axis.step / power);
    axis.step = (mantissa >= 5 ? 2 : mantissa >= 2 ? 1 : 0.5) * power;
    axis.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(axis.step) + 1e-9)));
    axis.minor = axis.step / 5;
    return axis;
}

// Bands over the crank angles at which some position of a notch could not be placed.
void add_failed_bands(ChartPanel& panel, const std::vector<DiagramNotch>& notches) {
    for (const DiagramNotch& notch : notches)
        for (int j = 0; j < POSITION_COUNT; ++j) {
            if (notch.run->failures[position_after_head_dead_centre(*notch.run, j)] == 0) continue;
            int k = j;
            while (k + 1 < POSITION_COUNT &&
                   notch.run->failures[position_after_head_dead_centre(*notch.run, k + 1)] != 0)
                ++k;
            panel.bands.push_back({2.0 * j, 2.0 * k, FAILED_RGB, 0, 1.5});
            j = k;
        }
}

// A colour washed further towards white than a tint, for a range behind the curves.
uint32_t wash(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t c = (rgb >> shift) & 0xff;
        out |= (c + (255 - c) * 7 / 8) << shift;
    }
    return out;
}

bool any_shaded(const std::vector<DiagramNotch>& notches) {
    return std::any_of(notches.begin(), notches.end(),
                       [](const DiagramNotch& n) { return n.shade_upper != nullptr; });
}

// The legend's words for the shading: the first shaded notch's.
std::string shade_legend(const std::vector<DiagramNotch>& notches) {
    for (const DiagramNotch& n : notches)
        if (n.shade_upper != nullptr) return "shaded: " + n.shade_label;
    return "";
}

bool any_failed(const std::vector<DiagramNotch>& notches) {
    return std::any_of(notches.begin(), notches.end(),
                       [](const DiagramNotch& n) { return gear_run_failed(*n.run); });
}

// A curve over crank angle from the head-end dead centre: one run per stretch of finite
// values; with keep_zero false the stretches where the value is 0 are left out but for the
// zero at each end of an opening.
ChartSeries crank_angle_series(const DiagramNotch& notch, uint32_t rgb,
                               double (*value)(const RunTables&, double, bool), bool head_end,
                               bool keep_zero) {
    double values[POSITION_COUNT + 1];
    for (int j = 0; j <= POSITION_COUNT; ++j)
        values[j] = value(
            *notch.run, notch.run->valve[position_after_head_dead_centre(*notch.run, j)], head_end);
    ChartSeries series;
    series.line = {rgb, 1.6, {}};
    bool in_run = false;
    for (int j = 0; j <= POSITION_COUNT; ++j) {
        bool shown = std::isfinite(values[j]) &&
                     (keep_zero || values[j] != 0 || (j > 0 && values[j - 1] > 0) ||
                      (j < POSITION_COUNT && values[j + 1] > 0));
        if (shown && !in_run) series.runs.emplace_back();
        if (shown) series.runs.back().push_back({2.0 * j, values[j]});
        in_run = shown;
    }
    return series;
}

// One legend entry per notch, three to a row from y; returns the y after the last row.
double add_notch_legend(Chart& chart, const std::vector<DiagramNotch>& notches, double y) {
    for (size_t n = 0; n < notches.size(); ++n) {
        if (n % LEGEND_PER_ROW == 0)
            chart.legend.push_back({y + LEGEND_ROW * static_cast<double>(n / LEGEND_PER_ROW), {}});
        chart.legend.back().entries.push_back(
            {ChartLegendKind::LINE, notches[n].label, {notch_rgb(n), 2, {}}, 0, MarkerShape::NONE});
    }
    double next = y + LEGEND_ROW * static_cast<double>((notches.size() + LEGEND_PER_ROW - 1) /
                                                       LEGEND_PER_ROW);
    if (any_failed(notches) || any_shaded(notches)) {
        ChartLegendRow row{next, {}};
        if (any_failed(notches))
            row.entries.push_back(
                {ChartLegendKind::BAND, "Positions failed", {}, FAILED_RGB, MarkerShape::NONE});
        if (any_shaded(notches))
            row.entries.push_back({ChartLegendKind::BAND,
                                   shade_legend(notches),
                                   {},
                                   wash(0x808080),
                                   MarkerShape::NONE});
        chart.legend.push_back(row);
        next += LEGEND_ROW;
    }
    return next;
}

// The rows the legend will take.
int legend_rows(const std::vector<DiagramNotch>& notches) {
    return static_cast<int>((notches.size() + LEGEND_PER_ROW - 1) / LEGEND_PER_ROW) +
           (any_failed(notches) || any_shaded(notches) ? 1 : 0);
}

Chart page(const std::vector<DiagramNotch>& notches, const std::string& what) {
    Chart chart;
    chart.width = PAGE_WIDTH;
    chart.height = PAGE_HEIGHT;
    chart.title = std::string(notches.front().run->engine.name) + ": " + what;
    const DimensionSet& d = dims(*notches.front().run);
    char subtitle[200];
    std::snprintf(subtitle, sizeof subtitle,
                  "%s admission; steam lap %.4g, exhaust lap %.4g, port width %.4g",
                  d.admission_sign == 1 ? "Inside" : "Outside", d.steam_lap, d.exhaust_lap,
                  d.port_width);
    chart.subtitle = subtitle;
    return chart;
}

double extreme_valve(const std::vector<DiagramNotch>& notches, double sign) {
    double extreme = 0;
    for (const DiagramNotch& notch : notches)
        for (int i = 0; i < POSITION_COUNT; ++i)
            if (std::isfinite(notch.run->valve[i]))
                extreme = std::max(extreme, sign * notch.run->valve[i]);
    return extreme;
}

ChartRule rule(double at, const std::string& label, bool dashed) {
    ChartRule rule;
    rule.horizontal = true;
    rule.at = at;
    rule.line.rgb = RULE_RGB;
    rule.line.width = 0.8;
    if (dashed) rule.line.dash = {4, 3};
    rule.label = label;
    return rule;
}

// The crank-end dead centre, half way round from the head end's.
ChartRule dead_centre_rule() {
    ChartRule rule;
    rule.horizontal = false;
    rule.at = 180;
    rule.line.rgb = RULE_RGB;
    rule.line.width = 0.8;
    rule.line.dash = {2, 2};
    return rule;
}

// [SECTION] Port opening

double steam_value(const RunTables& run, double v, bool head_end) {
    return steam_opening(run, head_end, v);
}
double exhaust_value(const RunTables& run, double v, bool head_end) {
    return -exhaust_opening(run, head_end, v); // drawn below the line
}

// A colour washed towards white, for a region behind the curves of its colour.
uint32_t tint(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t c = (rgb >> shift) & 0xff;
        out |= (c + (255 - c) * 3 / 4) << shift;
    }
    return out;
}

// The regions where the valve runs on past a full port: between the port width (level, on the
// side sign) and the opening the valve would give were the port wider. The excess at crank
// angle 2j is excess(j), positive past the full port.
template <class Excess>
void add_over_travel(ChartPanel& panel, Excess excess, double level, double sign, uint32_t rgb) {
    ChartArea area{{}, rgb};
    double before = NAN;
    for (int j = 0; j <= POSITION_COUNT; ++j) {
        double e = excess(j);
        if (e > 0 && !(before > 0)) { // it starts: from the level, between the positions
            double t = before < 0 ? before / (before - e) : 0;
            area.outline = {{2.0 * (j - 1 + t), sign * level}};
            if (j == 0) area.outline[0].x = 0;
        }
        if (e > 0) area.outline.push_back({2.0 * j, sign * (level + e)});
        if (!(e > 0) && before > 0) { // it ends
            double t = e < 0 ? before / (before - e) : 1;
            area.outline.push_back({2.0 * (j - 1 + t), sign * level});
            panel.areas.push_back(area);
        }
        before = e;
    }
    if (before > 0) { // still past the port at 360 degrees
        area.outline.push_back({360, sign * level});
        panel.areas.push_back(area);
    }
}

// The notch's shaded range as the area between the figure of its two edges over crank angle
// from the head-end dead centre; none where an edge is not a finite number.
void add_shaded_range(ChartPanel& panel, const DiagramNotch& notch, size_t n,
                      double (*value)(const RunTables&, double, bool), bool head_end) {
    if (notch.shade_upper == nullptr || notch.shade_lower == nullptr) return;
    const RunTables& run = *notch.run;
    ChartArea area{{}, wash(notch_rgb(n))};
    for (const double* edge : {notch.shade_upper, notch.shade_lower})
        for (int k = 0; k <= POSITION_COUNT; ++k) {
            int j = edge == notch.shade_upper ? k : POSITION_COUNT - k; // back along the lower
            double y = value(run, edge[position_after_head_dead_centre(run, j)], head_end);
            if (!std::isfinite(y)) return;
            area.outline.push_back({2.0 * j, y});
        }
    panel.areas.push_back(area);
}

} // namespace

std::vector<EdgeCrossing> edge_crossings(const RunTables& run, bool head_end) {
    const DimensionSet& d = dims(run);
    const double side = head_end ? d.admission_sign : -d.admission_sign;
    std::vector<EdgeCrossing> out;
    for (int j = 0; j < POSITION_COUNT; ++j) {
        double v0 = run.valve[position_after_head_dead_centre(run, j)];
        double v1 = run.valve[position_after_head_dead_centre(run, j + 1)];
        // the steam edge opens as side v passes the steam lap; the exhaust edge as -side v
        // passes the exhaust lap
        const double edges[2][2] = {{side * v0 - d.steam_lap, side * v1 - d.steam_lap},
                                    {-side * v0 - d.exhaust_lap, -side * v1 - d.exhaust_lap}};
        for (int e = 0; e < 2; ++e) {
            double f0 = edges[e][0], f1 = edges[e][1];
            bool opens = f0 < 0 && f1 >= 0, closes = f0 > 0 && f1 <= 0; // NaN neither
            if (!opens && !closes) continue;
            double t = f0 / (f0 - f1);
            out.push_back({2.0 * (j + t), 2 * e + (opens ? 0 : 1)});
        }
    }
    return out;
}

namespace {
ChartPanel port_panel(const std::vector<DiagramNotch>& notches, bool head_end, ChartBox box,
                      const DiagramUnits& units) {
    const double P = dims(*notches.front().run).port_width;
    ChartPanel panel;
    panel.box = box;
    panel.x = crank_angle_axis();
    panel.left = nice_axis(-1.15 * P, 1.15 * P); // a full port stands clear of the frame
    panel.heading = std::string(head_end ? "Head end" : "Crank end") +
                    ": steam port opening above the line, exhaust (dashed) below";
    panel.left_label = units_text("Opening", units);
    panel.spread_marks = true;
    add_failed_bands(panel, notches);
    panel.rules = {rule(P, "port width", true), rule(-P, "port width", true)};
    panel.rules.push_back(dead_centre_rule());
    for (size_t n = 0; n < notches.size(); ++n) {
        const RunTables& run = *notches[n].run;
        const DimensionSet& d = dims(run);
        const double side = head_end ? d.admission_sign : -d.admission_sign;
        auto valve_at = [&](int j) { return run.valve[position_after_head_dead_centre(run, j)]; };
        add_over_travel(
            panel, [&](int j) { return side * valve_at(j) - d.steam_lap - P; }, P, 1,
            tint(notch_rgb(n)));
        add_over_travel(
            panel, [&](int j) { return -side * valve_at(j) - d.exhaust_lap - P; }, P, -1,
            tint(notch_rgb(n)));
        add_shaded_range(panel, notches[n], n, steam_value, head_end);
        add_shaded_range(panel, notches[n], n, exhaust_value, head_end);
        ChartSeries steam =
            crank_angle_series(notches[n], notch_rgb(n), steam_value, head_end, false);
        ChartSeries exhaust =
            crank_angle_series(notches[n], notch_rgb(n), exhaust_value, head_end, false);
        exhaust.line.dash = EXHAUST_DASH;
        panel.series.push_back(steam);
        panel.series.push_back(exhaust);
        for (const EdgeCrossing& c : edge_crossings(run, head_end))
            panel.marks.push_back({{c.angle_deg, 0}, EVENT_STYLES[c.kind].shape, notch_rgb(n)});
    }
    return panel;
}

// The row of the events' marks and the curves' styles under a page's notches.
ChartLegendRow marks_legend(double y, bool with_over_travel) {
    ChartLegendRow row{y, {}};
    for (const EventStyle& style : EVENT_STYLES)
        row.entries.push_back({ChartLegendKind::MARK, style.name, {}, 0x000000, style.shape});
    if (with_over_travel) {
        row.entries.push_back({ChartLegendKind::LINE,
                               "exhaust",
                               {0x000000, 1.6, EXHAUST_DASH},
                               0,
                               MarkerShape::NONE});
        row.entries.push_back(
            {ChartLegendKind::BAND, "over-travel", {}, 0xd0d0d0, MarkerShape::NONE});
    }
    return row;
}

Chart port_opening_chart(const std::vector<DiagramNotch>& notches, const DiagramUnits& units) {
    Chart chart = page(notches, "port opening against crank angle");
    double legend_y = PAGE_HEIGHT - 12 - LEGEND_ROW * (legend_rows(notches) - 1);
    double marks_y = legend_y - LEGEND_ROW;
    double bottom = marks_y - 66;
    double middle = (70 + bottom) / 2;
    ChartPanel head = port_panel(notches, true, {80, 72, 680, middle - 14}, units);
    ChartPanel crank = port_panel(notches, false, {80, middle + 16, 680, bottom}, units);
    head.x_tick_labels = false;
    crank.x_label = CRANK_ANGLE_LABEL;
    chart.panels = {head, crank};
    chart.legend.push_back(marks_legend(marks_y, true));
    add_notch_legend(chart, notches, legend_y);
    return chart;
}

// [SECTION] Valve travel

double valve_value(const RunTables&, double v, bool) {
    return v;
}

Chart valve_travel_chart(const std::vector<DiagramNotch>& notches, const DiagramUnits& units) {
    Chart chart = page(notches, "valve travel against crank angle");
    const DimensionSet& d = dims(*notches.front().run);
    const double a = d.admission_sign, S = d.steam_lap, E = d.exhaust_lap, P = d.port_width;
    double legend_y = PAGE_HEIGHT - 12 - LEGEND_ROW * (legend_rows(notches) - 1);
    ChartPanel panel;
    panel.box = {80, 70, 630, legend_y - 72};
    panel.x = crank_angle_axis();
    panel.x.minor = 10;
    double reach = std::max({extreme_valve(notches, 1), extreme_valve(notches, -1), S + P, E + P});
    panel.left = finer_axis(nice_axis(-reach, reach));
    panel.x_label = CRANK_ANGLE_LABEL;
    panel.left_label = units_text("Valve from mid travel", units);
    add_failed_bands(panel, notches);
    // the head-end steam port opens past +S (inside admission) and is full at S + P; its
    // exhaust opens past -E; the crank end's edges are the same on the other side
    for (int end = 0; end < 2; ++end) {
        double e = end == 0 ? a : -a;
        const char* name = end == 0 ? ", head end" : ", crank end";
        panel.rules.push_back(rule(e * S, std::string("steam lap") + name, false));
        panel.rules.push_back(rule(e * (S + P), std::string("steam port full") + name, true));
        panel.rules.push_back(rule(-e * E, std::string("exhaust lap") + name, false));
        panel.rules.push_back(rule(-e * (E + P), std::string("exhaust port full") + name, true));
    }
    panel.rules.push_back(dead_centre_rule());
    for (size_t n = 0; n < notches.size(); ++n) {
        add_shaded_range(panel, notches[n], n, valve_value, true);
        panel.series.push_back(
            crank_angle_series(notches[n], notch_rgb(n), valve_value, true, true));
    }
    chart.panels.push_back(panel);
    add_notch_legend(chart, notches, legend_y);
    return chart;
}

// [SECTION] The oval

// The events table under the oval: a row per notch with its colour, figures in percent.
void add_events_table(Chart& chart, const std::vector<DiagramNotch>& notches, double top) {
    const char* columns[] = {"adm.", "cut-off", "exh.", "compr."};
    const double first = 300, width = 58, gap = 16; // x of the first figure column
    chart.texts.push_back(
        {first + 2 * width - width / 2, top, "Head end (% of stroke)", 11, 0.5, TEXT_BOLD});
    chart.texts.push_back({first + 4 * width + gap + 2 * width - width / 2, top,
                           "Crank end (% of stroke)", 11, 0.5, TEXT_BOLD});
    for (int c = 0; c < 8; ++c)
        chart.texts.push_back(
            {first + c * width + (c >= 4 ? gap : 0), top + 16, columns[c % 4], 10, 1});
    // the events of each end in the order of the columns
    const int order[8] = {HEAD_ADMISSION,  HEAD_CUT_OFF,  HEAD_EXHAUST,  HEAD_COMPRESSION,
                          CRANK_ADMISSION, CRANK_CUT_OFF, CRANK_EXHAUST, CRANK_COMPRESSION};
    for (size_t n = 0; n < notches.size(); ++n) {
        double y = top + 34 + static_cast<double>(17 * n);
        chart.legend.push_back({y,
                                {{ChartLegendKind::LINE,
                                  notches[n].label,
                                  {notch_rgb(n), 2, {}},
                                  0,
                                  MarkerShape::NONE}}});
        for (int c = 0; c < 8; ++c) {
            double v = notches[n].run->events[order[c]];
            char figure[32];
            if (std::isfinite(v))
                std::snprintf(figure, sizeof figure, "%.1f", v);
            else
                std::snprintf(figure, sizeof figure, "none");
            chart.texts.push_back({first + c * width + (c >= 4 ? gap : 0), y, figure, 10, 1});
        }
    }
}

// Arrows on a notch's oval a quarter and three quarters round: the sense it is traced in.
void add_oval_arrows(ChartPanel& panel, const RunTables& run, uint32_t rgb) {
    for (int i : {POSITION_COUNT / 4, 3 * POSITION_COUNT / 4}) {
        ChartPoint at{run.piston[i], run.valve[i]}, next{run.piston[i + 1], run.valve[i + 1]};
        if (std::isfinite(at.x + at.y + next.x + next.y)) panel.arrows.push_back({at, next, rgb});
    }
}

Chart oval_chart(const std::vector<DiagramNotch>& notches, const DiagramUnits& units) {
    Chart chart = page(notches, "valve against piston");
    const DimensionSet& d = dims(*notches.front().run);
    const double a = d.admission_sign, S = d.steam_lap, E = d.exhaust_lap;
    const double L = true_stroke(d, notches.front().run->line), P = d.port_width;
    const double table_top = PAGE_HEIGHT - 58 - static_cast<double>(17 * notches.size());
    ChartPanel panel;
    panel.box = {80, 70, 630, table_top - 78};
    panel.x = nice_axis(-L / 2, L / 2);
    double reach = std::max({extreme_valve(notches, 1), extreme_valve(notches, -1), S + P, E + P});
    panel.left = nice_axis(-reach, reach);
    panel.spread_marks = true;
    panel.x_label = units_text("Piston from mid stroke, crank end left, head end right", units);
    panel.left_label = units_text("Valve from mid travel", units);
    for (int end = 0; end < 2; ++end) {
        double e = end == 0 ? a : -a;
        const char* name = end == 0 ? ", head end" : ", crank end";
        panel.rules.push_back(rule(e * S, std::string("steam lap") + name, false));
        panel.rules.push_back(rule(-e * E, std::string("exhaust lap") + name, true));
        panel.rules.push_back(rule(e * (S + P), std::string("steam port full") + name, true));
        panel.rules.push_back(rule(-e * (E + P), std::string("exhaust port full") + name, true));
    }
    for (size_t n = 0; n < notches.size(); ++n) {
        const RunTables& run = *notches[n].run;
        ChartSeries series;
        series.line = {notch_rgb(n), 1.6, {}};
        bool in_run = false;
        for (int i = 0; i <= POSITION_COUNT; ++i) { // closed: entry 180 is entry 0
            bool shown = std::isfinite(run.valve[i]) && std::isfinite(run.piston[i]);
            if (shown && !in_run) series.runs.emplace_back();
            if (shown) series.runs.back().push_back({run.piston[i], run.valve[i]});
            in_run = shown;
        }
        panel.series.push_back(series);
        add_oval_arrows(panel, run, notch_rgb(n));
        for (int k = 0; k < EVENT_COUNT; ++k) {
            ChartPoint at;
            if (event_point(run, k, at)) // a crank-end event's mark is open
                panel.marks.push_back(
                    {at, EVENT_STYLES[EVENT_KIND[k]].shape, notch_rgb(n), k >= CRANK_COMPRESSION});
        }
    }
    chart.panels.push_back(panel);
    chart.legend_left = 80;
    ChartLegendRow marks = marks_legend(table_top - 12, false);
    marks.entries.push_back({ChartLegendKind::TEXT, END_MARKS_NOTE, {}});
    chart.legend.push_back(marks);
    add_events_table(chart, notches, table_top + 14);
    return chart;
}
} // namespace

uint32_t notch_rgb(size_t n) {
    return NOTCH_COLOURS[n % DIAGRAM_MAX_NOTCHES];
}

int position_after_head_dead_centre(const RunTables& run, int j) {
    // positions 0 and 90 are the two dead centres; the head end's has the piston at +L/2
    int head = run.piston[0] >= run.piston[90] ? 0 : 90;
    return (j + head) % POSITION_COUNT;
}

// For inside admission (a = +1) the head-end steam port opens as the valve passes +S and the
// exhaust as it passes -E; outside admission mirrors both.
double steam_opening(const RunTables& run, bool head_end, double v) {
    const DimensionSet& d = dims(run);
    double side = head_end ? d.admission_sign : -d.admission_sign;
    return clamp_opening(side * v - d.steam_lap, d.port_width);
}

double exhaust_opening(const RunTables& run, bool head_end, double v) {
    const DimensionSet& d = dims(run);
    double side = head_end ? d.admission_sign : -d.admission_sign;
    return clamp_opening(-side * v - d.exhaust_lap, d.port_width);
}

bool event_point(const RunTables& run, int event, ChartPoint& at) {
    const DimensionSet& d = dims(run);
    // the events are percentages of the true stroke, which is longer with an offset line
    const double L = true_stroke(d, run.line);
    const double pct = run.events[event], h = L / 2, A = d.admission_sign;
    if (!std::isfinite(pct)) return false;
    // head-end events: pct = 100 (h - x) / L; crank-end events: pct = 100 (h + x) / L
    bool head = event < CRANK_COMPRESSION;
    at.x = head ? h - pct * L / 100 : pct * L / 100 - h;
    // the valve stands at its edge: the steam lap for admission and cut-off, the exhaust lap
    // for exhaust and compression, on the side of the end
    const double edge[EVENT_COUNT] = {-d.exhaust_lap * A, d.steam_lap * A,   d.steam_lap * A,
                                      -d.exhaust_lap * A, d.exhaust_lap * A, -d.steam_lap * A,
                                      -d.steam_lap * A,   d.exhaust_lap * A};
    at.y = edge[event];
    return true;
}

Chart diagram_chart(DiagramKind kind, const std::vector<DiagramNotch>& notches,
                    const DiagramUnits& units) {
    switch (kind) {
    case DiagramKind::PORT_OPENING:
        return port_opening_chart(notches, units);
    case DiagramKind::VALVE_TRAVEL:
        return valve_travel_chart(notches, units);
    case DiagramKind::OVAL:
        return oval_chart(notches, units);
    case DiagramKind::ZEUNER:
        break;
    }
    return zeuner_chart(notches, units);
}

namespace {
bool draw_document(PictureDocument& doc, PictureKind kind, DiagramKind diagram,
                   const std::vector<DiagramNotch>& notches, const DiagramUnits& units,
                   std::string& error) {
    Chart chart = diagram_chart(diagram, notches, units);
    if (!begin_picture(doc, kind, chart.width, chart.height, {}, chart.title, error)) return false;
    draw_chart(doc.cr, chart);
    if (diagram == DiagramKind::ZEUNER) draw_zeuner_plot(doc.cr, notches, units);
    return true;
}
} // namespace

bool diagram_picture_bytes(PictureKind kind, DiagramKind diagram,
                           const std::vector<DiagramNotch>& notches, const DiagramUnits& units,
                           std::vector<unsigned char>& bytes, std::string& error) {
    PictureDocument doc;
    return draw_document(doc, kind, diagram, notches, units, error) &&
           finish_picture_bytes(doc, bytes, error);
}
