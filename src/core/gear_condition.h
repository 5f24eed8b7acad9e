// core/gear_condition.h: the gear as it stands on the engine rather than as drawn: the valve
// set once at one notch, the crank axle risen or fallen on its springs against the frame.
#pragma once

#include <optional>
#include <string>

#include "core/calculation.h"
#include "core/notch.h"
#include "core/pin_clearance.h"
#include "core/state.h"
#include "core/valve_setting.h"

// One record of everything that makes the running gear differ from its drawing; every command
// passes it whole to the calculation. Value-initialised it is the gear as drawn, and every
// figure is the drawn gear's to the last bit.
struct GearCondition {
    std::optional<ValveSetting> valve; // none: the valve centred anew at every notch
    double axle_rise = 0;              // engine units the axle stands above its drawn place
    // the valve's centre (raw, as valve_centre_kept finds it) held where it is: a set valve's
    // while the gear's dimensions change, as when rods are altered to even the leads; with the
    // axle risen, the notch's own, found once for many rises; none: found as the rest of the
    // condition says (at the setting's notch of the gear calculated, as the fitter sets every
    // gear made)
    std::optional<double> kept_valve_centre;
    // the worn pins' radial clearances: they widen the valve's one place into an envelope about
    // it (core/worn_gear.h) and leave the valve's curve itself alone; zeros: a new gear
    PinClearances pins = {};
};

// Whether the condition's valve is the drawn gear's (no setting, the axle where drawn): the
// pins' clearances do not move it.
bool is_as_drawn(const GearCondition& condition);

// The engine's frame as the axle sees it when it stands rise higher: the link pivot, the
// weighshaft and the line of stroke (with the valve spindle, the guides and the lever's
// anchor, which are measured from it) lowered by rise.
void lower_frame(DimensionSet& d, CylinderLine& line, double rise);

// Why the axle cannot stand rise above its drawn place: a figure not finite, or a line of
// stroke then too far from the axle for the crank to reach its dead centres. Empty when it can.
std::string axle_rise_problem(const DimensionSet& d, const CylinderLine& line, double rise);

// The whole calculation of the engine in s (current_record on cylinder_line, as drawn) in the
// condition, centred and closed as calculate_and_centre closes it. With the axle risen the
// parts keep their drawn make (eccentric rod, return crank, the lifting arm's angle against the
// frame) and the valve keeps the centre it has on the drawn gear at the same notch, or at the
// setting's notch when set; the state then holds the risen geometry, so that its points,
// piston and dead centres are those the axle sees. With tables made for the condition
// (make_condition_tables) the crank side is read from them where it holds.
// Writes: as calculate_and_centre; with a rise also current_record.dimensions and
// cylinder_line (link_foot_angle is left as drawn, the return crank as made).
void calculate_in_condition(MechanismState& s, double lifting_arm_deg,
                            const GearCondition& condition,
                            const CrankSideTables* tables = nullptr);

// The raw valve centre the valve keeps at the notch in the condition when the axle rises: the
// kept one, else the setting's, else the drawn gear's own at that notch.
double valve_centre_kept(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                         const GearCondition& condition);

// calculate_notch in the condition on a fresh state (the engine on line).
NotchFigures calculate_notch_in_condition(const EngineRecord& engine, const CylinderLine& line,
                                          double angle_deg, const GearCondition& condition,
                                          const CheckLimits& limits = {},
                                          const CrankSideTables* tables = nullptr);

// make_crank_side_tables for the gear in the condition: only the axle's place changes the
// crank side.
void make_condition_tables(const EngineRecord& engine, const CylinderLine& line,
                           const GearCondition& condition, CrankSideTables& tables,
                           bool forward = true, bool backward = true);
