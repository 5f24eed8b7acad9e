// workbench/gear_run.cpp: runs the calculation for the workbench and copies out its figures.
// Needs the whole calculation of core/; the only file of the workbench that reaches it.
#include "workbench/gear_run.h"

#include <cstring>
#include <memory>

#include "core/calculation.h"
#include "core/summary_lines.h"

namespace {
// A fresh state for every run, so that a construction that fails keeps nothing of an earlier
// one, and runs on different threads share nothing.
SettingFigures calculate(MechanismState& s, const DimensionSet& dimensions, double angle_deg) {
    s.current_record.dimensions = dimensions;
    calculate_and_centre(s, angle_deg);
    SettingFigures f{};
    f.summary = compute_valve_summary(s);
    f.angle_deg = angle_deg;
    f.crank_direction = s.crank_direction;
    std::memcpy(f.events, s.valve_events, sizeof f.events);
    f.die_deflection = s.die_deflection;
    f.link_angle_min_deg = summary_degrees(s.link_angle_min);
    f.link_angle_max_deg = summary_degrees(s.link_angle_max);
    f.mid_gear_failure = s.run_report.mid_gear;
    f.failed_positions = failed_position_count(s);
    return f;
}
} // namespace

SettingFigures run_setting(const DimensionSet& dimensions, double angle_deg) {
    auto state = std::make_unique<MechanismState>();
    return calculate(*state, dimensions, angle_deg);
}

void run_gear(const DimensionSet& dimensions, double angle_deg, GearRun& out) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    out.figures = calculate(s, dimensions, angle_deg);
    for (int i = 0; i < POSITION_COUNT; ++i) {
        std::memcpy(out.point_x[i], s.point_x[i], sizeof out.point_x[i]);
        std::memcpy(out.point_y[i], s.point_y[i], sizeof out.point_y[i]);
        out.position_failure[i] = s.run_report.position[i];
    }
    std::memcpy(out.valve, s.valve_travel, sizeof out.valve);
    std::memcpy(out.piston, s.piston_travel, sizeof out.piston);
    out.mid_gear_angle_deg = s.mid_gear_angle_deg;
    out.eccentric_rod_length = s.eccentric_rod_length;
    out.return_crank_length = s.return_crank_length;
    out.link_foot_angle_deg = summary_degrees(s.link_foot_angle);
}
