// workbench/window/valve_panels.cpp: the valve at the chosen notch over one revolution: the
// openings of the steam and exhaust ports, the valve's travel, the oval against the piston and
// the polar diagram; the stored engine's faint behind them in comparison. A notch past a limit
// is tinted and named, and the crank positions that could not be placed are shaded.
// Needs the shown answer's run at the notch and the plot area.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbench/limit_spans.h"
#include "workbench/window/plot_area.h"
#include "workbench/window/workbench_window.h"

namespace {

struct Series {
    std::vector<double> x, y;
};

void curve(const PlotArea& p, const Series& s, ImU32 colour, float thickness) {
    plot_curve(p, s.x.data(), s.y.data(), static_cast<int>(s.x.size()), colour, thickness);
}

bool placed(const GearRun& run, int i) {
    return run.position_failure[i % POSITION_COUNT] == 0;
}

// The opening of one port over the revolution against the crank angle: of the steam side (the
// valve's travel beyond the steam lap towards that end) or of the exhaust side (beyond the
// exhaust lap away from it), never more than the port is wide.
Series port_opening(const GearRun& run, const DimensionSet& d, bool head, bool exhaust) {
    Series s;
    const double side = head ? d.admission_sign : -d.admission_sign;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        const double v = run.valve[i];
        double open = exhaust ? -side * v - d.exhaust_lap : side * v - d.steam_lap;
        open = std::max(open, 0.0);
        if (d.port_width > 0) open = std::min(open, d.port_width); // the port is fully open
        s.x.push_back(2.0 * i);
        s.y.push_back(placed(run, i) ? open : NAN);
    }
    return s;
}

Series valve_travel(const GearRun& run) {
    Series s;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        s.x.push_back(2.0 * i);
        s.y.push_back(placed(run, i) ? run.valve[i] : NAN);
    }
    return s;
}

// The valve against the piston: the oval, one point per crank position, closed.
Series valve_oval(const GearRun& run) {
    Series s;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        s.x.push_back(placed(run, i) ? run.piston[i] : NAN);
        s.y.push_back(run.valve[i]);
    }
    return s;
}

// The crank positions that could not be placed, shaded across a plot against the crank angle;
// the whole box tinted when the notch itself passes a limit.
void shade_run(const PlotArea& p, const GearRun& run, bool crank_axis) {
    const BeyondLimit limit = limit_passed(run.figures);
    if (limit != BeyondLimit::NONE) shade_box(p, limit_colour(limit));
    if (!crank_axis) return;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (!placed(run, i))
            shade_span(p, 2.0 * i - 1, 2.0 * i + 1, limit_colour(BeyondLimit::FAILED));
}

// The notch's limit, named in the box's corner.
void note_limit(const PlotArea& p, const GearRun& run) {
    const BeyondLimit limit = limit_passed(run.figures);
    if (limit != BeyondLimit::NONE) note_in_box(p, limit_name(limit), COLOUR_CAUTION);
}

// Where the crank stands: a dashed line on the plots against the crank angle.
void crank_line(const PlotArea& p, const WorkbenchWindow& win) {
    plot_vertical(p, 2.0 * win.bench.crank_position, COLOUR_NOTCH);
}

void take_crank_from(WorkbenchWindow& win, const PlotArea& p) {
    if (!p.clicked) return;
    win.playing = false;
    win.bench.crank_position =
        std::clamp(static_cast<int>(p.mouse_x / 2 + 0.5), 0, POSITION_COUNT - 1);
}

// A dot where the crank stands on a plot of the valve against something else.
void crank_dot(const PlotArea& p, const Series& s, int position) {
    const auto i = static_cast<size_t>(position);
    if (i >= s.x.size() || !std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) return;
    p.draw->AddCircleFilled(plot_point(p, s.x[i], s.y[i]), 4, COLOUR_NOTCH);
}

const char* unit_of(const WorkbenchWindow& win) {
    return length_unit_label(win.bench.units);
}

const GearRun* stored_run(const WorkbenchWindow& win) {
    const RecalculationResult& r = *win.shown;
    return win.bench.compare && r.stored_notch ? r.stored_notch.get() : nullptr;
}

} // namespace

void draw_port_opening(WorkbenchWindow& win, float height) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const DimensionSet& d = win.shown->live;
    const GearRun* stored = stored_run(win);
    Series lines[4]; // head steam, crank steam, head exhaust, crank exhaust
    for (int k = 0; k < 4; ++k)
        lines[k] = port_opening(run, d, k % 2 == 0, k >= 2);
    std::vector<double> top = {d.port_width};
    PlotAxis y = axis_over({&lines[0].y, &lines[1].y, &lines[2].y, &lines[3].y, &top}, true);
    y.low = 0; // an opening is never below nothing
    char title[96];
    std::snprintf(title, sizeof title, "Port opening (%s) by crank (deg)", unit_of(win));
    PlotArea p = begin_plot("##ports", height, PlotAxis{0, 360, 60, 0}, y, title,
                            {{"head", COLOUR_HEAD},
                             {"crank", COLOUR_CRANK},
                             {"head exhaust", COLOUR_HEAD_2},
                             {"crank exhaust", COLOUR_CRANK_2}});
    take_crank_from(win, p);
    shade_run(p, run, true);
    plot_horizontal(p, d.port_width, COLOUR_AXIS);
    const ImU32 colours[4] = {COLOUR_HEAD, COLOUR_CRANK, COLOUR_HEAD_2, COLOUR_CRANK_2};
    if (stored)
        for (int k = 0; k < 4; ++k)
            curve(p, port_opening(*stored, win.bench.stored, k % 2 == 0, k >= 2), faint(colours[k]),
                  k >= 2 ? 1.5f : 2.0f);
    // the exhaust side beneath, thinner and lighter: it opens while the steam side is shut
    for (int k : {2, 3, 0, 1})
        curve(p, lines[k], colours[k], k >= 2 ? 1.5f : 2.0f);
    crank_line(p, win);
    note_limit(p, run);
    end_plot(p);
}

void draw_valve_travel(WorkbenchWindow& win, float height) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const DimensionSet& d = win.shown->live;
    const GearRun* stored = stored_run(win);
    Series travel = valve_travel(run);
    // the laps either way, and the ports' full opening beyond them
    const double full = d.steam_lap + std::max(d.port_width, 0.0);
    std::vector<double> marks = {d.steam_lap, -d.steam_lap, full, -full};
    PlotAxis y = axis_over({&travel.y, &marks}, true);
    char title[96];
    std::snprintf(title, sizeof title, "Valve travel (%s) by crank (deg)", unit_of(win));
    PlotArea p =
        begin_plot("##travel", height, PlotAxis{0, 360, 60, 0}, y, title,
                   {{"valve", COLOUR_VALVE}, {"laps", COLOUR_AXIS}, {"port open", COLOUR_PORT}});
    take_crank_from(win, p);
    shade_run(p, run, true);
    plot_horizontal(p, 0, COLOUR_GRID);
    for (double lap : {d.steam_lap, -d.steam_lap, d.exhaust_lap, -d.exhaust_lap})
        plot_horizontal(p, lap, COLOUR_AXIS);
    for (double open : {full, -full})
        plot_horizontal(p, open, COLOUR_PORT);
    if (stored) curve(p, valve_travel(*stored), faint(COLOUR_VALVE), 2.0f);
    curve(p, travel, COLOUR_VALVE, 2.0f);
    crank_line(p, win);
    note_limit(p, run);
    end_plot(p);
}

void draw_oval(WorkbenchWindow& win, float height) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const DimensionSet& d = win.shown->live;
    const GearRun* stored = stored_run(win);
    Series oval = valve_oval(run);
    std::vector<double> laps = {d.steam_lap, -d.steam_lap};
    PlotAxis x = axis_over({&oval.x}, false);
    PlotAxis y = axis_over({&oval.y, &laps}, true);
    char title[96];
    std::snprintf(title, sizeof title, "Valve against piston (%s)", unit_of(win));
    PlotArea p = begin_plot("##oval", height, x, y, title,
                            {{"valve", COLOUR_VALVE}, {"steam and exhaust laps", COLOUR_AXIS}});
    shade_run(p, run, false);
    for (double lap : {d.steam_lap, -d.steam_lap, d.exhaust_lap, -d.exhaust_lap})
        plot_horizontal(p, lap, COLOUR_AXIS);
    if (stored) curve(p, valve_oval(*stored), faint(COLOUR_VALVE), 2.0f);
    curve(p, oval, COLOUR_VALVE, 2.0f);
    crank_dot(p, oval, win.bench.crank_position);
    note_limit(p, run);
    end_plot(p);
}

namespace {

// The crank's direction at position i, radians counter-clockwise from the line of stroke.
double crank_heading(const GearRun& run, int i) {
    const int j = i % POSITION_COUNT;
    return std::atan2(run.point_y[j][CRANK_PIN] - run.point_y[j][AXLE_CENTRE],
                      run.point_x[j][CRANK_PIN] - run.point_x[j][AXLE_CENTRE]);
}

// The polar diagram's points of one cylinder end: the valve's displacement from mid travel
// towards that end's steam port, laid off along the crank while it is towards that port. Each
// end traces its own valve circle; where it crosses the lap circle the port opens or closes.
std::vector<ImVec2> polar_points(const GearRun& run, ImVec2 centre, double scale, bool head_end,
                                 double admission_sign) {
    std::vector<ImVec2> points;
    const double side = head_end ? admission_sign : -admission_sign;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        const double towards = side * run.valve[i];
        const double a = crank_heading(run, i);
        if (!placed(run, i) || !std::isfinite(towards) || !std::isfinite(a) || towards < 0) {
            points.push_back(ImVec2(NAN, NAN)); // breaks the line
            continue;
        }
        points.push_back(ImVec2(static_cast<float>(centre.x + towards * std::cos(a) * scale),
                                static_cast<float>(centre.y - towards * std::sin(a) * scale)));
    }
    return points;
}

void polyline_breaking(ImDrawList* draw, const std::vector<ImVec2>& points, ImU32 colour,
                       float thickness) {
    std::vector<ImVec2> run;
    for (size_t k = 0; k <= points.size(); ++k) {
        if (k < points.size() && std::isfinite(points[k].x)) {
            run.push_back(points[k]);
            continue;
        }
        if (run.size() > 1)
            draw->AddPolyline(run.data(), static_cast<int>(run.size()), colour, 0, thickness);
        run.clear();
    }
}

} // namespace

void draw_zeuner(WorkbenchWindow& win, float height) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const DimensionSet& d = win.shown->live;
    const GearRun* stored = stored_run(win);
    double reach = std::max({d.steam_lap + std::max(d.port_width, 0.0), d.exhaust_lap, 1e-9});
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (placed(run, i) && std::isfinite(run.valve[i]))
            reach = std::max(reach, std::fabs(run.valve[i]));
    const PlotAxis rings = nice_axis(-reach, reach);
    PlotArea p = begin_frame(
        "##polar", height, rings, rings, "Polar valve diagram",
        {{"head end", COLOUR_HEAD}, {"crank end", COLOUR_CRANK}, {"lap, lap + port", COLOUR_AXIS}});
    // one scale for both axes, about the middle of the box
    const ImVec2 centre((p.lo.x + p.hi.x) / 2, (p.lo.y + p.hi.y) / 2);
    const double scale =
        std::min(p.hi.x - p.lo.x, p.hi.y - p.lo.y) / 2 / std::max(-rings.low, rings.high);
    shade_run(p, run, false);
    // rings of round displacements, the outermost labelled with its value
    const PlotAxis ring_axis = nice_axis(0, reach);
    const std::vector<double> ring_values = axis_ticks(ring_axis);
    for (double ring : ring_values)
        if (ring > 0)
            p.draw->AddCircle(centre, static_cast<float>(ring * scale), COLOUR_GRID, 64, 1.0f);
    if (!ring_values.empty() && ring_values.back() > 0) {
        char text[48];
        std::snprintf(text, sizeof text, "rings every %g", ring_axis.step);
        p.draw->AddText(ImVec2(p.lo.x + 4, p.hi.y - ImGui::GetFontSize() - 2), COLOUR_TEXT_DIM,
                        text);
    }
    const float lap = static_cast<float>(d.steam_lap * scale);
    const float port = static_cast<float>((d.steam_lap + std::max(d.port_width, 0.0)) * scale);
    p.draw->AddCircle(centre, lap, COLOUR_AXIS, 64, 1.0f);
    p.draw->AddCircle(centre, port, COLOUR_AXIS, 64, 1.0f);
    if (d.exhaust_lap > 0)
        p.draw->AddCircle(centre, static_cast<float>(d.exhaust_lap * scale), COLOUR_GRID, 48, 1.0f);
    for (bool head : {true, false}) {
        const ImU32 colour = head ? COLOUR_HEAD : COLOUR_CRANK;
        if (stored)
            polyline_breaking(
                p.draw, polar_points(*stored, centre, scale, head, win.bench.stored.admission_sign),
                faint(colour), 2.0f);
        polyline_breaking(p.draw, polar_points(run, centre, scale, head, d.admission_sign), colour,
                          2.0f);
    }
    // the crank as it stands, to the valve's point on it
    const int i = win.bench.crank_position;
    const double a = crank_heading(run, i);
    if (std::isfinite(a)) {
        const ImVec2 tip(static_cast<float>(centre.x + std::cos(a) * reach * scale),
                         static_cast<float>(centre.y - std::sin(a) * reach * scale));
        p.draw->AddLine(centre, tip, COLOUR_NOTCH, 1.0f);
    }
    note_limit(p, run);
    end_plot(p);
}
