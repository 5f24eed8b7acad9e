// program/lifting_arm.h: where the lifting arm stands for the calculation of an engine, and its
// adjustment from the main menu.
#pragma once

#include "core/state.h"

// Constructs mid gear, takes the lifting-arm angle relative to mid gear, chooses the sense of
// crank rotation, solves position 0 and shows the die deflection. Expects position_index 0.
// Writes: the mid-gear values, lifting_arm_angle(_deg), crank_direction, row 0 of the points,
// die_deflection
void set_lifting_arm(MechanismState& s);
// A new lifting-arm angle, its die deflection, a fresh run and results.txt.
// Writes: lifting_arm_angle(_deg), position_index, the run's tables (centred)
void adjust_lifting_arm(MechanismState& s);
