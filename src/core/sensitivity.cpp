// core/sensitivity.cpp: central differences of the followed figures for every dimension.
// Needs calculate_notch_of for every trial and run_parallel to share them out.
#include "core/sensitivity.h"

#include <algorithm>
#include <cmath>

#include "core/angles.h"
#include "core/parallel.h"

namespace {

// The trials of one dimension: x + h, x - h, x + h/r, x - h/r.
constexpr int TRIALS_PER_DIMENSION = 4;

double trial_offset(double step, int trial) {
    double h = trial < 2 ? step : step / SENSITIVITY_CHECK_RATIO;
    return trial % 2 == 0 ? h : -h;
}

// (f(x + h) - f(x - h)) / 2h for every figure; NaN when either trial failed.
// NOTE: 2h is taken as the difference of the two values tried, x + h and x - h as doubles
// hold them, which may differ from 2h in the last bits.
void central_differences(const NotchFigures& plus, const NotchFigures& minus, double x, double h,
                         double out[FOLLOWED_FIGURE_COUNT]) {
    const double width = (x + h) - (x - h);
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        double value = (followed_figure(plus, f) - followed_figure(minus, f)) / width;
        out[f] = gear_not_made(plus) || gear_not_made(minus) ? NAN : value;
    }
}

bool derivatives_agree(const DimensionSensitivity& s) {
    const double round_off = SENSITIVITY_ROUND_OFF / (s.step / SENSITIVITY_CHECK_RATIO);
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        double a = s.derivative[f], b = s.check[f];
        if (std::isnan(a) && std::isnan(b)) continue; // missing alike: nothing to compare
        double larger = std::max(std::fabs(a), std::fabs(b));
        if (!(std::fabs(a - b) <= std::max(SENSITIVITY_AGREEMENT * larger, round_off)))
            return false; // NOTE: a difference that is not a number fails too
    }
    return true;
}

double influence_of(const DimensionSensitivity& s) {
    double most = 0;
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        if (followed_figure_in_percent(f) && std::fabs(s.derivative[f]) > most)
            most = std::fabs(s.derivative[f]);
    return most;
}
} // namespace

double sensitivity_step(const DimensionSet& d, int k) {
    if (DIMENSIONS[k].kind == DimensionKind::ANGLE) return degrees_by_pi(SENSITIVITY_ANGLE_STEP);
    return SENSITIVITY_STEP * std::fabs(d.stroke);
}

SensitivityResult compute_sensitivity(const DimensionSet& d, const CylinderLine& line,
                                      double angle_deg, int threads,
                                      const GearCondition& condition) {
    std::vector<int> varied;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!dimension_is_switch(k)) varied.push_back(k);

    // trial 0 is the engine as it stands, then four per dimension
    const int count = 1 + TRIALS_PER_DIMENSION * static_cast<int>(varied.size());
    std::vector<NotchFigures> trials(static_cast<size_t>(count));
    run_parallel(count, threads, [&](int i) {
        DimensionSet trial = d;
        if (i > 0) {
            int k = varied[static_cast<size_t>((i - 1) / TRIALS_PER_DIMENSION)];
            dimension(trial, k) +=
                trial_offset(sensitivity_step(d, k), (i - 1) % TRIALS_PER_DIMENSION);
        }
        trials[static_cast<size_t>(i)] = calculate_notch_of(trial, line, angle_deg, condition);
    });

    SensitivityResult result{angle_deg, trials[0], {}, count};
    for (size_t n = 0; n < varied.size(); ++n) {
        const NotchFigures* t = &trials[1 + TRIALS_PER_DIMENSION * n];
        DimensionSensitivity s{};
        s.dimension = varied[n];
        s.step = sensitivity_step(d, s.dimension);
        double x = dimension(d, s.dimension);
        central_differences(t[0], t[1], x, s.step, s.derivative);
        central_differences(t[2], t[3], x, s.step / SENSITIVITY_CHECK_RATIO, s.check);
        s.influence = influence_of(s);
        s.agrees = derivatives_agree(s);
        result.dimensions.push_back(s);
    }
    std::stable_sort(result.dimensions.begin(), result.dimensions.end(),
                     [](const DimensionSensitivity& a, const DimensionSensitivity& b) {
                         return a.influence > b.influence;
                     });
    return result;
}
