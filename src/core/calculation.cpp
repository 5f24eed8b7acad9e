// core/calculation.cpp: one whole calculation run over the 180 crank positions.
// Needs the solver and the mid-gear construction.
#include "core/calculation.h"

#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"

void run_crank_positions(MechanismState& s, int16_t direction) {
    s.link_angle_min = 0;
    s.link_angle_max = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        s.run_report.position[i] = 0;
        s.run_report.valve_passes[i] = 0;
    }
    for (s.position_index = 0; s.position_index < POSITION_COUNT; ++s.position_index)
        solve_crank_position(s, direction);
}

int16_t direction_for_angle(double angle_radians) { return angle_radians >= 0 ? 1 : -1; }

void find_valve_centre(MechanismState& s) {
    s.valve_centre = (s.valve_travel[0] + s.valve_travel[90]) * 0.5;
}

void calculate_at_angle(MechanismState& s, double lifting_arm_deg) {
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    s.lifting_arm_angle_deg = lifting_arm_deg;
    s.lifting_arm_angle = radians_by_factor(s.lifting_arm_angle_deg);
    s.crank_direction = direction_for_angle(s.lifting_arm_angle);
    solve_crank_position(s, s.crank_direction); // position 0, for the die deflection
    run_crank_positions(s, s.crank_direction);
    find_valve_centre(s);
}

void centre_valve_travel(MechanismState& s, bool close_tables) {
    for (int i = 0; i < POSITION_COUNT; ++i) s.valve_travel[i] -= s.valve_centre;
    if (!close_tables) return;
    s.piston_travel[POSITION_COUNT] = s.piston_travel[0];
    s.valve_travel[POSITION_COUNT] = s.valve_travel[0];
}

void calculate_and_centre(MechanismState& s, double lifting_arm_deg) {
    calculate_at_angle(s, lifting_arm_deg);
    centre_valve_travel(s, true);
}

int failed_position_count(const MechanismState& s) {
    int count = 0;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (s.run_report.position[i] != 0) ++count;
    return count;
}
