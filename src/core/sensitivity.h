// core/sensitivity.h: which dimensions matter: the change of every followed figure of both
// cylinder ends per unit change of each dimension, by central differences.
#pragma once

#include <vector>

#include "core/followed_figures.h"
#include "core/state.h"

// NOTE: the step. A figure is computed to about 1e-11 % of stroke (its round-off, measured as
// second differences at steps of 1e-6), so a central difference (f(x+h) - f(x-h)) / 2h carries
// a round-off error near 1e-11 / h. Its truncation error, h^2 f''' / 6, is far smaller still.
// What limits the step is the crank table: an event is interpolated between crank positions
// 2 degrees apart, so it is smooth in a dimension only while its crossing stays between the
// same two positions, and its slope changes by a few percent where the crossing moves on. A
// step of 1e-5 of the stroke (0.00028 in on a 28 in stroke) keeps round-off below 1e-6 of the
// slope and crosses such a change rarely; the check at a step ten times smaller tells when it
// did.
constexpr double SENSITIVITY_STEP = 1e-5;       // of the stroke, for every length
constexpr double SENSITIVITY_ANGLE_STEP = 1e-5; // radians, for link_backset_angle (in degrees)
constexpr double SENSITIVITY_CHECK_RATIO = 10;  // the check's step is the step over this
// A derivative agrees with its check when they differ by at most this part of the larger...
constexpr double SENSITIVITY_AGREEMENT = 0.01;
// ... or by the round-off the smaller step can give: this many percent of stroke (or engine
// units) over the check's step.
constexpr double SENSITIVITY_ROUND_OFF = 1e-10;

// The derivatives of every followed figure with respect to one dimension.
struct DimensionSensitivity {
    int dimension;                            // index in DimensionSet
    double step;                              // in the dimension's unit
    double derivative[FOLLOWED_FIGURE_COUNT]; // per unit of the dimension; NaN when a
                                              //   calculation failed or the figure is missing
    double check[FOLLOWED_FIGURE_COUNT];      // the same with the check's step
    double influence; // largest |derivative| of the eight events (% of stroke per unit)
    bool agrees;      // every derivative agrees with its check
};

struct SensitivityResult {
    double angle_deg;
    NotchFigures nominal;                         // the engine as it stands
    std::vector<DimensionSensitivity> dimensions; // all but the switches, most influence first
    int calculations;                             // whole calculations made, the nominal's too
};

// The step of dimension k for the engine d, as the NOTE above gives it.
double sensitivity_step(const DimensionSet& d, int k);

// The derivatives of every dimension but the switches at one setting, each by central
// differences at its step and checked at a smaller one, sorted by influence (the largest
// first; equal influences keep the order of the dimensions), the engine on its line of stroke.
// The calculations run on up to threads threads; the result does not depend on their number.
// Every trial is the gear in condition (as drawn when not given).
SensitivityResult compute_sensitivity(const DimensionSet& d, const CylinderLine& line,
                                      double angle_deg, int threads,
                                      const GearCondition& condition = {});
