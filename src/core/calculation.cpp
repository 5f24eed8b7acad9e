// core/calculation.cpp: one whole calculation run over the 180 crank positions.
// Needs the solver and the mid-gear construction.
#include "core/calculation.h"

#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"

void run_crank_positions(int16_t direction) {
    link_angle_min = 0;
    link_angle_max = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        run_report.position[i] = 0;
        run_report.valve_passes[i] = 0;
    }
    for (position_index = 0; position_index < POSITION_COUNT; ++position_index)
        solve_crank_position(direction);
}

int16_t direction_for_angle(double angle_radians) { return angle_radians >= 0 ? 1 : -1; }

void find_valve_centre() { valve_centre = (valve_travel[0] + valve_travel[90]) * 0.5; }

void calculate_at_angle(double lifting_arm_deg) {
    position_index = 0;
    mid_gear_angle = compute_mid_gear();
    lifting_arm_angle_deg = lifting_arm_deg;
    lifting_arm_angle = radians_by_factor(lifting_arm_angle_deg);
    crank_direction = direction_for_angle(lifting_arm_angle);
    solve_crank_position(crank_direction); // position 0, for the die deflection
    run_crank_positions(crank_direction);
    find_valve_centre();
}

void centre_valve_travel(bool close_tables) {
    for (int i = 0; i < POSITION_COUNT; ++i) valve_travel[i] -= valve_centre;
    if (!close_tables) return;
    piston_travel[POSITION_COUNT] = piston_travel[0];
    valve_travel[POSITION_COUNT] = valve_travel[0];
}

void calculate_and_centre(double lifting_arm_deg) {
    calculate_at_angle(lifting_arm_deg);
    centre_valve_travel(true);
}

int failed_position_count() {
    int count = 0;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (run_report.position[i] != 0) ++count;
    return count;
}
