// core/run_tables.cpp: runs the calculation for the print pictures and copies its tables.
// Needs the whole calculation; the pictures take its figures from these tables only.
#include "core/run_tables.h"

#include <cmath>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/run_report.h"

void calculate_run_tables(const EngineRecord& engine, double lifting_arm_deg, RunTables& run,
                          const CylinderLine& line, const GearCondition& condition) {
    // a fresh state, so that the figures are those of this angle alone and not of what a
    // failed construction kept from an earlier one
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    calculate_in_condition(s, lifting_arm_deg, condition);
    run.summary = compute_valve_summary(s);
    run.engine = engine;
    run.engine.dimensions = s.current_record.dimensions;
    run.line = s.cylinder_line;
    run.lifting_arm_deg = lifting_arm_deg;
    run.mid_gear_deg = degrees_by_pi(s.mid_gear_angle);
    run.crank_direction = s.crank_direction;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        run.valve[i] = s.valve_travel[i];
        run.piston[i] = s.piston_travel[i];
    }
    for (int i = 0; i < POSITION_COUNT; ++i) {
        for (int k = 0; k < POINT_COUNT; ++k)
            run.points[i][k] = {s.point_x[i][k], s.point_y[i][k]};
        run.failures[i] = s.run_report.position[i];
    }
    for (int k = 0; k < EVENT_COUNT; ++k)
        run.events[k] = s.valve_events[k];
    run.mid_gear_failed = s.run_report.mid_gear != 0;
    run.failure_lines = describe_run_failures(s);
}

bool gear_run_failed(const RunTables& run) {
    if (run.mid_gear_failed) return true;
    for (uint8_t f : run.failures)
        if (f != 0) return true;
    return false;
}

double mean_cut_off(const RunTables& run) {
    return (run.events[HEAD_CUT_OFF] + run.events[CRANK_CUT_OFF]) / 2;
}
