// core/solver.h: places every member of the gear for one crank position.
// Needs the mid-gear values of mid_gear.cpp for the engine in hand.
#pragma once

#include <cstdint>

#include "core/angles.h"
#include "core/state.h"

constexpr double VALVE_TOLERANCE = 1e-6; // relative convergence bound of the valve iteration
constexpr double VALVE_RELAXATION = 0.9; // fraction of the radius-rod error applied per pass
// A sound gear shrinks the valve step about tenfold a pass and converges in well under 20
// passes; 1000 still lets a step that shrinks by only 1.4 % a pass reach the tolerance, so a
// position that needs more has a gear that is degenerate there, and is marked as failed.
constexpr int VALVE_MAX_PASSES = 1000;

// Solves position position_index with the crank turned in the sense direction (+1 or -1).
// Writes: point_x/y[position_index], piston_travel and valve_travel[position_index] (raw),
// link_angle(_min/_max), at position 0 die_deflection, run_report at position_index.
// A failed intersection leaves the points it would have written as they were.
void solve_crank_position(MechanismState& s, int16_t direction);

// The steps of the solver, in the order solve_crank_position calls them; each writes points
// of row position_index (and the run report there).
// Writes also: link_angle(_min/_max)
void solve_return_crank_and_link(MechanismState& s, int16_t direction);
void solve_valve_spindle(MechanismState& s);
void place_combination_lever(MechanismState& s, double valve_x);
double radius_rod_error(MechanismState& s);

// The two primitives: return 1 when the point was written, 0 (outputs untouched) otherwise.
int intersect_circles(double x1, double y1, double r1, double x2, double y2, double r2,
                      int16_t side, double& out_x, double& out_y);
int intersect_line_circle(double x1, double y1, double x2, double y2, double xc, double yc,
                          double r, int16_t side, double& out_x, double& out_y);
