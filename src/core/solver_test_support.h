// core/solver_test_support.h: the steps of the plain valve iteration, one at a time, for tests.
// Needs the crank side of row position_index placed (solve_crank_position places it).
#pragma once

#include "core/state.h"

// NOTE: the calculation never calls these by themselves: solve_crank_position runs them as its
// valve iteration, and the side-by-side solver does the same work in lanes. Each works on row
// position_index and notes its failures in the run report there.

// The lever for the valve at valve_x: its foot where the anchor link from the drop-link foot
// meets it, and the radius-rod joint on its line.
// Writes: LEVER_FOOT (kept where the circles miss), RADIUS_ROD_JOINT, VALVE_SPINDLE_JOINT's y
void place_combination_lever(MechanismState& s, double valve_x);

// The die block (and the suspension point where the rod hangs from a link) for the joint in
// hand, and how much longer the joint-to-die distance is than the radius rod.
// Writes: SUSPENSION_POINT and DIE_BLOCK, each kept where its meeting misses
double radius_rod_error(MechanismState& s);

// The valve iteration of the row from its start, to its stopping rule or its bound.
// Writes: the points of the two above, VALVE_SPINDLE_JOINT's x, run_report.valve_passes
void solve_valve_spindle(MechanismState& s);
