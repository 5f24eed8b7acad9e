// workbench/warnings.h: the warnings the workbench lists beside its curves, each naming the
// dimension it concerns so that the panel can show it and go to its field.
#pragma once

#include <string>
#include <vector>

#include "core/plausibility.h"
#include "workbench/recalculation.h"

struct GearWarning {
    std::string text;
    int dimension;    // the dimension it concerns, or -1
    bool meaningless; // the figures of the gear mean nothing as it stands
};

// The checks of the dimensions, what failed to be placed at the notch and over the sweep, then
// the checks of the chosen notch and those of the sweep (each kind once), as calc, sweep and
// events give them.
std::vector<GearWarning> gear_warnings(const DimensionSet& d, const RecalculationResult& r);

// The dimension a check points the designer to, or -1 when no one dimension answers for it.
int check_dimension(const CheckFinding& finding);

// Crank positions with any failure at the notch ({} without one).
std::vector<int> failed_positions(const GearRun& run);
