// core/calculation.h: one whole calculation run over the 180 crank positions.
// Needs compute_mid_gear to have run for the engine in hand.
#pragma once

#include <cstdint>

#include "core/angles.h"
#include "core/solver.h"
#include "core/state.h"

// Sets the link-angle extremes to 0 and solves positions 0 to 179 as in order (leaves 180),
// the crank side from table where it holds (see solve_crank_positions).
// Writes: link_angle_min/max, run_report.position/valve_passes, position_index (ends at 180),
// and what solve_crank_position writes for each position.
void run_crank_positions(MechanismState& s, int16_t direction,
                         const CrankSideTable* table = nullptr);

// The crank side of one engine in both directions, for any number of calculations of it.
struct CrankSideTables {
    CrankSideTable forward;  // direction +1
    CrankSideTable backward; // direction -1
};

// The table of the direction (+1 forward, -1 backward).
inline const CrankSideTable& table_for_direction(const CrankSideTables& tables, int direction) {
    return direction > 0 ? tables.forward : tables.backward;
}
inline CrankSideTable& table_for_direction(CrankSideTables& tables, int direction) {
    return direction > 0 ? tables.forward : tables.backward;
}

// The line of stroke through the axle centre, for a caller that knows only the 24 dimensions.
constexpr CylinderLine AXLE_LINE{0, 0};

// The tables for the engine on its line of stroke (the cylinder_line of the state that will
// read them), as a fresh mechanism state makes them; a direction not asked for is left unmade,
// and a run in that direction calculates its crank side.
void make_crank_side_tables(const EngineRecord& engine, const CylinderLine& line,
                            CrankSideTables& tables, bool forward = true, bool backward = true);

// One direction's table alone (+1 or -1), as make_crank_side_tables makes it, on a fresh state
// of its own: the two tables of one CrankSideTables may be made on two threads at once.
void make_crank_side_table_of(const EngineRecord& engine, const CylinderLine& line,
                              int16_t direction, CrankSideTable& table);

// The sense of crank rotation for a lifting-arm angle: -1 above mid gear, else +1.
int16_t direction_for_angle(double angle_radians);

// valve_centre = mean of the raw valve positions 0 and 90.
// Writes: valve_centre
void find_valve_centre(MechanismState& s);

// Shifts valve positions 0 to 179 by valve_centre, each once; with close_tables, entry 180 of
// both tables then becomes a copy of entry 0 (the driver's run does, the adjustment does not).
// Writes: valve_travel[0..179], with close_tables valve_travel[180] and piston_travel[180]
void centre_valve_travel(MechanismState& s, bool close_tables);

// Everything an interactive session computes for the engine in current_record at a
// lifting-arm angle: mid gear, the angle and direction, the solve of position 0, the full run
// and valve_centre. The valve table is still raw: centre_valve_travel centres it.
// With tables (made for this engine) the crank side is read from them where it holds, with
// the same result to the last bit.
// Writes: the mid-gear values, lifting_arm_angle(_deg), crank_direction, valve_centre and
// everything run_crank_positions writes.
void calculate_at_angle(MechanismState& s, double lifting_arm_deg,
                        const CrankSideTables* tables = nullptr);

// calculate_at_angle on the mid-gear values the state holds already (set out for this engine,
// or kept from the gear as drawn when the axle stands elsewhere against the frame).
// Writes: as calculate_at_angle, less the mid-gear values.
void run_at_angle(MechanismState& s, double lifting_arm_deg,
                  const CrankSideTables* tables = nullptr);

// calculate_at_angle, then the centring and closing copies that the driver's run makes before
// writing results.txt, without writing any file (for commands that need the figures only).
// Writes: as calculate_at_angle and centre_valve_travel(s, true).
void calculate_and_centre(MechanismState& s, double lifting_arm_deg,
                          const CrankSideTables* tables = nullptr);

// The number of positions of the last run with any failure (describe_run_failures of
// core/run_report.h names them kind by kind).
int failed_position_count(const MechanismState& s);
