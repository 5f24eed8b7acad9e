// displays/motion_diagram.h: the diagram of valve motion against piston motion, and the
// SUMMARY screen built around it (valve events, dimensions, calculated values).
#pragma once

// Draws the diagram with its labels and grid.  With with_summary false it returns at once,
// leaving the empty diagram on the screen and the drawing colour blue; with it true it adds
// the curve of the last run, the events, the dimensions and the calculated values, reads one
// key code and clears the screen.
void show_motion_diagram(bool with_summary);
// The same drawing, without the key and the clearing: the screen as the summary shows it.
void draw_motion_diagram(bool with_summary);

// The diagram's point of crank position i: piston across, valve up; false when the stroke or
// the steam lap is zero, which leaves the diagram without a scale.
bool motion_point(int i, double& wx, double& wy);

// One key press: the two codes of an extended key count as one key.  Returns the first code
// (0 for an extended key).
int read_key_press();
