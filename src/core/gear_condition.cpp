// core/gear_condition.cpp: the gear as it stands on the engine rather than as drawn.
// Needs the whole calculation; the drawn gear's mid gear and valve centre are kept for the rest.
#include "core/gear_condition.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/angles.h"
#include "core/cylinder_line.h"
#include "core/mid_gear.h"
#include "core/solver.h"

bool is_as_drawn(const GearCondition& condition) {
    return !condition.valve && condition.axle_rise == 0;
}

void lower_frame(DimensionSet& d, CylinderLine& line, double rise) {
    d.link_pivot_y -= rise;
    d.weighshaft_y -= rise;
    // the line moves straight down: its distance from the axle, square to it, by the cosine
    line.offset -= rise * std::cos(radians_by_pi(line.inclination_deg));
}

std::string axle_rise_problem(const DimensionSet& d, const CylinderLine& line, double rise) {
    char text[300];
    if (!std::isfinite(rise)) {
        std::snprintf(text, sizeof text, "axle rise %g: it must be a finite length", rise);
        return text;
    }
    DimensionSet lowered = d;
    CylinderLine moved = line;
    lower_frame(lowered, moved, rise);
    double reach = d.connecting_rod_length - d.stroke / 2;
    if (!(std::fabs(moved.offset) < reach)) {
        std::snprintf(text, sizeof text,
                      "axle rise %g: the crank cannot reach the cylinder's dead centres, for the "
                      "line of stroke would stand %g from the axle, and the connecting rod less "
                      "the crank radius reaches %g",
                      rise, std::fabs(moved.offset), reach);
        return text;
    }
    return "";
}

namespace {
// The drawn gear's mid gear set out in s, then the frame lowered under the axle. The return
// crank is keyed to the main crank: where the new line moves the dead centre the crank's
// positions start from, the return crank's angle from position 0 moves with it.
// Returns the drawn link_foot_angle, the return crank as made.
// Writes: the mid-gear values, current_record.dimensions, cylinder_line, link_foot_angle
double set_out_risen(MechanismState& s, double rise) {
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    const double made = s.link_foot_angle;
    DimensionSet& d = s.current_record.dimensions;
    double drawn_first = first_dead_centre_angle(d, s.cylinder_line);
    lower_frame(d, s.cylinder_line, rise);
    s.link_foot_angle += first_dead_centre_angle(d, s.cylinder_line) - drawn_first;
    return made;
}

} // namespace

double valve_centre_kept(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                         const GearCondition& condition) {
    if (condition.kept_valve_centre) return *condition.kept_valve_centre;
    if (condition.valve) return set_valve_centre(engine, line, *condition.valve);
    auto state = std::make_unique<MechanismState>();
    state->current_record = engine;
    state->cylinder_line = line;
    calculate_at_angle(*state, angle_deg);
    return state->valve_centre;
}

void calculate_in_condition(MechanismState& s, double lifting_arm_deg,
                            const GearCondition& condition, const CrankSideTables* tables) {
    const std::optional<double>& kept = condition.kept_valve_centre;
    if (condition.axle_rise == 0) {
        if (condition.valve && kept) {
            calculate_at_angle(s, lifting_arm_deg, tables);
            s.valve_centre = *kept - condition.valve->spindle_error;
            centre_valve_travel(s, true);
        } else if (condition.valve) {
            calculate_as_set(s, lifting_arm_deg, *condition.valve, tables);
        } else {
            calculate_and_centre(s, lifting_arm_deg, tables);
        }
        return;
    }
    // the valve chest is on the frame: its centre, found on the drawn gear, stays there
    double centre =
        valve_centre_kept(s.current_record, s.cylinder_line, lifting_arm_deg, condition);
    double error = condition.valve ? condition.valve->spindle_error : 0;
    double rise = condition.axle_rise;
    // the valve is measured along the spindle from the axle's foot, which the rise moves along
    // an inclined line by the sine
    double moved = rise * std::sin(radians_by_pi(s.cylinder_line.inclination_deg));
    const double made_foot_angle = set_out_risen(s, rise);
    run_at_angle(s, lifting_arm_deg, tables);
    s.valve_centre = centre - moved - error;
    centre_valve_travel(s, true);
    // what is shown of the return crank is the crank as made, keyed as drawn
    s.link_foot_angle = made_foot_angle;
}

NotchFigures calculate_notch_in_condition(const EngineRecord& engine, const CylinderLine& line,
                                          double angle_deg, const GearCondition& condition,
                                          const CheckLimits& limits,
                                          const CrankSideTables* tables) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    calculate_in_condition(s, angle_deg, condition, tables);
    return notch_figures_of_run(s, angle_deg, limits);
}

void make_condition_tables(const EngineRecord& engine, const CylinderLine& line,
                           const GearCondition& condition, CrankSideTables& tables, bool forward,
                           bool backward) {
    if (condition.axle_rise == 0) {
        make_crank_side_tables(engine, line, tables, forward, backward);
        return;
    }
    auto state = std::make_unique<MechanismState>();
    state->current_record = engine;
    state->cylinder_line = line;
    set_out_risen(*state, condition.axle_rise);
    tables.forward.direction = 0; // fits no run
    tables.backward.direction = 0;
    if (forward) make_crank_side_table(*state, 1, tables.forward);
    if (backward) make_crank_side_table(*state, -1, tables.backward);
}
