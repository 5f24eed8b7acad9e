// workbench/indicator_run.cpp: the ideal cards of the engine in hand at the notch and over the
// sweep. Needs the cards of core/indicator.cpp and the sheet's sections read in the core.
#include "workbench/indicator_run.h"

#include <cmath>
#include <limits>

#include "core/cylinder_line.h"

namespace {
// Turns the engine in hand into the inputs of its ideal cards, and a finished recalculation into
// the indicator panel's figures. The core's reader judges the sheet's sections, and its message,
// empty on success, decides whether there is a setup at all. With a setup, indicate_recalculation
// works from its arguments alone and never looks at the workbench, tracing the cards from the
// notch's travel tables and taking the pressures from each setting's events. Failed settings stay
// in the results as NaN.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

bool same_steam(const SteamConditions& a, const SteamConditions& b) {
    return a.chest == b.chest && a.back == b.back && a.expansion_index == b.expansion_index &&
           a.compression_index == b.compression_index;
}

bool same_cylinder(const CylinderSize& a, const CylinderSize& b) {
    return a.bore == b.bore && a.piston_rod == b.piston_rod && a.stroke == b.stroke &&
           a.clearance[0] == b.clearance[0] && a.clearance[1] == b.clearance[1] &&
           a.count == b.count;
}

// A setting's mean effective pressure at one end, NaN where the gear failed.
double setting_mep(const NotchFigures& row, int end, const IndicatorSetup& setup) {
    if (row.failed) return NOT_A_NUMBER;
    return ideal_mean_effective_pressure(end_events(row.events, end), setup.cylinder.clearance[end],
                                         setup.steam);
}
} // namespace

// The workbench's own unit wins over the sheet's, and a section missing from the sheet goes to the
// reader as a default-constructed one. The stroke comes from the dimensions and line in hand, so
// it follows edits not yet stored.
std::string workbench_indicator_setup(const Workbench& w, IndicatorSetup& setup) {
    std::string units = w.units == LengthUnits::INCHES        ? "in"
                        : w.units == LengthUnits::MILLIMETRES ? "mm"
                                                              : w.sheet.units.value_or("");
    const SheetCylinder cylinder = w.sheet.cylinder.value_or(SheetCylinder{});
    const SheetSteam steam = w.sheet.steam.value_or(SheetSteam{});
    return read_indicator_setup(cylinder, steam, units, true_stroke(w.dims, live_line(w)), 0, false,
                                setup);
}

std::optional<IndicatorSetup> workbench_indicator(const Workbench& w) {
    IndicatorSetup setup;
    if (!workbench_indicator_setup(w, setup).empty()) return std::nullopt;
    return setup;
}

bool same_indicator(const std::optional<IndicatorSetup>& a,
                    const std::optional<IndicatorSetup>& b) {
    // Two absent setups agree, one absent and one present do not; past this line both can be
    // dereferenced.
    if (!a || !b) return !a && !b;
    return same_steam(a->steam, b->steam) && same_cylinder(a->cylinder, b->cylinder) &&
           a->atmosphere == b->atmosphere && a->unit == b->unit;
}

std::shared_ptr<const IndicatorFigures>
indicate_recalculation(const IndicatorSetup& setup, const DimensionSet& dimensions,
                       const GearRun& notch, const std::vector<NotchFigures>& sweep) {
    auto out = std::make_shared<IndicatorFigures>();
    IndicatorFigures& f = *out;
    f.setup = setup;
    f.traced = !notch.figures.failed;
    CardTables tables{&dimensions, notch.valve, notch.piston, true_stroke(dimensions, notch.line)};
    for (int end : {HEAD_END, CRANK_END}) {
        const double clearance = setup.cylinder.clearance[end];
        // Once one end fails, the other is not traced and its card stays as it was made, so cards
        // are meaningful only while traced is true.
        f.traced =
            f.traced && trace_card(tables, end, clearance, setup.steam, nullptr, f.cards[end]);
        f.mean_effective_pressure[end] = setting_mep(notch.figures, end, setup);
    }
    f.imbalance_pct = notch.figures.failed ? NOT_A_NUMBER
                                           : ideal_work_imbalance(notch.figures.events,
                                                                  {setup.steam, setup.cylinder});
    // Every row adds one entry to each list, failed or not, so index k is the same setting
    // throughout: with the second of three rows failed, cut_off holds a figure, NaN, a figure.
    for (const NotchFigures& row : sweep) {
        f.crank_direction.push_back(row.crank_direction);
        for (int end : {HEAD_END, CRANK_END}) {
            f.cut_off[end].push_back(
                row.failed ? NOT_A_NUMBER
                           : row.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF]);
            f.sweep_mep[end].push_back(setting_mep(row, end, setup));
        }
    }
    return out;
}
