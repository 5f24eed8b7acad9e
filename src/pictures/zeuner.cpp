// pictures/zeuner.cpp: the polar valve diagram: the valve's displacement from mid travel laid
// off along the crank at every calculated position, with the lap and exhaust-lap circles.
// Needs the tables of run_tables.cpp; drawn from the calculated valve, not a sine curve.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/angles.h"
#include "pictures/diagrams.h"

namespace {
// [SECTION] Layout, in page units

constexpr double CENTRE_X = 285;
constexpr double CENTRE_Y = 300;
constexpr double RADIUS = 210;   // of the outermost ring
constexpr double COLUMN_X = 560; // the legend's column
constexpr double NOTES_LEFT = 12, NOTES_TOP = 508;
constexpr uint32_t GRID_RGB = 0xd8d8d8;
constexpr uint32_t GRID_TEXT_RGB = 0x707070;
const LineStyle PORT_CIRCLE = {0x000000, 1.2, {8, 3, 2, 3}};

const DimensionSet& dims(const RunTables& run) {
    return run.engine.dimensions;
}

// The crank's direction at position i, radians counter-clockwise from the line of stroke
// towards the cylinder (an inclined line turned level on the page).
double crank_heading(const RunTables& run, int i) {
    const GearPoint& pin = run.points[i % POSITION_COUNT][CRANK_PIN];
    return std::atan2(pin.y, pin.x) - radians_by_pi(run.line.inclination_deg);
}

// The sense of running on the page: +1 counter-clockwise.
double running_sense(const RunTables& run) {
    double step = crank_heading(run, 1) - crank_heading(run, 0);
    return std::sin(step) >= 0 ? 1 : -1;
}

// Rings of round displacements out to the greatest of every notch and the laps.
PlotAxis ring_axis(const std::vector<DiagramNotch>& notches) {
    double reach = 0;
    for (const DiagramNotch& notch : notches) {
        const DimensionSet& d = dims(*notch.run);
        reach = std::max({reach, d.steam_lap, d.exhaust_lap});
        for (int i = 0; i < POSITION_COUNT; ++i)
            if (std::isfinite(notch.run->valve[i]))
                reach = std::max(reach, std::fabs(notch.run->valve[i]));
    }
    return nice_axis(0, reach > 0 ? reach : 1);
}

// Page position of a point in engine units about the centre (y upward in the engine).
struct PolarScale {
    double per_unit;
    double x(const ChartPoint& p) const { return CENTRE_X + p.x * per_unit; }
    double y(const ChartPoint& p) const { return CENTRE_Y - p.y * per_unit; }
};

// [SECTION] Grid

void draw_rings_and_spokes(cairo_t* cr, const RunTables& run, const PlotAxis& rings,
                           const PolarScale& scale) {
    set_cairo_line(cr, {GRID_RGB, 0.8, {}});
    for (double v : axis_ticks(rings)) {
        if (v <= 0) continue;
        cairo_new_sub_path(cr);
        cairo_arc(cr, CENTRE_X, CENTRE_Y, v * scale.per_unit, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    // spokes every 30 degrees of crank angle after the head-end dead centre
    const double head = crank_heading(run, position_after_head_dead_centre(run, 0));
    const double sense = running_sense(run);
    for (int deg = 0; deg < 360; deg += 30) {
        double phi = head + sense * radians_by_pi(deg);
        double ux = std::cos(phi), uy = -std::sin(phi);
        set_cairo_line(cr, {GRID_RGB, 0.8, {}});
        cairo_move_to(cr, CENTRE_X, CENTRE_Y);
        cairo_line_to(cr, CENTRE_X + ux * RADIUS, CENTRE_Y + uy * RADIUS);
        cairo_stroke(cr);
        char label[32];
        std::snprintf(label, sizeof label,
                      deg == 0     ? "0\u00b0 HDC"
                      : deg == 180 ? "180\u00b0 CDC"
                                   : "%d\u00b0",
                      deg);
        set_rgb(cr, GRID_TEXT_RGB);
        // text beside the spoke's end: left-aligned on the right, right-aligned on the left
        draw_text(cr, CENTRE_X + ux * (RADIUS + 8), CENTRE_Y + uy * (RADIUS + 10), label, 10,
                  0.5 - 0.5 * ux);
    }
    set_rgb(cr, GRID_TEXT_RGB);
    for (double v : axis_ticks(rings)) {
        if (v <= 0) continue;
        char label[32];
        std::snprintf(label, sizeof label, "%.*f", rings.decimals, v);
        draw_text(cr, CENTRE_X + v * scale.per_unit - 2, CENTRE_Y + 9, label, 9, 1);
    }
}

void draw_lap_circles(cairo_t* cr, const RunTables& run, const PolarScale& scale) {
    const DimensionSet& d = dims(run);
    set_cairo_line(cr, {0x000000, 1.2, {}});
    cairo_new_sub_path(cr);
    cairo_arc(cr, CENTRE_X, CENTRE_Y, d.steam_lap * scale.per_unit, 0, 2 * M_PI);
    cairo_stroke(cr);
    // past the port circle the steam port is full open: the loop beyond it is over-travel
    set_cairo_line(cr, PORT_CIRCLE);
    cairo_new_sub_path(cr);
    cairo_arc(cr, CENTRE_X, CENTRE_Y, (d.steam_lap + d.port_width) * scale.per_unit, 0, 2 * M_PI);
    cairo_stroke(cr);
    if (d.exhaust_lap > 0) {
        set_cairo_line(cr, {0x000000, 1.2, {4, 3}});
        cairo_new_sub_path(cr);
        cairo_arc(cr, CENTRE_X, CENTRE_Y, d.exhaust_lap * scale.per_unit, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

// [SECTION] Curves and events

// One notch: a closed curve through the origin wherever the valve passes mid travel.
void draw_curve(cairo_t* cr, const RunTables& run, uint32_t rgb, const PolarScale& scale) {
    set_cairo_line(cr, {rgb, 1.6, {}});
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    bool drawing = false;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        double v = run.valve[i];
        if (!std::isfinite(v)) {
            if (drawing) cairo_stroke(cr);
            drawing = false;
            continue;
        }
        if (drawing && i > 0 && (v > 0) != (run.valve[i - 1] > 0)) // through the centre
            cairo_line_to(cr, CENTRE_X, CENTRE_Y);
        ChartPoint p = zeuner_point(run, i);
        if (drawing)
            cairo_line_to(cr, scale.x(p), scale.y(p));
        else
            cairo_move_to(cr, scale.x(p), scale.y(p));
        drawing = true;
    }
    if (drawing) cairo_stroke(cr);
}

// Where the valve passes an edge: the steam lap (admission rising, cut-off falling) or the
// exhaust lap (exhaust rising, compression falling), of the end on that side.
void draw_event_marks(cairo_t* cr, const RunTables& run, uint32_t rgb, const PolarScale& scale) {
    const DimensionSet& d = dims(run);
    const double a = d.admission_sign;
    struct Edge {
        double side, lap;
        int opening, closing; // kinds of EVENT_STYLES
        bool crank_end;       // its mark open
    };
    const Edge edges[] = {{a, d.steam_lap, 0, 1, false},
                          {-a, d.steam_lap, 0, 1, true},
                          {-a, d.exhaust_lap, 2, 3, false},
                          {a, d.exhaust_lap, 2, 3, true}};
    for (const Edge& edge : edges)
        for (int i = 0; i < POSITION_COUNT; ++i) {
            double f0 = edge.side * run.valve[i] - edge.lap;
            double f1 = edge.side * run.valve[i + 1] - edge.lap;
            if (!((f0 < 0 && f1 >= 0) || (f0 > 0 && f1 <= 0))) continue; // NaN fails too
            double t = f0 / (f0 - f1);
            double phi0 = crank_heading(run, i), phi1 = crank_heading(run, i + 1);
            double step = std::remainder(phi1 - phi0, 2 * M_PI);
            double phi = phi0 + t * step;
            ChartPoint p{edge.lap * std::cos(phi), edge.lap * std::sin(phi)};
            draw_marker(cr, scale.x(p), scale.y(p),
                        EVENT_STYLES[f1 >= 0 ? edge.opening : edge.closing].shape, rgb,
                        edge.crank_end);
        }
}

// The position at which the valve of one notch goes farthest to one side; false when it never
// goes there.
bool farthest_position(const RunTables& run, double side, int& position) {
    double reach = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double v = side * run.valve[i];
        if (std::isfinite(v) && v > reach) {
            reach = v;
            position = i;
        }
    }
    return reach > 0;
}

// "head end" and "crank end" in each notch's colour just outside the farthest point of its
// loops, where they are told apart.
void draw_loop_names(cairo_t* cr, const std::vector<DiagramNotch>& notches,
                     const PolarScale& scale) {
    for (size_t n = 0; n < notches.size(); ++n) {
        const RunTables& run = *notches[n].run;
        const double a = dims(run).admission_sign;
        for (double side : {a, -a}) {
            int i = 0;
            if (!farthest_position(run, side, i)) continue;
            double phi = crank_heading(run, i);
            ChartPoint p = zeuner_point(run, i);
            set_rgb(cr, notch_rgb(n));
            draw_text(cr, scale.x(p) + 9 * std::cos(phi), scale.y(p) - 9 * std::sin(phi),
                      side == a ? "head end" : "crank end", 10, 0.5 - 0.5 * std::cos(phi),
                      TEXT_BOLD);
        }
    }
}
} // namespace

double angle_of_advance_deg(const RunTables& run, bool head_end) {
    const DimensionSet& d = dims(run);
    const double side = head_end ? d.admission_sign : -d.admission_sign;
    // the valve's farthest to the end's side, the vertex of a parabola through the three
    // positions about the greatest
    int best = -1;
    for (int j = 0; j < POSITION_COUNT; ++j) {
        double v = side * run.valve[position_after_head_dead_centre(run, j)];
        if (std::isfinite(v) &&
            (best < 0 || v > side * run.valve[position_after_head_dead_centre(run, best)]))
            best = j;
    }
    if (best < 0) return NAN;
    auto at = [&](int j) {
        return side * run.valve[position_after_head_dead_centre(run, (j + POSITION_COUNT) %
                                                                         POSITION_COUNT)];
    };
    const double y0 = at(best - 1), y1 = at(best), y2 = at(best + 1);
    const double curve = y0 - 2 * y1 + y2;
    const double shift = curve < 0 ? 0.5 * (y0 - y2) / curve : 0;
    // x = r sin(theta + advance) is farthest at theta = 90 - advance past the end's dead centre
    const double theta = 2 * (best + shift) - (head_end ? 0 : 180);
    return std::remainder(90 - theta, 360);
}

std::string lead_and_advance_text(const RunTables& run) {
    char text[120];
    std::snprintf(text, sizeof text, "lead %.3g/%.3g, adv. %.1f\u00b0/%.1f\u00b0",
                  run.summary.lead_head_end, run.summary.lead_crank_end,
                  angle_of_advance_deg(run, true), angle_of_advance_deg(run, false));
    return text;
}

ChartPoint zeuner_point(const RunTables& run, int i) {
    double r = std::fabs(run.valve[i]), phi = crank_heading(run, i);
    return {r * std::cos(phi), r * std::sin(phi)};
}

Chart zeuner_chart(const std::vector<DiagramNotch>& notches, const DiagramUnits& units) {
    Chart chart;
    chart.width = 800;
    chart.height = 560;
    chart.title = std::string(notches.front().run->engine.name) + ": polar valve diagram";
    chart.subtitle = "The valve's displacement from mid travel laid off along the crank";
    chart.legend_left = COLUMN_X;
    double y = 90;
    chart.texts.push_back({COLUMN_X, y, "Notches", 12, 0, TEXT_BOLD});
    for (size_t n = 0; n < notches.size(); ++n) {
        chart.legend.push_back({y += 19,
                                {{ChartLegendKind::LINE,
                                  notches[n].label,
                                  {notch_rgb(n), 2, {}},
                                  0,
                                  MarkerShape::NONE}}});
        chart.texts.push_back(
            {COLUMN_X + 36, y += 14, lead_and_advance_text(*notches[n].run), 10, 0});
    }
    chart.texts.push_back({COLUMN_X, y += 17, "lead and angle of advance: head/crank end", 10, 0});
    chart.texts.push_back({COLUMN_X, y += 30, "Events", 12, 0, TEXT_BOLD});
    for (const EventStyle& style : EVENT_STYLES)
        chart.legend.push_back(
            {y += 20, {{ChartLegendKind::MARK, style.name, {}, 0x000000, style.shape}}});
    chart.legend.push_back(
        {y += 20, {{ChartLegendKind::TEXT, "filled: head end, open: crank end", {}}}});
    chart.legend.push_back(
        {y += 26,
         {{ChartLegendKind::LINE, "steam lap circle", {0x000000, 1.2, {}}, 0, MarkerShape::NONE}}});
    chart.legend.push_back(
        {y += 20,
         {{ChartLegendKind::LINE, "port circle (lap + port)", PORT_CIRCLE, 0, MarkerShape::NONE}}});
    if (dims(*notches.front().run).exhaust_lap > 0)
        chart.legend.push_back({y += 20,
                                {{ChartLegendKind::LINE,
                                  "exhaust lap circle",
                                  {0x000000, 1.2, {4, 3}},
                                  0,
                                  MarkerShape::NONE}}});
    // what the rings and spokes are, in the page's lower left corner under the 150 degree spoke
    const char* notes[] = {"Rings: displacement", "Spokes: crank angle after the head-end",
                           "dead centre (HDC), in the sense", "of running; CDC the crank end's"};
    std::string ring_note = std::string(notes[0]) + " (" + units.name + ")";
    double note_y = NOTES_TOP;
    chart.texts.push_back({NOTES_LEFT, note_y, ring_note, 9.5, 0});
    for (int k = 1; k < 4; ++k)
        chart.texts.push_back({NOTES_LEFT, note_y += 13, notes[k], 9.5, 0});
    // the spokes count in the first notch's sense; across mid gear the crank runs the other way
    const int sense = notches.front().run->crank_direction;
    for (const DiagramNotch& notch : notches)
        if (notch.run->crank_direction != sense) {
            chart.texts.push_back({COLUMN_X, y += 15, "(of the first notch: those on the", 10, 0});
            chart.texts.push_back({COLUMN_X, y += 15, "other side of mid gear run the", 10, 0});
            chart.texts.push_back({COLUMN_X, y += 15, "other way round)", 10, 0});
            break;
        }
    return chart;
}

void draw_zeuner_plot(cairo_t* cr, const std::vector<DiagramNotch>& notches, const DiagramUnits&,
                      size_t faint_from) {
    auto colour = [faint_from](size_t n) {
        return n < faint_from ? notch_rgb(n) : faint_rgb(notch_rgb(n - faint_from));
    };
    const RunTables& first = *notches.front().run;
    const PlotAxis rings = ring_axis(notches);
    const PolarScale scale{RADIUS / rings.high};
    draw_rings_and_spokes(cr, first, rings, scale);
    draw_lap_circles(cr, first, scale);
    // the faint ones first, under the engine's own
    for (bool faint : {true, false})
        for (size_t n = 0; n < notches.size(); ++n)
            if ((n >= faint_from) == faint) draw_curve(cr, *notches[n].run, colour(n), scale);
    for (bool faint : {true, false})
        for (size_t n = 0; n < notches.size(); ++n)
            if ((n >= faint_from) == faint) draw_event_marks(cr, *notches[n].run, colour(n), scale);
    draw_loop_names(cr, notches, scale);
}
