// core/axle_range.cpp: one notch with the crank axle over its range on the springs.
// Needs the gear's calculation in a condition and run_parallel.
#include "core/axle_range.h"

#include <cmath>
#include <vector>

#include "core/parallel.h"

AxleRangeFigures axle_range_figures(const EngineRecord& engine, const CylinderLine& line,
                                    double angle_deg, const GearCondition& condition,
                                    const NotchFigures& drawn, double fall, double rise,
                                    const CheckLimits& limits, int threads) {
    // places 0 to STEPS - 1 towards the fall, STEPS to 2 STEPS - 1 towards the rise; the last
    // of each is the range's end
    const int count = 2 * AXLE_RANGE_STEPS;
    std::vector<NotchFigures> places(static_cast<size_t>(count));
    GearCondition moving = condition; // its valve's centre found once for every place
    moving.kept_valve_centre = valve_centre_kept(engine, line, angle_deg, condition);
    run_parallel(count, threads > 0 ? threads : available_cores(), [&](int k) {
        const int step = k % AXLE_RANGE_STEPS + 1;
        const double end = k < AXLE_RANGE_STEPS ? fall : rise;
        GearCondition at = moving;
        at.axle_rise = end * step / AXLE_RANGE_STEPS;
        places[static_cast<size_t>(k)] =
            calculate_notch_in_condition(engine, line, angle_deg, at, limits);
    });
    AxleRangeFigures out{places[AXLE_RANGE_STEPS - 1], places[count - 1], {}};
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        const double at_drawn = followed_figure(drawn, f);
        double largest = 0;
        for (const NotchFigures& place : places) {
            double change = std::fabs(followed_figure(place, f) - at_drawn);
            // a figure lost somewhere has no largest change; one never found has none either
            if (std::isnan(change) || std::isnan(largest))
                largest = NAN;
            else if (change > largest)
                largest = change;
        }
        out.largest_change[f] = largest;
    }
    return out;
}
