// displays/animation.h: the valve gear of the last run moving, one crank position per key:
// the linkage to scale, the valve over its ports, a readout and the traced motion diagram.
#pragma once

#include "core/state.h"

constexpr int ANIMATION_STEP_DELAY = 10; // milliseconds before each step

// A point in the world coordinates of the linkage panel.
struct FigurePoint {
    double x, y;
};

// Where the linkage panel draws the axle centre; the line of stroke runs through it.
constexpr FigurePoint LINKAGE_ORIGIN = {0.15, 0.35};

// The drawn positions (world coordinates of the linkage panel) of the points of one figure,
// indexed by LinkagePoint.  AXLE_CENTRE and the spare slots are not used: the axle is always
// drawn at the linkage origin.
struct FigurePoints {
    double x[POINT_COUNT];
    double y[POINT_COUNT];
};

// Runs the animation from position 1 until M or m; returns with the screen cleared and the line
// style solid, and returns the position that would have come next (the menu keeps it in
// position_index).
int16_t run_animation(const MechanismState& s);
// Draws the animation's screen as it stands when position (1 to 179) waits for its key.
void draw_animation_at(const MechanismState& s, int position);

// The animation between its steps: the position to show next and the figure on the screen,
// kept for its erase.
struct AnimationRun {
    int16_t position; // 1 to 179
    FigurePoints shown;
    bool figure_shown; // none before the first step
    bool has_scale;    // a connecting rod to scale the figure by
};
// The set-up of the animation's screen; the first step shows position 1.
AnimationRun start_animation(const MechanismState& s);
// One step: the screen as it waits for the key of run.position, which then moves on.
void animation_step(const MechanismState& s, AnimationRun& run);

// The scaled points of crank position i.
FigurePoints figure_points(const MechanismState& s, int i);

// One linkage figure in the current colour; the expansion link is an arc from start_deg to
// end_deg, turned to the link of crank position `position`.
void draw_linkage_figure(const MechanismState& s, int position, const FigurePoints& points,
                         double start_deg, double end_deg);
