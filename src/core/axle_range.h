// core/axle_range.h: one notch with the crank axle over its range on the springs: the figures
// at the fall and the rise, and the largest change of each over the range.
#pragma once

#include "core/followed_figures.h"
#include "core/gear_condition.h"
#include "core/notch.h"

// The places either side of the drawn one at which the largest change is sought, evenly
// spaced out to the range's ends.
constexpr int AXLE_RANGE_STEPS = 8;

struct AxleRangeFigures {
    NotchFigures fall; // the axle at the range's lower end
    NotchFigures rise; // at its upper end
    // the largest departure of each followed figure from the drawn place's over the range;
    // NaN where the figure is found at the drawn place and lost somewhere in the range
    double largest_change[FOLLOWED_FIGURE_COUNT];
};

// The engine on line at the notch in condition (whose own axle_rise is ignored), with the axle
// from fall (at most 0) to rise (at least 0); drawn is that notch's figures at the drawn place.
// The places are calculated on up to threads threads (0: every core), each on a fresh state:
// the result does not depend on their number.
AxleRangeFigures axle_range_figures(const EngineRecord& engine, const CylinderLine& line,
                                    double angle_deg, const GearCondition& condition,
                                    const NotchFigures& drawn, double fall, double rise,
                                    const CheckLimits& limits = {}, int threads = 0);
