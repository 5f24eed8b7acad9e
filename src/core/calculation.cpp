// core/calculation.cpp: one whole calculation run over the 180 crank positions.
// Needs the solver and the mid-gear construction.
#include "core/calculation.h"

#include <cmath>
#include <memory>

#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"
#include "core/valve_events.h"

void run_crank_positions(MechanismState& s, int16_t direction, const CrankSideTable* table) {
    s.link_angle_min = 0;
    s.link_angle_max = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        s.run_report.position[i] = 0;
        s.run_report.valve_passes[i] = 0;
    }
    solve_crank_positions(s, direction, 0, POSITION_COUNT, table);
    s.position_index = POSITION_COUNT;
}

namespace {
// Position 0 solved again, on the row its first solve left, as a run that failed there would
// solve it: the state then is what solving it alone and then the whole run leaves, for the
// other positions read only their own rows. Its crank side, and so its link angle, is the
// same both times (a missed eccentric rod leaves the foot the row held); the run's last link
// angle stays.
void solve_position_zero_again(MechanismState& s, int16_t direction, const CrankSideTable* table) {
    const double last_link_angle = s.link_angle;
    s.run_report.position[0] = 0;
    s.run_report.valve_passes[0] = 0;
    solve_crank_positions(s, direction, 0, 1, table);
    s.link_angle = last_link_angle;
}
} // namespace

int16_t direction_for_angle(double angle_radians) {
    return angle_radians >= 0 ? 1 : -1;
}

void find_valve_centre(MechanismState& s) {
    double first = s.valve_travel[0];
    // NOTE: a sum of two not-a-numbers is the one the compiler happens to put first; the
    // first value's it is, wherever this is inlined
    double sum = std::isnan(first) ? first : first + valve_at_second_dead_centre(s);
    s.valve_centre = sum * 0.5;
}

namespace {
// A fresh state, as every setting's own, holding the engine and its mid-gear values.
std::unique_ptr<MechanismState> mid_gear_state(const EngineRecord& engine,
                                               const CylinderLine& line) {
    auto state = std::make_unique<MechanismState>();
    state->current_record = engine;
    state->cylinder_line = line;
    state->position_index = 0;
    compute_mid_gear(*state);
    return state;
}
} // namespace

void make_crank_side_tables(const EngineRecord& engine, const CylinderLine& line,
                            CrankSideTables& tables, bool forward, bool backward) {
    auto state = mid_gear_state(engine, line);
    tables.forward.direction = 0; // fits no run
    tables.backward.direction = 0;
    if (forward) make_crank_side_table(*state, 1, tables.forward);
    if (backward) make_crank_side_table(*state, -1, tables.backward);
}

void make_crank_side_table_of(const EngineRecord& engine, const CylinderLine& line,
                              int16_t direction, CrankSideTable& table) {
    make_crank_side_table(*mid_gear_state(engine, line), direction, table);
}

void calculate_at_angle(MechanismState& s, double lifting_arm_deg, const CrankSideTables* tables) {
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    run_at_angle(s, lifting_arm_deg, tables);
}

void run_at_angle(MechanismState& s, double lifting_arm_deg, const CrankSideTables* tables) {
    s.position_index = 0;
    s.lifting_arm_angle_deg = lifting_arm_deg;
    s.lifting_arm_angle = radians_by_factor(s.lifting_arm_angle_deg);
    s.crank_direction = direction_for_angle(s.lifting_arm_angle);
    const CrankSideTable* table = nullptr;
    if (tables != nullptr) table = &table_for_direction(*tables, s.crank_direction);
    // NOTE: position 0 is solved first, for the die deflection, and then with the whole run;
    // where it has no failure the second solve gives the first's bits, so one solve of all
    // positions side by side serves, and a failed position 0 is solved once more.
    run_crank_positions(s, s.crank_direction, table);
    if (s.run_report.position[0] != 0) solve_position_zero_again(s, s.crank_direction, table);
    find_valve_centre(s);
}

void centre_valve_travel(MechanismState& s, bool close_tables) {
    for (int i = 0; i < POSITION_COUNT; ++i)
        s.valve_travel[i] -= s.valve_centre;
    if (!close_tables) return;
    s.piston_travel[POSITION_COUNT] = s.piston_travel[0];
    s.valve_travel[POSITION_COUNT] = s.valve_travel[0];
}

void calculate_and_centre(MechanismState& s, double lifting_arm_deg,
                          const CrankSideTables* tables) {
    calculate_at_angle(s, lifting_arm_deg, tables);
    centre_valve_travel(s, true);
}

int failed_position_count(const MechanismState& s) {
    int count = 0;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (s.run_report.position[i] != 0) ++count;
    return count;
}
