// core/tolerance.cpp: the samples of the Monte Carlo, each from its own seeded generator, and
// the statistics of their figures. Needs calculate_notch_of and run_parallel.
#include "core/tolerance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/angles.h"
#include "core/parallel.h"
#include "core/worn_gear.h"

namespace {
// [SECTION] The generator of one sample

// SplitMix64: a 64-bit state advanced by the golden-ratio step and mixed; good enough to
// sample tolerances, and the same on every machine, as the standard's distributions are not.
uint64_t split_mix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A sample's own generator: the seed and the index mixed into its starting state.
uint64_t sample_state(uint64_t seed, int sample) {
    uint64_t s = seed;
    uint64_t mixed_seed = split_mix(s);
    uint64_t t = mixed_seed ^ static_cast<uint64_t>(sample);
    return split_mix(t);
}

// A uniform number in [0, 1) from the top 53 bits.
double unit_uniform(uint64_t& state) {
    return static_cast<double>(split_mix(state) >> 11) * 0x1.0p-53;
}

// One standard normal number, Box-Muller: sqrt(-2 ln u1) cos(2 pi u2) with u1 in (0, 1].
double standard_normal(uint64_t& state) {
    double u1 = 1.0 - unit_uniform(state);
    double u2 = unit_uniform(state);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * PI * u2);
}

// [SECTION] Statistics

// The value at fraction p of the sorted values, linear between the nearest ranks.
double percentile(const std::vector<double>& sorted, double p) {
    double rank = p * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(rank);
    if (below + 1 >= sorted.size()) return sorted.back();
    double fraction = rank - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

// The squared correlation of the deviations xs with the values ys.
double squared_correlation(const std::vector<double>& xs, const std::vector<double>& ys) {
    double n = static_cast<double>(xs.size()), mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
        syy += (ys[i] - my) * (ys[i] - my);
    }
    if (!(sxx > 0) || !(syy > 0)) return 0; // no spread in one of them: nothing explained
    return sxy * sxy / (sxx * syy);
}

// Mean, standard deviation, percentiles and the worst of values (in sample order).
void describe(const std::vector<double>& values, FigureSpread& spread) {
    spread.count = static_cast<int>(values.size());
    if (values.empty()) {
        spread.mean = spread.standard_deviation = spread.standard_error = NAN;
        spread.percentile_5 = spread.percentile_95 = spread.worst = NAN;
        return;
    }
    // NOTE: summed as differences from the first value, so that a figure that does not spread
    // has its own value as the mean and no deviation at all, and a large figure with a small
    // spread keeps the spread's digits
    const double first = values[0];
    double n = static_cast<double>(values.size()), sum = 0;
    for (double v : values)
        sum += v - first;
    spread.mean = first + sum / n;
    double squares = 0;
    for (double v : values)
        squares += (v - spread.mean) * (v - spread.mean);
    spread.standard_deviation = values.size() > 1 ? std::sqrt(squares / (n - 1)) : 0;
    spread.standard_error = spread.standard_deviation / std::sqrt(n);
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    spread.percentile_5 = percentile(sorted, 0.05);
    spread.percentile_95 = percentile(sorted, 0.95);
    // farthest from the nominal figure (or from the mean when the nominal has none)
    double centre = std::isnan(spread.nominal) ? spread.mean : spread.nominal;
    spread.worst = values[0];
    for (double v : values)
        if (std::fabs(v - centre) > std::fabs(spread.worst - centre)) spread.worst = v;
}

// The spread of figure f over the samples that were placed and reached it.
FigureSpread figure_spread(const ToleranceProblem& problem, const ToleranceResult& result,
                           const std::vector<NotchFigures>& made,
                           const std::vector<double>& deviations, int f) {
    FigureSpread spread{};
    spread.nominal = followed_figure(result.nominal, f);
    std::vector<int> found;
    std::vector<double> values;
    for (int i = 0; i < problem.samples; ++i) {
        double v = followed_figure(made[static_cast<size_t>(i)], f);
        if (gear_not_made(made[static_cast<size_t>(i)]) || std::isnan(v)) continue;
        found.push_back(i);
        values.push_back(v);
    }
    describe(values, spread);
    std::vector<double> xs(found.size());
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        if (problem.tolerance[k] == 0 || found.size() < 2) continue;
        for (size_t n = 0; n < found.size(); ++n) {
            size_t row = static_cast<size_t>(found[n]) * DIMENSION_COUNT;
            xs[n] = deviations[row + static_cast<size_t>(k)];
        }
        spread.share[k] = squared_correlation(xs, values);
    }
    return spread;
}
} // namespace

void sample_deviations(const ToleranceProblem& problem, int sample,
                       double deviation[DIMENSION_COUNT], double pin_angle[PIN_JOINT_COUNT]) {
    uint64_t state = sample_state(problem.seed, sample);
    // every dimension draws, made exactly or not, so that one tolerance changed leaves the
    // draws of the others as they were
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        double t = problem.tolerance[k];
        if (problem.distribution == ToleranceDistribution::NORMAL)
            deviation[k] = t / NORMAL_SIGMAS * standard_normal(state);
        else
            deviation[k] = t * (2.0 * unit_uniform(state) - 1.0);
    }
    // likewise every joint draws, worn or not
    if (pin_angle != nullptr)
        for (int k = 0; k < PIN_JOINT_COUNT; ++k)
            pin_angle[k] = 2.0 * PI * unit_uniform(state);
}

ToleranceResult run_tolerance(const ToleranceProblem& problem,
                              const std::function<void(int done)>& progress) {
    ToleranceResult result{};
    result.nominal =
        calculate_notch_of(problem.dimensions, problem.line, problem.angle_deg, problem.condition);
    const int n = std::max(problem.samples, 0);
    std::vector<NotchFigures> made(static_cast<size_t>(n));
    std::vector<double> deviations(static_cast<size_t>(n) * DIMENSION_COUNT);
    // the pins' take-up moves each gear's valve through the gradients of the gear as drawn
    const bool worn = any_clearance(problem.condition.pins);
    auto g = std::make_unique<WearSensitivity>();
    if (worn)
        wear_sensitivity_of(problem.dimensions, problem.line, problem.angle_deg, problem.condition,
                            *g);
    run_parallel(
        n, problem.threads,
        [&](int i) {
            double* deviation = &deviations[static_cast<size_t>(i) * DIMENSION_COUNT];
            double pin_angle[PIN_JOINT_COUNT];
            sample_deviations(problem, i, deviation, pin_angle);
            DimensionSet d = problem.dimensions;
            for (int k = 0; k < DIMENSION_COUNT; ++k)
                if (!dimension_is_switch(k)) dimension(d, k) += deviation[k];
            made[static_cast<size_t>(i)] =
                worn ? calculate_worn_figures(d, problem.line, problem.angle_deg, problem.condition,
                                              *g, borne_offsets(problem.condition.pins, pin_angle))
                     : calculate_notch_of(d, problem.line, problem.angle_deg, problem.condition);
        },
        progress);
    for (const NotchFigures& m : made)
        result.failed += gear_not_made(m);
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        result.figures[f] = figure_spread(problem, result, made, deviations, f);
    return result;
}
