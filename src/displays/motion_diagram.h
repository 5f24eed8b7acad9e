// displays/motion_diagram.h: the diagram of valve motion against piston motion, and the
// SUMMARY screen built around it (valve events, dimensions, calculated values).
#pragma once

#include "core/state.h"
#include "core/valve_events.h"

// Draws the empty diagram with its labels and grid and returns at once, leaving the drawing
// colour blue.
void show_empty_motion_diagram();
// The summary screen: the diagram with the curve of the last run, the events of summary (and
// valve_events), the dimensions and the calculated values; reads one key code and clears the
// screen.  The caller computes the summary (compute_valve_summary).
void show_summary_screen(const MechanismState& s, const ValveSummary& summary);
// The same drawing, without the key and the clearing: the screen as the summary shows it.
void draw_summary_screen(const MechanismState& s, const ValveSummary& summary);

// The scale of the diagram written above it, for a copy of the screen read away from the
// program: the piston's tenth of the stroke between the vertical lines, the steam lap's lines.
void draw_motion_diagram_scale(const MechanismState& s);

// The diagram's point of crank position i: piston across, valve up; false when the stroke or
// the steam lap is zero, which leaves the diagram without a scale.
bool motion_point(const MechanismState& s, int i, double& wx, double& wy);

// One key press: the two codes of an extended key count as one key.  Returns the first code
// (0 for an extended key).
int read_key_press();
