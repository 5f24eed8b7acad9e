// workbench/window/curve_panels.cpp: cut-off, release and lead of both cylinder ends against the
// lifting-arm setting, the settings past a limit of the gear shaded.
// Needs the shown answer of the worker and the plot area.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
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

// The settings past a limit of the gear, shaded across the plot beneath the curves, and with
// named, what they pass named in the box's corner (the gravest, where there are several).
void shade_limits(const PlotArea& p, const std::vector<NotchFigures>& rows, bool named) {
    BeyondLimit gravest = BeyondLimit::NONE;
    for (const LimitSpan& span : limit_spans(rows)) {
        shade_span(p, span.from_deg, span.to_deg, limit_colour(span.limit));
        if (gravest == BeyondLimit::NONE || span.limit < gravest) gravest = span.limit;
    }
    if (named && gravest != BeyondLimit::NONE)
        // at the foot, where the cut-off curves run high at the ends of the sweep
        note_in_box(p, (std::string("shaded: ") + limit_name(gravest)).c_str(), COLOUR_CAUTION,
                    true);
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
    const char* title = "Cut-off and release (% of stroke) by lifting arm (deg)";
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
    shade_limits(p, r.live_sweep, true);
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
    shade_limits(p, r.live_sweep, false); // named once, above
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

} // namespace

void draw_sweep_plots(WorkbenchWindow& win, float height) {
    if (!win.shown) {
        ImGui::TextDisabled("Calculating...");
        return;
    }
    events_plot(win, *win.shown, height * 0.62f);
    lead_plot(win, *win.shown, height * 0.38f);
}
