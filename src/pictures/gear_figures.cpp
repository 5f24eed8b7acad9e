// pictures/gear_figures.cpp: runs the calculation for the print pictures and copies its tables.
// Needs the whole calculation of core/; nothing else in pictures/ touches it.
#include "pictures/gear_figures.h"

#include <cmath>

#include "core/calculation.h"
#include "core/run_report.h"

void calculate_gear(const EngineRecord& engine_in, double lifting_arm_deg, GearRun& run) {
    // a fresh state and a fresh copy of the engine, so that the figures are those of this
    // angle alone and not of what a failed construction kept from an earlier one
    // NOTE: copied first: the engine may be current_record itself, which the reset clears
    const EngineRecord engine = engine_in;
    reset_program_state();
    current_record = engine;
    calculate_and_centre(lifting_arm_deg);
    run.summary = compute_valve_summary();
    run.engine = engine;
    run.lifting_arm_deg = lifting_arm_deg;
    run.mid_gear_deg = mid_gear_angle * 180.0 / 3.141592653589793;
    run.crank_direction = crank_direction;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        run.valve[i] = valve_travel[i];
        run.piston[i] = piston_travel[i];
    }
    for (int i = 0; i < POSITION_COUNT; ++i) {
        for (int k = 0; k < POINT_COUNT; ++k)
            run.points[i][k] = {point_x[i][k], point_y[i][k]};
        run.failures[i] = run_report.position[i];
    }
    for (int k = 0; k < EVENT_COUNT; ++k)
        run.events[k] = valve_events[k];
    run.mid_gear_failed = run_report.mid_gear != 0;
    run.failure_lines = describe_run_failures();
}

bool gear_run_failed(const GearRun& run) {
    if (run.mid_gear_failed) return true;
    for (uint8_t f : run.failures)
        if (f != 0) return true;
    return false;
}

double mean_cut_off(const GearRun& run) {
    return (run.events[HEAD_CUT_OFF] + run.events[CRANK_CUT_OFF]) / 2;
}
