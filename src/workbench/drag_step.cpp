// workbench/drag_step.cpp: the step of a drag of a dimension's field.
// Needs nothing but the value and the decimals the field shows.
#include "workbench/drag_step.h"

#include <algorithm>
#include <cmath>

double drag_step(double value, int decimals, bool fine) {
    double least = std::pow(10.0, -decimals) / 10;
    double step = std::max(std::fabs(value) * DRAG_SHARE_PER_PIXEL, least);
    return fine ? step * DRAG_FINE : step;
}
