// core/notch.cpp: every figure of one engine at one lifting-arm setting.
// Needs the whole calculation; the one place that gathers a run's figures from the tables.
#include "core/notch.h"

#include <memory>

#include "core/calculation.h"
#include "core/summary_lines.h"

NotchFigures notch_figures_of_run(MechanismState& s, double angle_deg, const CheckLimits& limits) {
    const DimensionSet& d = s.current_record.dimensions;
    NotchFigures n{};
    n.summary = compute_valve_summary(s);
    n.angle_deg = angle_deg;
    n.crank_direction = s.crank_direction;
    n.die_deflection = s.die_deflection;
    for (int k = 0; k < EVENT_COUNT; ++k)
        n.events[k] = s.valve_events[k];
    n.link_angle_min_deg = summary_degrees(s.link_angle_min);
    n.link_angle_max_deg = summary_degrees(s.link_angle_max);
    n.failed = failed_position_count(s) > 0 || s.run_report.mid_gear != 0;
    n.gear = compute_gear_figures(d, run_view(s), n.summary);
    check_dimensions(d, n.checks);
    check_setting(d, n.summary, n.gear, n.link_angle_min_deg, n.link_angle_max_deg, limits,
                  n.checks);
    return n;
}

NotchFigures calculate_notch(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                             const CheckLimits& limits, const CrankSideTables* tables) {
    // A construction that fails keeps what the state held before: a fresh state for every
    // notch makes it exactly what calc gives for that angle alone.
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    calculate_and_centre(s, angle_deg, tables);
    return notch_figures_of_run(s, angle_deg, limits);
}

double mean_cut_off(const NotchFigures& notch) {
    return (notch.events[HEAD_CUT_OFF] + notch.events[CRANK_CUT_OFF]) / 2;
}
