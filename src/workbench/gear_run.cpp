// workbench/gear_run.cpp: runs the calculation for the workbench and copies out its figures.
// Needs the whole calculation of core/; the only file of the workbench that reaches it.
#include "workbench/gear_run.h"

#include <cstring>

#include "core/calculation.h"
#include "core/summary_lines.h"

namespace {
std::mutex program_tables;

// A fresh program state, so that a construction that fails keeps nothing of an earlier run.
// Reads: the tables the run wrote. Caller holds the lock.
SettingFigures calculate(const DimensionSet& dimensions, double angle_deg) {
    reset_program_state();
    current_record.dimensions = dimensions;
    calculate_and_centre(angle_deg);
    SettingFigures f{};
    f.summary = compute_valve_summary();
    f.angle_deg = angle_deg;
    f.crank_direction = crank_direction;
    std::memcpy(f.events, valve_events, sizeof f.events);
    f.die_deflection = die_deflection;
    f.link_angle_min_deg = summary_degrees(link_angle_min);
    f.link_angle_max_deg = summary_degrees(link_angle_max);
    f.mid_gear_failure = run_report.mid_gear;
    f.failed_positions = failed_position_count();
    return f;
}
} // namespace

std::unique_lock<std::mutex> lock_program_tables() { return std::unique_lock<std::mutex>(program_tables); }

SettingFigures run_setting(const DimensionSet& dimensions, double angle_deg) {
    auto lock = lock_program_tables();
    return calculate(dimensions, angle_deg);
}

void run_gear(const DimensionSet& dimensions, double angle_deg, GearRun& out) {
    auto lock = lock_program_tables();
    out.figures = calculate(dimensions, angle_deg);
    for (int i = 0; i < POSITION_COUNT; ++i) {
        std::memcpy(out.point_x[i], point_x[i], sizeof out.point_x[i]);
        std::memcpy(out.point_y[i], point_y[i], sizeof out.point_y[i]);
        out.position_failure[i] = run_report.position[i];
    }
    std::memcpy(out.valve, valve_travel, sizeof out.valve);
    std::memcpy(out.piston, piston_travel, sizeof out.piston);
    out.mid_gear_angle_deg = mid_gear_angle_deg;
    out.eccentric_rod_length = eccentric_rod_length;
    out.return_crank_length = return_crank_length;
    out.link_foot_angle_deg = summary_degrees(link_foot_angle);
}
