// core/tolerance.h: a Monte Carlo of making the gear: every dimension made anywhere within its
// tolerance, the spread of every followed figure that gives, and which dimensions cause it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/followed_figures.h"
#include "core/gear_condition.h"
#include "core/state.h"

enum class ToleranceDistribution {
    UNIFORM, // anywhere within plus or minus the tolerance, all places alike
    NORMAL,  // normal about the dimension, the tolerance being NORMAL_SIGMAS standard deviations
};
constexpr double NORMAL_SIGMAS = 3;

struct ToleranceProblem {
    DimensionSet dimensions;           // as drawn
    double angle_deg;                  // the lifting-arm setting, relative to mid gear
    double tolerance[DIMENSION_COUNT]; // plus or minus, in the dimension's unit; 0: made exactly
    ToleranceDistribution distribution;
    int samples;   // gears made, at least 1
    uint64_t seed; // the same seed gives the same gears, whatever the number of threads
    int threads;
    CylinderLine line;            // the line of stroke, made exactly
    GearCondition condition = {}; // every gear made as it stands: the valve as set, the axle,
                                  // the pins' clearances taken up each in its own direction
};

// The spread of one figure over the samples in which it was found.
struct FigureSpread {
    double nominal; // the gear as drawn
    double mean;
    double standard_deviation; // of the samples (n - 1 in the divisor)
    double standard_error;     // of the mean: standard_deviation / sqrt(count)
    double percentile_5;       // linear between the nearest ranks
    double percentile_95;
    double worst; // the sample farthest from the nominal figure
    int count;    // samples in which the figure was found
    // the part of the figure's variance that each dimension's deviation explains alone (its
    // squared correlation with the figure), 0 for a dimension made exactly
    double share[DIMENSION_COUNT];
};

struct ToleranceResult {
    NotchFigures nominal;
    FigureSpread figures[FOLLOWED_FIGURE_COUNT];
    int failed; // samples whose linkage could not be placed anywhere; left out of every figure
};

// The deviation from the drawing of every dimension of one sample: a function of the seed and
// the sample's index alone, each sample drawing from a generator of its own; then, if asked,
// the direction each joint's pin bears in (radians, uniform round the bore), drawn after the
// dimensions so that the pins leave the dimensions' draws as they were.
void sample_deviations(const ToleranceProblem& problem, int sample,
                       double deviation[DIMENSION_COUNT],
                       double pin_angle[PIN_JOINT_COUNT] = nullptr);

// Calculates every sample on a fresh state, on up to problem.threads threads, and gathers the
// spreads in the order of the samples, so that the result is the same for any number of
// threads. progress, if given, is called from the calling thread with the samples done.
ToleranceResult run_tolerance(const ToleranceProblem& problem,
                              const std::function<void(int done)>& progress = {});
