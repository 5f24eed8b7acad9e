// Tests of the Monte Carlo of making the gear: its statistics against a figure that follows
// one dimension exactly, its mean against the gear as drawn, and its determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/tolerance.h"
#include "core/worn_gear.h"
#include "support/example_engines.h"

namespace {
const int STEAM_LAP = dimension_index("steam_lap");
constexpr int HEAD_LEAD = END_LEAD;

ToleranceProblem atlantic_problem(int samples, int threads) {
    ToleranceProblem p{};
    p.dimensions = example_engine("Atlantic").dimensions;
    p.angle_deg = 20;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        p.tolerance[k] = dimension_is_switch(k) ? 0 : 0.002;
    p.distribution = ToleranceDistribution::UNIFORM;
    p.samples = samples;
    p.seed = 7;
    p.threads = threads;
    return p;
}

// With only the steam lap made inexactly, the lead is the drawn lead less the lap's deviation
// (lead = |valve at dead centre| - lap): its spread is that of the deviation itself. Uniform
// within +-t: standard deviation t / sqrt(3), percentiles 5 and 95 at -+0.9 t, every sample
// within t, and the lap explains all of it. Normal with t three standard deviations:
// standard deviation t / 3, percentile 95 at 1.645 t / 3.
TEST(Tolerance, ALeadThatFollowsTheLapSpreadsAsTheLapIsMade) {
    const double t = 0.01;
    for (ToleranceDistribution distribution :
         {ToleranceDistribution::UNIFORM, ToleranceDistribution::NORMAL}) {
        ToleranceProblem p = atlantic_problem(2000, 4);
        for (double& tolerance : p.tolerance)
            tolerance = 0;
        p.tolerance[STEAM_LAP] = t;
        p.distribution = distribution;
        ToleranceResult r = run_tolerance(p);
        const FigureSpread& lead = r.figures[HEAD_LEAD];
        const bool uniform = distribution == ToleranceDistribution::UNIFORM;
        const double sd = uniform ? t / std::sqrt(3.0) : t / 3;
        const double p95 = uniform ? 0.9 * t : 1.6449 * t / 3;
        // sampling errors of 2,000 samples: about 2 % of the deviation, a little more for the
        // percentiles
        EXPECT_NEAR(lead.standard_deviation, sd, 0.05 * sd);
        EXPECT_NEAR(lead.percentile_95 - lead.nominal, p95, 0.08 * p95);
        EXPECT_NEAR(lead.nominal - lead.percentile_5, p95, 0.08 * p95);
        EXPECT_NEAR(lead.standard_error, lead.standard_deviation / std::sqrt(2000.0), 1e-15);
        if (uniform) {
            EXPECT_LE(std::fabs(lead.worst - lead.nominal), t + 1e-12);
        }
        EXPECT_NEAR(lead.share[STEAM_LAP], 1, 1e-9);
        for (int k = 0; k < DIMENSION_COUNT; ++k)
            if (k != STEAM_LAP) {
                EXPECT_EQ(lead.share[k], 0);
            }
        EXPECT_EQ(lead.count, 2000);
    }
}

// The spread's definitions, worked by hand on five gears with only the steam lap made
// inexactly: the mean of the five leads, the standard deviation over n - 1, the standard
// error over sqrt(n), the percentiles interpolated between the sorted leads at rank p (n - 1)
// (0.2 and 3.8 for the 5th and the 95th), and the worst the lead farthest from the drawn one.
TEST(Tolerance, TheSpreadOfFiveGearsByItsDefinitions) {
    ToleranceProblem p = atlantic_problem(5, 2);
    for (double& tolerance : p.tolerance)
        tolerance = 0;
    p.tolerance[STEAM_LAP] = 0.01;
    std::vector<double> leads;
    for (int i = 0; i < p.samples; ++i) {
        double deviation[DIMENSION_COUNT];
        sample_deviations(p, i, deviation);
        DimensionSet d = p.dimensions;
        d.steam_lap += deviation[STEAM_LAP];
        leads.push_back(followed_figure(calculate_notch_of(d, AXLE_LINE, p.angle_deg), HEAD_LEAD));
    }
    const double nominal =
        followed_figure(calculate_notch_of(p.dimensions, AXLE_LINE, p.angle_deg), HEAD_LEAD);
    double mean = 0, squares = 0, worst = leads[0];
    for (double lead : leads) {
        mean += lead / 5;
        if (std::fabs(lead - nominal) > std::fabs(worst - nominal)) worst = lead;
    }
    for (double lead : leads)
        squares += (lead - mean) * (lead - mean);
    std::vector<double> sorted = leads;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_LT(sorted[0], sorted[1]); // five different gears, or the percentiles prove little
    ASSERT_LT(sorted[3], sorted[4]);

    const FigureSpread& s = run_tolerance(p).figures[HEAD_LEAD];
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.nominal, nominal);
    EXPECT_EQ(s.worst, worst);
    struct Case {
        const char* what;
        double figure, expected;
    };
    const Case cases[] = {
        {"mean", s.mean, mean},
        {"standard deviation", s.standard_deviation, std::sqrt(squares / 4)},
        {"standard error", s.standard_error, std::sqrt(squares / 4) / std::sqrt(5.0)},
        {"5th percentile", s.percentile_5, sorted[0] + 0.2 * (sorted[1] - sorted[0])},
        {"95th percentile", s.percentile_95, sorted[3] + 0.8 * (sorted[4] - sorted[3])},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.figure, c.expected, 1e-14 * std::fabs(c.expected)) << c.what;
}

// The gear as drawn lies at the centre of gears made about it: the mean of every figure equals
// the drawn figure within three standard errors (the responses are all but linear over 0.002).
TEST(Tolerance, TheMeanIsTheDrawnFigureWithinItsStandardError) {
    ToleranceResult r = run_tolerance(atlantic_problem(1000, 4));
    EXPECT_EQ(r.failed, 0);
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        const FigureSpread& s = r.figures[f];
        EXPECT_EQ(s.nominal, followed_figure(r.nominal, f));
        EXPECT_GT(s.standard_error, 0) << END_FIGURE_NAMES[f % END_FIGURE_COUNT];
        EXPECT_LE(std::fabs(s.mean - s.nominal), 3 * s.standard_error)
            << END_FIGURE_NAMES[f % END_FIGURE_COUNT] << " of end " << f / END_FIGURE_COUNT;
        EXPECT_LE(s.percentile_5, s.mean);
        EXPECT_GE(s.percentile_95, s.mean);
        EXPECT_GE(std::fabs(s.worst - s.nominal), std::fabs(s.percentile_95 - s.nominal));
    }
}

// A seed gives the same gears and the same figures, to the last bit, whatever the number of
// threads; another seed gives other gears.
TEST(Tolerance, TheSeedAloneDecides) {
    ToleranceResult one = run_tolerance(atlantic_problem(300, 1));
    ToleranceResult many = run_tolerance(atlantic_problem(300, 6));
    EXPECT_EQ(std::memcmp(one.figures, many.figures, sizeof one.figures), 0);
    ToleranceProblem other = atlantic_problem(300, 6);
    other.seed = 8;
    EXPECT_NE(run_tolerance(other).figures[END_CUT_OFF].mean, one.figures[END_CUT_OFF].mean);

    // a sample's deviations are its own: the same in a run of 300 and of 5
    double in_long[DIMENSION_COUNT], in_short[DIMENSION_COUNT];
    sample_deviations(atlantic_problem(300, 1), 4, in_long);
    sample_deviations(atlantic_problem(5, 1), 4, in_short);
    EXPECT_EQ(std::memcmp(in_long, in_short, sizeof in_long), 0);
}

// Neighbouring seeds share no samples: every (seed, sample) of seeds and samples 0 to 3 draws
// other deviations than every other, (seed 0, sample 1) and (seed 1, sample 0) among them, and
// seeds 0 and 1 give means more than rounding apart.
TEST(Tolerance, NeighbouringSeedsShareNoSamples) {
    ToleranceProblem p = atlantic_problem(8, 1);
    std::vector<std::vector<double>> drawn;
    for (uint64_t seed = 0; seed < 4; ++seed)
        for (int sample = 0; sample < 4; ++sample) {
            p.seed = seed;
            std::vector<double> deviation(DIMENSION_COUNT);
            sample_deviations(p, sample, deviation.data());
            drawn.push_back(deviation);
        }
    for (size_t a = 0; a < drawn.size(); ++a)
        for (size_t b = a + 1; b < drawn.size(); ++b)
            EXPECT_NE(drawn[a], drawn[b])
                << "(seed " << a / 4 << ", sample " << a % 4 << ") against (seed " << b / 4
                << ", sample " << b % 4 << ")";
    p.seed = 0;
    const FigureSpread zero = run_tolerance(p).figures[END_CUT_OFF];
    p.seed = 1;
    const FigureSpread one = run_tolerance(p).figures[END_CUT_OFF];
    EXPECT_GT(std::fabs(zero.mean - one.mean), 0.01 * zero.standard_error);
}

// Uniform deviations stay within their tolerance and a dimension made exactly stays exact;
// the switches are never moved, whatever tolerance they are given.
TEST(Tolerance, DeviationsStayWithinTheirTolerances) {
    ToleranceProblem p = atlantic_problem(1, 1);
    p.tolerance[dimension_index("stroke")] = 0;
    p.tolerance[dimension_index("admission_sign")] = 0.5;
    for (int i = 0; i < 200; ++i) {
        double deviation[DIMENSION_COUNT];
        sample_deviations(p, i, deviation);
        for (int k = 0; k < DIMENSION_COUNT; ++k)
            EXPECT_LE(std::fabs(deviation[k]), p.tolerance[k]) << DIMENSIONS[k].name;
    }
    p.samples = 20;
    ToleranceResult r = run_tolerance(p);
    EXPECT_EQ(r.failed, 0); // an admission_sign of 0.6 would fail every position
}

// Nothing made inexactly: every gear is the drawn one, with no spread and nothing to blame.
TEST(Tolerance, ExactDimensionsGiveNoSpread) {
    ToleranceProblem p = atlantic_problem(50, 3);
    for (double& tolerance : p.tolerance)
        tolerance = 0;
    ToleranceResult r = run_tolerance(p);
    for (const FigureSpread& s : r.figures) {
        EXPECT_EQ(s.standard_deviation, 0);
        EXPECT_EQ(s.percentile_5, s.nominal);
        EXPECT_EQ(s.percentile_95, s.nominal);
        EXPECT_EQ(s.worst, s.nominal);
        for (double share : s.share)
            EXPECT_EQ(share, 0);
    }
}
} // namespace

// Every gear made is the gear as it stands: with the valve set and its spindle 0.01 long, each
// made gear's head-end lead is 0.02 less than its crank end's at the setting's own notch, so
// the means differ by that too (centred, they would agree).
TEST(Tolerance, EveryGearMadeHasTheValveAsSet) {
    ToleranceProblem p = atlantic_problem(200, 2);
    p.condition.valve = ValveSetting{20, 0.01};
    ToleranceResult r = run_tolerance(p);
    const FigureSpread& head = r.figures[HEAD_LEAD];
    const FigureSpread& crank = r.figures[END_FIGURE_COUNT + END_LEAD];
    EXPECT_NEAR(head.nominal, crank.nominal - 0.02, 1e-9);
    EXPECT_NEAR(head.mean, crank.mean - 0.02, 1e-9);
    EXPECT_EQ(r.failed, 0);
}

// Only the spindle crosshead's pin worn, by c, each gear's pin borne fully against its bore in
// a direction drawn uniformly round it: the head end's lead moves by g . e, g being the valve's
// gradient in that pin at the head end's dead centre, so the lead spreads with standard
// deviation c |g| / sqrt 2 about the drawn lead, and never beyond c |g|. The gears are the same
// on 1 thread and on 5, and the pins leave the dimensions' draws as they were.
TEST(Tolerance, AWornPinSpreadsTheLeadAsItsTakeUpTurnsRoundItsBore) {
    const double c = 0.004;
    ToleranceProblem p = atlantic_problem(3000, 4);
    for (double& tolerance : p.tolerance)
        tolerance = 0;
    p.condition.pins.radial[PIN_LEVER_SPINDLE] = c;
    auto g = std::make_unique<WearSensitivity>();
    wear_sensitivity_of(p.dimensions, p.line, p.angle_deg, p.condition, *g);
    const double reach = c * std::hypot(g->x[90][PIN_LEVER_SPINDLE], g->y[90][PIN_LEVER_SPINDLE]);
    ToleranceResult r = run_tolerance(p);
    const FigureSpread& lead = r.figures[HEAD_LEAD];
    EXPECT_EQ(r.failed, 0);
    // sampling error of the deviation of 3,000 samples: about 1.3 %
    EXPECT_NEAR(lead.standard_deviation, reach / std::sqrt(2.0), 0.05 * reach / std::sqrt(2.0));
    EXPECT_LE(std::fabs(lead.worst - lead.nominal), reach * (1 + 1e-9));
    EXPECT_GT(std::fabs(lead.worst - lead.nominal), 0.99 * reach);
    EXPECT_NEAR(lead.mean, lead.nominal, 4 * lead.standard_error);

    ToleranceProblem one = p;
    one.samples = 40;
    one.threads = 1;
    ToleranceProblem five = one;
    five.threads = 5;
    const ToleranceResult on_one = run_tolerance(one), on_five = run_tolerance(five);
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        EXPECT_EQ(on_one.figures[f].mean, on_five.figures[f].mean) << f;
        EXPECT_EQ(on_one.figures[f].standard_deviation, on_five.figures[f].standard_deviation);
        EXPECT_EQ(on_one.figures[f].worst, on_five.figures[f].worst) << f;
    }
    double plain[DIMENSION_COUNT], worn[DIMENSION_COUNT], angles[PIN_JOINT_COUNT];
    ToleranceProblem made = atlantic_problem(10, 1);
    sample_deviations(made, 3, plain);
    sample_deviations(made, 3, worn, angles);
    EXPECT_EQ(std::memcmp(plain, worn, sizeof plain), 0);
}
