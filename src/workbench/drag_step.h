// workbench/drag_step.h: how far a drag of a dimension's field moves it, a step that suits the
// value's size, and a tenth of that for fine work.
#pragma once

constexpr double DRAG_SHARE_PER_PIXEL = 0.0002; // of the value: 60 px move it 1.2 %
constexpr double DRAG_FINE = 0.1;               // Shift held: a tenth of the step

// The change per pixel of a drag of a field showing value to decimals: a share of the value,
// and never less than a tenth of its last shown figure (so that a zero still moves).
double drag_step(double value, int decimals, bool fine);
