// workbench/window/indicator_panel.cpp: the Indicator panel: both cylinder ends' ideal cards at
// the chosen notch, and each end's mean effective pressure against its cut-off over the sweep.
// Needs the worker's indicator figures and the plot area.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbench/indicator_run.h"
#include "workbench/window/plot_area.h"
#include "workbench/window/workbench_window.h"

namespace {
// NOTE: the piston axis reaches back over a clearance volume of ordinary size, so that the rise
// at admission, at the stroke's very end, stands clear of the box
constexpr PlotAxis PISTON_AXIS = {-10, 110, 10, 0};
constexpr PlotAxis CUT_OFF_AXIS = {0, 100, 20, 0};

// A pressure axis from nothing (or below, for a vacuum) to a little over the highest value.
PlotAxis pressure_axis(std::initializer_list<const std::vector<double>*> values) {
    double low = 0, high = 0;
    for (const std::vector<double>* list : values)
        for (double v : *list)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    return nice_axis(low, high * 1.05);
}

// A card in the panel's units: piston in % of stroke from the end's dead centre, clearance left
// out, and gauge pressure.
void card_points(const CardTrace& card, double clearance, const IndicatorSetup& s,
                 std::vector<double>& x, std::vector<double>& y) {
    for (size_t k = 0; k < card.pressure.size(); ++k) {
        x.push_back((card.stroke_fraction[k] - clearance) * 100);
        y.push_back((card.pressure[k] - s.atmosphere) / s.unit->pascals);
    }
}

// The setting the shown cards are of, which a drag of the notch may have left behind.
double notch_angle(const WorkbenchWindow& win) {
    const RecalculationResult& r = *win.shown;
    return r.notch ? r.notch->figures.angle_deg : win.bench.notch_deg;
}

void cards_plot(const WorkbenchWindow& win, const IndicatorFigures& f, float height) {
    const IndicatorSetup& s = f.setup;
    std::vector<double> x[2], y[2];
    for (int end : {HEAD_END, CRANK_END})
        card_points(f.cards[end], s.cylinder.clearance[end], s, x[end], y[end]);
    const double chest = (s.steam.chest - s.atmosphere) / s.unit->pascals;
    const double back = (s.steam.back - s.atmosphere) / s.unit->pascals;
    std::vector<double> reference = {chest, back};
    PlotAxis pressure = pressure_axis({&y[0], &y[1], &reference});
    char title[160];
    std::snprintf(title, sizeof title, "Ideal cards at %.1f deg: %s gauge, piston in %% of stroke",
                  notch_angle(win), s.unit->name);
    char head[64], crank[64];
    std::snprintf(head, sizeof head, "head end, MEP %.1f",
                  f.mean_effective_pressure[HEAD_END] / s.unit->pascals);
    std::snprintf(crank, sizeof crank, "crank end, MEP %.1f",
                  f.mean_effective_pressure[CRANK_END] / s.unit->pascals);
    PlotArea p = begin_plot("##cards", height, PISTON_AXIS, pressure, title,
                            {{head, COLOUR_HEAD}, {crank, COLOUR_CRANK}});
    plot_horizontal(p, chest, COLOUR_AXIS);
    plot_horizontal(p, back, COLOUR_AXIS);
    plot_vertical(p, 0, COLOUR_GRID);
    plot_vertical(p, 100, COLOUR_GRID);
    // the head end wider beneath, so that equal cards still show both
    plot_curve(p, x[0].data(), y[0].data(), static_cast<int>(x[0].size()), COLOUR_HEAD, 3.5f);
    plot_curve(p, x[1].data(), y[1].data(), static_cast<int>(x[1].size()), COLOUR_CRANK, 1.8f);
    end_plot(p);
}

// One end's curve in one gear: the settings of that crank direction, in the sweep's order.
void gear_curve(const PlotArea& p, const IndicatorFigures& f, int end, int direction, ImU32 colour,
                float thickness) {
    std::vector<double> x, y;
    for (size_t k = 0; k < f.crank_direction.size(); ++k) {
        if (f.crank_direction[k] != direction) continue;
        x.push_back(f.cut_off[end][k]);
        y.push_back(f.sweep_mep[end][k] / f.setup.unit->pascals);
    }
    plot_curve(p, x.data(), y.data(), static_cast<int>(x.size()), colour, thickness);
}

void mep_plot(const WorkbenchWindow& win, const IndicatorFigures& f, float height) {
    const double units = f.setup.unit->pascals;
    std::vector<double> mep[2];
    for (int end : {HEAD_END, CRANK_END})
        for (double m : f.sweep_mep[end])
            mep[end].push_back(m / units);
    PlotAxis pressure = pressure_axis({&mep[0], &mep[1]});
    char title[128];
    std::snprintf(title, sizeof title, "MEP (%s) against cut-off (%% of stroke), over the sweep",
                  f.setup.unit->name);
    PlotArea p = begin_plot("##mep", height, CUT_OFF_AXIS, pressure, title,
                            {{"head, forward", COLOUR_HEAD},
                             {"crank, forward", COLOUR_CRANK},
                             {"head, back", COLOUR_HEAD_2},
                             {"crank, back", COLOUR_CRANK_2}});
    gear_curve(p, f, HEAD_END, -1, COLOUR_HEAD_2, 3.5f);
    gear_curve(p, f, CRANK_END, -1, COLOUR_CRANK_2, 1.8f);
    gear_curve(p, f, HEAD_END, 1, COLOUR_HEAD, 3.5f);
    gear_curve(p, f, CRANK_END, 1, COLOUR_CRANK, 1.8f);
    // the notch on each end's curve
    const RecalculationResult& r = *win.shown;
    if (r.notch && !r.notch->figures.failed)
        for (int end : {HEAD_END, CRANK_END}) {
            double c = r.notch->figures.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF];
            ImVec2 at = plot_point(p, c, f.mean_effective_pressure[end] / units);
            p.draw->AddCircle(at, 5, end == HEAD_END ? COLOUR_HEAD : COLOUR_CRANK, 0, 2);
        }
    end_plot(p);
}
} // namespace

void draw_indicator_panel(WorkbenchWindow& win, float height) {
    IndicatorSetup setup;
    std::string error = workbench_indicator_setup(win.bench, setup);
    const IndicatorFigures* f = win.shown ? win.shown->indicator.get() : nullptr;
    ImGui::PushTextWrapPos(0);
    if (!error.empty()) {
        ImGui::TextWrapped("No cards: %s. The engine sheet's cylinder and steam sections give "
                           "them.",
                           error.c_str());
    } else if (!f) {
        ImGui::TextDisabled("Calculating...");
    } else {
        const float top = ImGui::GetCursorPosY();
        if (f->traced)
            ImGui::Text("Work of the head end over the crank end's: %+.2f %% (ideal cards)",
                        f->imbalance_pct);
        else
            ImGui::TextColored(ImColor(COLOUR_FAILED),
                               "No card at this notch: the gear fails or a port never opens");
        const float avail = height - (ImGui::GetCursorPosY() - top);
        cards_plot(win, *f, avail * 0.55f);
        mep_plot(win, *f, avail * 0.45f - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::PopTextWrapPos();
}
