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

// [SECTION] The crank side

// What the crank side places at one position: crank pin, crosshead, return crank, eccentric
// rod and link. It depends only on the engine's dimensions and line of stroke, its mid-gear
// values and the direction, so one table of them serves every run of the engine in that direction.
struct CrankSide {
    double crank_pin_x, crank_pin_y;
    double crosshead_pin_x, crosshead_pin_y;
    double piston_travel; // along the line of stroke, from mid stroke
    double return_crank_pin_x, return_crank_pin_y;
    double eccentric_rod_foot_x, eccentric_rod_foot_y; // where the row held it when the rod missed
    double link_angle;
    double link_arc_centre_x, link_arc_centre_y;
    double drop_link_foot_x, drop_link_foot_y;
    uint8_t failure; // FAILED_ECCENTRIC_ROD_FOOT when the rod and the link tail do not meet
};

// The crank side of one engine at every position in one direction, and what it was made from.
struct CrankSideTable {
    DimensionSet dimensions; // bit for bit
    CylinderLine line;       // bit for bit
    double link_foot_angle;
    double eccentric_rod_length;
    double radius_rod_mid_angle;
    int16_t direction;
    CrankSide position[POSITION_COUNT];
};

// Makes the table from the engine, its line of stroke and the mid-gear values of s
// (compute_mid_gear has run), only reading s; where the rod misses, the foot and the link follow
// s's rows.
void make_crank_side_table(const MechanismState& s, int16_t direction, CrankSideTable& table);

// [SECTION] Solving positions

// Solves position position_index with the crank turned in the sense direction (+1 or -1),
// plainly: the crank side, then the valve iterated until the radius rod fits. The reference
// that solve_crank_positions is held to, bit for bit.
// Writes: point_x/y[position_index], piston_travel and valve_travel[position_index] (raw),
// link_angle(_min/_max), at position 0 die_deflection, run_report at position_index.
// A failed intersection leaves the points it would have written as they were.
void solve_crank_position(MechanismState& s, int16_t direction);

// Solves positions first to first + count - 1 (within 0 to 180) exactly as solve_crank_position
// would one after another, and leaves position_index alone. The crank side comes from table
// where it was made for this engine, its mid-gear values and direction, and the row holds
// what the table assumed; elsewhere it is calculated. The valve iterations of several
// positions run side by side, each position from its own start.
// Writes: as solve_crank_position for each of the positions.
void solve_crank_positions(MechanismState& s, int16_t direction, int first, int count,
                           const CrankSideTable* table);

// The two primitives: return 1 when the point was written, 0 (outputs untouched) otherwise.
int intersect_circles(double x1, double y1, double r1, double x2, double y2, double r2,
                      int16_t side, double& out_x, double& out_y);
int intersect_line_circle(double x1, double y1, double x2, double y2, double xc, double yc,
                          double r, int16_t side, double& out_x, double& out_y);
