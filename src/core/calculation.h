// core/calculation.h: one whole calculation run over the 180 crank positions.
// Needs compute_mid_gear to have run for the engine in hand.
#pragma once

#include <cstdint>

#include "core/angles.h"


// Sets the link-angle extremes to 0 and solves positions 0 to 179 in order (leaves 180).
void run_crank_positions(int16_t direction);

// The sense of crank rotation for a lifting-arm angle: -1 above mid gear, else +1.
int16_t direction_for_angle(double angle_radians);

// valve_centre = mean of the raw valve positions 0 and 90.
void find_valve_centre();

// Shifts valve positions 0 to 179 by valve_centre, each once; with close_tables, entry 180 of
// both tables then becomes a copy of entry 0 (the driver's run does, the adjustment does not).
void centre_valve_travel(bool close_tables);

// Everything an interactive session computes for the engine in current_record at a
// lifting-arm angle: mid gear, the angle and direction, the solve of position 0, the full run
// and valve_centre. The valve table is still raw: writing results.txt centres it.
void calculate_at_angle(double lifting_arm_deg);

// calculate_at_angle, then the centring and closing copies that writing results.txt makes,
// without writing any file (for commands that need the figures only).
void calculate_and_centre(double lifting_arm_deg);

// The number of positions of the last run with any failure, and of each kind.
int failed_position_count();
