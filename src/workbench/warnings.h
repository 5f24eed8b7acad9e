// workbench/warnings.h: the warnings the workbench lists beside its curves, each naming the
// dimension it concerns so that the panel can show it.
#pragma once

#include <string>
#include <vector>

#include "workbench/recalculation.h"

struct GearWarning {
    std::string text;
    int dimension; // the dimension it concerns, or -1
};

// What went wrong in the sweep and at the notch, and the switches that are neither 1 nor -1.
// The checks of whether a gear can be built are to join these in one place when they exist.
std::vector<GearWarning> gear_warnings(const DimensionSet& d, const RecalculationResult& r);

// Crank positions with any failure at the notch ({} without one).
std::vector<int> failed_positions(const GearRun& run);
