// workbench/window/curve_panels.cpp: the right of the window: cut-off, release and lead of both
// cylinder ends against the lifting-arm setting, and the port opening at the chosen notch.
// Needs the shown answer of the worker and the plot area.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "workbench/window/plot_area.h"
#include "workbench/window/workbench_window.h"

namespace {

struct Series {
    std::vector<double> x, y;
};

// NOTE: a setting at which the gear failed has figures of a gear that cannot be built: the
// curves break there, and its mark along the foot says why
bool failed(const NotchFigures& r) {
    return r.failed;
}

Series event_series(const std::vector<NotchFigures>& rows, int event) {
    Series s;
    for (const NotchFigures& r : rows) {
        s.x.push_back(r.angle_deg);
        s.y.push_back(failed(r) ? NAN : r.events[event]);
    }
    return s;
}

Series lead_series(const std::vector<NotchFigures>& rows, bool head) {
    Series s;
    for (const NotchFigures& r : rows) {
        s.x.push_back(r.angle_deg);
        s.y.push_back(failed(r) ? NAN : head ? r.summary.lead_head_end : r.summary.lead_crank_end);
    }
    return s;
}

void curve(const PlotArea& p, const Series& s, ImU32 colour, float thickness) {
    plot_curve(p, s.x.data(), s.y.data(), static_cast<int>(s.x.size()), colour, thickness);
}

// Settings at which the gear failed: a red mark along the foot of the plot.
void mark_failed_settings(const PlotArea& p, const std::vector<NotchFigures>& rows) {
    for (const NotchFigures& r : rows) {
        if (!failed(r)) continue;
        ImVec2 at = plot_point(p, r.angle_deg, p.y.low);
        p.draw->AddRectFilled(ImVec2(at.x - 2, at.y - 6), ImVec2(at.x + 2, at.y), COLOUR_FAILED);
    }
}

// Choosing the notch by clicking or dragging along a plot of the sweep.
void take_notch_from(WorkbenchWindow& win, const PlotArea& p) {
    if (p.clicked) set_notch(win.bench, std::round(p.mouse_x * 10) / 10);
}

PlotAxis setting_axis(const Workbench& w) {
    PlotAxis axis = nice_axis(w.sweep_from_deg, w.sweep_to_deg);
    axis.low = w.sweep_from_deg; // the curves fill the box from end to end
    axis.high = w.sweep_to_deg;
    return axis;
}

void events_plot(WorkbenchWindow& win, const RecalculationResult& r, float height) {
    const bool faint_too = win.bench.compare && !r.stored_sweep.empty();
    const PlotAxis y{0, 100, 20, 0};
    const char* title = "Cut-off and release, % of stroke, against the lifting arm (deg)";
    const bool trial = win.tune_trial.has_value();
    PlotArea p = trial ? begin_plot("##events", height, setting_axis(win.bench), y, title,
                                    {{"head cut-off", COLOUR_HEAD},
                                     {"crank cut-off", COLOUR_CRANK},
                                     {"head release", COLOUR_HEAD_2},
                                     {"crank release", COLOUR_CRANK_2},
                                     {"tune trial, cut-off", COLOUR_TRIAL}})
                       : begin_plot("##events", height, setting_axis(win.bench), y, title,
                                    {{"head cut-off", COLOUR_HEAD},
                                     {"crank cut-off", COLOUR_CRANK},
                                     {"head release", COLOUR_HEAD_2},
                                     {"crank release", COLOUR_CRANK_2}});
    take_notch_from(win, p);
    struct Line {
        int event;
        ImU32 colour;
        float thickness;
    } lines[] = {{HEAD_EXHAUST, COLOUR_HEAD_2, 1.5f},
                 {CRANK_EXHAUST, COLOUR_CRANK_2, 1.5f},
                 {HEAD_CUT_OFF, COLOUR_HEAD, 2.5f},
                 {CRANK_CUT_OFF, COLOUR_CRANK, 2.5f}};
    if (faint_too)
        for (const Line& l : lines)
            curve(p, event_series(r.stored_sweep, l.event), faint(l.colour), l.thickness);
    for (const Line& l : lines)
        curve(p, event_series(r.live_sweep, l.event), l.colour, l.thickness);
    if (trial) // the tune's trial as it goes, both ends' cut-off
        for (int event : {HEAD_CUT_OFF, CRANK_CUT_OFF})
            curve(p, event_series(win.tune_trial->settings, event), COLOUR_TRIAL, 1.5f);
    mark_failed_settings(p, r.live_sweep);
    plot_vertical(p, win.bench.notch_deg, COLOUR_NOTCH);
    end_plot(p);
}

void lead_plot(WorkbenchWindow& win, const RecalculationResult& r, float height) {
    const bool faint_too = win.bench.compare && !r.stored_sweep.empty();
    Series head = lead_series(r.live_sweep, true), crank = lead_series(r.live_sweep, false);
    Series stored_head = lead_series(r.stored_sweep, true),
           stored_crank = lead_series(r.stored_sweep, false);
    std::vector<double> none;
    PlotAxis y = axis_over({&head.y, &crank.y, faint_too ? &stored_head.y : &none,
                            faint_too ? &stored_crank.y : &none},
                           true);
    char title[64];
    std::snprintf(title, sizeof title, "Lead (%s)", length_unit_label(win.bench.units));
    PlotArea p = begin_plot("##lead", height, setting_axis(win.bench), y, title,
                            {{"head end", COLOUR_HEAD}, {"crank end", COLOUR_CRANK}});
    take_notch_from(win, p);
    plot_horizontal(p, 0, COLOUR_AXIS);
    // the head end wider beneath, so that equal leads still show both
    if (faint_too) {
        curve(p, stored_head, faint(COLOUR_HEAD), 4.5f);
        curve(p, stored_crank, faint(COLOUR_CRANK), 2.0f);
    }
    curve(p, head, COLOUR_HEAD, 4.5f);
    curve(p, crank, COLOUR_CRANK, 2.0f);
    plot_vertical(p, win.bench.notch_deg, COLOUR_NOTCH);
    end_plot(p);
}

// The steam port's opening at each end over a revolution: the valve's travel beyond the lap
// towards that end's port, no more than the port is wide. A crank position at which the gear
// could not be placed has no opening: the curve breaks there.
Series port_opening(const GearRun& run, const DimensionSet& d, bool head) {
    Series s;
    const double A = d.admission_sign, S = d.steam_lap, P = d.port_width;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        double v = run.valve[i];
        double open = (head ? A * v : -A * v) - S;
        s.x.push_back(2.0 * i);
        if (open < 0) open = 0;
        if (P > 0 && open > P) open = P; // the port is fully open
        s.y.push_back(run.position_failure[i % POSITION_COUNT] != 0 ? NAN : open);
    }
    return s;
}

} // namespace

void draw_sweep_plots(WorkbenchWindow& win, float height) {
    if (!win.shown) {
        ImGui::TextDisabled("Calculating...");
        return;
    }
    events_plot(win, *win.shown, height * 0.62f);
    lead_plot(win, *win.shown, height * 0.38f);
}

void draw_port_opening(WorkbenchWindow& win, float height) {
    if (!win.shown || !win.shown->notch) return;
    const RecalculationResult& r = *win.shown;
    const DimensionSet& d = r.live;
    Series head = port_opening(*r.notch, d, true), crank = port_opening(*r.notch, d, false);
    const bool faint_too = win.bench.compare && r.stored_notch;
    Series stored_head, stored_crank;
    if (faint_too) {
        stored_head = port_opening(*r.stored_notch, win.bench.stored, true);
        stored_crank = port_opening(*r.stored_notch, win.bench.stored, false);
    }
    std::vector<double> top = {d.port_width};
    PlotAxis y = axis_over({&head.y, &crank.y, &top}, true);
    y.low = 0; // an opening is never below nothing
    char title[128];
    std::snprintf(title, sizeof title, "Port opening (%s) at %.1f deg, by crank angle (deg)",
                  length_unit_label(win.bench.units), r.notch->figures.angle_deg);
    PlotArea p = begin_plot(
        "##ports", height, PlotAxis{0, 360, 60, 0}, y, title,
        {{"head end", COLOUR_HEAD}, {"crank end", COLOUR_CRANK}, {"port width", COLOUR_AXIS}});
    if (p.clicked) {
        win.playing = false;
        win.bench.crank_position =
            std::clamp(static_cast<int>(p.mouse_x / 2 + 0.5), 0, POSITION_COUNT - 1);
    }
    plot_horizontal(p, d.port_width, COLOUR_AXIS);
    if (faint_too) {
        curve(p, stored_head, faint(COLOUR_HEAD), 2.0f);
        curve(p, stored_crank, faint(COLOUR_CRANK), 2.0f);
    }
    curve(p, head, COLOUR_HEAD, 2.0f);
    curve(p, crank, COLOUR_CRANK, 2.0f);
    plot_vertical(p, 2.0 * win.bench.crank_position, COLOUR_NOTCH);
    end_plot(p);
}
