// core/mid_gear.h: sets out the gear in mid gear for the engine in hand.
#pragma once

#include "core/state.h"

// Sets out mid gear for current_record and returns mid_gear_angle (radians).
// Writes: point_x/y[position_index][RADIUS_ROD_JOINT, LIFTING_ARM_END], radius_rod_mid_angle,
// eccentric_rod_length, lifting_arm_side, mid_gear_angle(_deg), link_foot_angle,
// return_crank_length, run_report.mid_gear
double compute_mid_gear(MechanismState& s);
