// Tests of the sensitivity of the events to the dimensions: values worked out by hand from the
// crank table, the invariants of the laps, the order by influence and the check step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/sensitivity.h"
#include "support/example_engines.h"

namespace {
const int STEAM_LAP = dimension_index("steam_lap");
const int EXHAUST_LAP = dimension_index("exhaust_lap");

const DimensionSensitivity& of(const SensitivityResult& r, int k) {
    for (const DimensionSensitivity& s : r.dimensions)
        if (s.dimension == k) return s;
    throw std::runtime_error("dimension not in the result");
}

constexpr int HEAD_CUT = END_CUT_OFF;
constexpr int CRANK_CUT = END_FIGURE_COUNT + END_CUT_OFF;

// The steam lap enters no member of the linkage, only the thresholds of the events, so the
// change of cut-off with it is the slope of the piston against the valve where the valve crosses
// the lap. From the Atlantic's results.txt at 20 deg (three decimals):
//   head end, valve falling through +1.375 between 116 deg (piston -6.799, valve 1.408) and
//   118 deg (-7.211, 1.320): cut-off % = 100 (14 - x) / 28, x moves by
//   (-7.211 + 6.799) / (1.320 - 1.408) = 4.682 per unit of lap, so -100 / 28 * 4.682 = -16.72;
//   crank end, valve rising through -1.375 between 300 deg (6.386, -1.477) and 302 deg
//   (6.830, -1.370): cut-off % = 100 (14 + x) / 28, x moves by -(0.444 / 0.107) = -4.150 per
//   unit of lap, so 100 / 28 * -4.150 = -14.82.
// More lap cuts steam off earlier at both ends. The three decimals of the table leave about
// 1 % of uncertainty in the valve's difference of 0.088 or 0.107.
TEST(Sensitivity, CutOffFallsWithTheSteamLapAsTheCrankTableGives) {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    SensitivityResult r = compute_sensitivity(d, AXLE_LINE, 20, 4);
    const DimensionSensitivity& lap = of(r, STEAM_LAP);
    double head = -100.0 / 28 * ((-7.211 + 6.799) / (1.320 - 1.408));
    double crank = 100.0 / 28 * -((6.830 - 6.386) / (-1.370 + 1.477));
    EXPECT_NEAR(lap.derivative[HEAD_CUT], head, 0.015 * std::fabs(head));
    EXPECT_NEAR(lap.derivative[CRANK_CUT], crank, 0.015 * std::fabs(crank));
    EXPECT_LT(lap.derivative[HEAD_CUT], 0);
    EXPECT_LT(lap.derivative[CRANK_CUT], 0);
}

// Lead and maximum opening are valve positions less the steam lap: each falls by exactly the lap
// added, at every engine; the steam lap moves no exhaust event and the exhaust lap no steam one.
TEST(Sensitivity, TheLapsMoveOnlyTheirOwnEvents) {
    for (const ExampleEngine& engine : example_engines()) {
        SCOPED_TRACE(engine.name);
        SensitivityResult r =
            compute_sensitivity(engine.dimensions, AXLE_LINE, engine.range_to_deg / 2, 2);
        const DimensionSensitivity& steam = of(r, STEAM_LAP);
        const DimensionSensitivity& exhaust = of(r, EXHAUST_LAP);
        for (int end = 0; end < 2; ++end) {
            const int f = end * END_FIGURE_COUNT;
            EXPECT_NEAR(steam.derivative[f + END_LEAD], -1, 1e-6);
            EXPECT_NEAR(steam.derivative[f + END_MAX_OPENING], -1, 1e-6);
            EXPECT_EQ(steam.derivative[f + END_EXHAUST], 0);
            EXPECT_EQ(steam.derivative[f + END_COMPRESSION], 0);
            EXPECT_EQ(exhaust.derivative[f + END_ADMISSION], 0);
            EXPECT_EQ(exhaust.derivative[f + END_CUT_OFF], 0);
            EXPECT_EQ(exhaust.derivative[f + END_LEAD], 0);
        }
    }
}

// Every dimension but the two switches, each once, the most influential first; a dimension the
// arrangement never uses (the suspension link of a die on the lifting arm) changes nothing.
TEST(Sensitivity, EveryDimensionButTheSwitchesSortedByInfluence) {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    SensitivityResult r = compute_sensitivity(d, AXLE_LINE, -15, 3);
    ASSERT_EQ(r.dimensions.size(), static_cast<size_t>(DIMENSION_COUNT - 2));
    std::vector<bool> seen(DIMENSION_COUNT, false);
    for (size_t i = 0; i < r.dimensions.size(); ++i) {
        const DimensionSensitivity& s = r.dimensions[i];
        EXPECT_FALSE(dimension_is_switch(s.dimension));
        EXPECT_FALSE(seen[static_cast<size_t>(s.dimension)]) << DIMENSIONS[s.dimension].name;
        seen[static_cast<size_t>(s.dimension)] = true;
        if (i > 0) {
            EXPECT_GE(r.dimensions[i - 1].influence, s.influence);
        }
    }
    for (const char* unused : {"suspension_link_length", "suspension_point_offset", "port_width"})
        for (double derivative : of(r, dimension_index(unused)).derivative)
            EXPECT_EQ(derivative, 0) << unused;
    EXPECT_EQ(r.calculations, 1 + 4 * (DIMENSION_COUNT - 2));
}

// Influence counts the eight events alone, which are in percent of stroke and so do not
// change with the unit: the Atlantic drawn in millimetres (every length times 25.4) has each
// length's influence divided by exactly 25.4, the backset's as it was, and the lengths in the
// same order. A lead or an opening counted too would not divide.
TEST(Sensitivity, InfluenceOfALengthDividesByTheUnitsRatio) {
    constexpr double MM_PER_INCH = 25.4;
    const int backset = dimension_index("link_backset_angle");
    const DimensionSet& inches = example_engine("Atlantic").dimensions;
    DimensionSet mm = inches;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!dimension_is_switch(k) && k != backset) dimension(mm, k) *= MM_PER_INCH;
    SensitivityResult in_inches = compute_sensitivity(inches, AXLE_LINE, 20, 4);
    SensitivityResult in_mm = compute_sensitivity(mm, AXLE_LINE, 20, 4);
    std::vector<int> order_in_inches, order_in_mm;
    for (size_t i = 0; i < in_inches.dimensions.size(); ++i) {
        const int k = in_inches.dimensions[i].dimension;
        SCOPED_TRACE(DIMENSIONS[k].name);
        const double ratio = k == backset ? 1 : MM_PER_INCH;
        const double influence = in_inches.dimensions[i].influence;
        EXPECT_NEAR(of(in_mm, k).influence, influence / ratio, 1e-5 * influence / ratio);
        if (k != backset) order_in_inches.push_back(k);
        if (in_mm.dimensions[i].dimension != backset)
            order_in_mm.push_back(in_mm.dimensions[i].dimension);
    }
    EXPECT_GT(of(in_inches, backset).influence, 0);
    EXPECT_EQ(order_in_mm, order_in_inches);
}

// The step is small enough that its round-off does not show at a step ten times smaller, on
// every example engine forward and back: each derivative agrees with its check.
TEST(Sensitivity, TheCheckAtTheSmallerStepAgreesOnTheExampleEngines) {
    for (const ExampleEngine& engine : example_engines())
        for (double angle : {engine.range_from_deg / 2, engine.range_to_deg / 2}) {
            SensitivityResult r = compute_sensitivity(engine.dimensions, AXLE_LINE, angle, 4);
            for (const DimensionSensitivity& s : r.dimensions)
                EXPECT_TRUE(s.agrees)
                    << engine.name << " at " << angle << ": " << DIMENSIONS[s.dimension].name;
        }
}

// Near the edge of what the linkage can reach, a step that leaves it has no derivative, and
// the check names the dimension rather than passing a wrong number on.
TEST(Sensitivity, AStepOffTheEdgeOfTheLinkageIsNoDerivative) {
    DimensionSet d = example_engine("Atlantic").dimensions;
    const int k = dimension_index("radius_rod_length");
    // the longest radius rod that still places every position, by bisection: 20 % longer
    // misses the link arc
    auto fails = [&](double length) {
        DimensionSet t = d;
        t.radius_rod_length = length;
        return calculate_notch_of(t, AXLE_LINE, 20).failed;
    };
    double good = d.radius_rod_length, bad = 1.2 * good;
    ASSERT_FALSE(fails(good));
    ASSERT_TRUE(fails(bad));
    for (int i = 0; i < 60; ++i)
        (fails((good + bad) / 2) ? bad : good) = (good + bad) / 2;
    d.radius_rod_length = good - sensitivity_step(d, k) / 2; // x + h fails, x + h / 10 does not
    SensitivityResult r = compute_sensitivity(d, AXLE_LINE, 20, 4);
    ASSERT_FALSE(r.nominal.failed);
    const DimensionSensitivity& s = of(r, k);
    EXPECT_TRUE(std::isnan(s.derivative[HEAD_CUT]));
    EXPECT_FALSE(std::isnan(s.check[HEAD_CUT]));
    EXPECT_FALSE(s.agrees);
}

// The same engine gives the same derivatives to the last bit on one thread or many.
TEST(Sensitivity, TheNumberOfThreadsChangesNothing) {
    const DimensionSet& d = example_engine("Mogul").dimensions;
    SensitivityResult one = compute_sensitivity(d, AXLE_LINE, 12, 1);
    SensitivityResult many = compute_sensitivity(d, AXLE_LINE, 12, 7);
    ASSERT_EQ(one.dimensions.size(), many.dimensions.size());
    for (size_t i = 0; i < one.dimensions.size(); ++i) {
        EXPECT_EQ(one.dimensions[i].dimension, many.dimensions[i].dimension);
        EXPECT_EQ(std::memcmp(one.dimensions[i].derivative, many.dimensions[i].derivative,
                              sizeof one.dimensions[i].derivative),
                  0);
    }
}
} // namespace

// Every trial is the gear as it stands. Centred at every notch, the two leads are equal whatever
// the dimensions, and so are their derivatives; with the valve set at mid gear and each trial's
// valve set again there, a dimension that moves the valve's centre between the notches moves
// the two leads apart at 20 degrees.
TEST(Sensitivity, EveryTrialHasTheValveAsSet) {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    GearCondition set;
    set.valve = ValveSetting{0, 0.01};
    SensitivityResult centred = compute_sensitivity(d, AXLE_LINE, 20, 2);
    SensitivityResult as_set = compute_sensitivity(d, AXLE_LINE, 20, 2, set);
    NotchFigures nominal = calculate_notch_as_set(record_of("Atlantic"), AXLE_LINE, 20, *set.valve);
    EXPECT_EQ(as_set.nominal.summary.lead_head_end, nominal.summary.lead_head_end);
    EXPECT_EQ(as_set.nominal.summary.lead_crank_end, nominal.summary.lead_crank_end);
    const int HEAD_LEAD = END_LEAD, CRANK_LEAD = END_FIGURE_COUNT + END_LEAD;
    double apart = 0;
    for (size_t k = 0; k < centred.dimensions.size(); ++k) {
        const double* c = centred.dimensions[k].derivative;
        const double* s = as_set.dimensions[k].derivative;
        EXPECT_NEAR(c[HEAD_LEAD], c[CRANK_LEAD], 1e-6) << centred.dimensions[k].dimension;
        apart = std::max(apart, std::fabs(s[HEAD_LEAD] - s[CRANK_LEAD]));
    }
    EXPECT_GT(apart, 1e-4);
}
