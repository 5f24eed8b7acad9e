// Tests of the tune's search with the designer's limits, its comparison at equal mean cut-off,
// the figures its limits hold and its rounding to the machining step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/valve_setting.h"
#include "design/tune_search.h"
#include "support/example_engines.h"

namespace {
const int BACKSET = dimension_index("link_backset_angle");
const int PIVOT_Y = dimension_index("link_pivot_y");

EngineRecord engine_record(const std::string& name, const DimensionSet& dims) {
    EngineRecord record{};
    std::strncpy(record.name, name.c_str(), ENGINE_NAME_SIZE - 1);
    record.dimensions = dims;
    return record;
}

// The trial that showed the fault, on the Atlantic: the backset and the link pivot's height,
// -10 % to +10 % each, over -25 to 25 deg, for equal cut-off at each angle.
TuneProblem backset_and_pivot_trial() {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    TuneProblem p{engine_record("Atlantic", d),
                  {},
                  GOAL_CUT_OFF,
                  {{BACKSET, 3, 2.7, 3.3}, {PIVOT_Y, 28, 25.2, 30.8}},
                  249,
                  false};
    for (int angle = -25; angle <= 25; angle += 5)
        p.settings.push_back(angle);
    p.round_step = TUNE_DEFAULT_ROUND;
    return p;
}

// Unconstrained, the tune evens the ends by notching the gear back: full-gear cut-off falls
// from 78.76 % to below 70 %. With the limit it stays at 78 % or more, and the ends still come
// nearer than they were.
TEST(TuneLimits, FullGearCutOffHoldsAfterTheTuneWhereUnlimitedItFell) {
    TuneProblem free = backset_and_pivot_trial();
    TuneResult fallen = tune_engine(free);
    const TuneLimit FULL = TuneLimit::MIN_FULL_GEAR_CUT_OFF;
    EXPECT_NEAR(tune_limit_figure(FULL, fallen.start.settings), 78.76, 0.005);
    EXPECT_LT(tune_limit_figure(FULL, fallen.tuned.settings), 70);

    TuneProblem limited = backset_and_pivot_trial();
    limited.constraints = {{FULL, 78}};
    TuneResult held = tune_engine(limited);
    EXPECT_STREQ(held.method, "COBYLA");
    EXPECT_GE(tune_limit_figure(FULL, held.tuned.settings), 78);
    EXPECT_LT(held.objective, held.start_objective);
    for (const SweepRow& row : held.tuned.settings)
        EXPECT_FALSE(row.failed);
    // the rounded engine is calculated anew: its figure is its own, within a rounding's reach
    EXPECT_NEAR(tune_limit_figure(FULL, held.rounded.settings), 78, 0.01);
}

// Compared at equal mean cut-off, each row after the tune has the mean cut-off of its row
// before, at an angle found afresh; mid gear stays mid gear. The rows before are the start's at
// the angles, and the number of threads changes nothing.
TEST(TuneComparison, AfterRowsKeepTheMeanCutOffsOfBefore) {
    const DimensionSet& d = example_engine("Mogul").dimensions;
    TuneProblem p{engine_record("Mogul", d),
                  {-15, -5, 0, 5, 15},
                  GOAL_CUT_OFF,
                  {{dimension_index("valve_spindle_height"), 24, 21.6, 26.4}},
                  30,
                  false};
    p.comparison = TuneComparison::AT_CUT_OFF;
    TuneResult r = tune_engine(p);
    ASSERT_EQ(r.after.size(), 5u);
    for (size_t i = 0; i < r.after.size(); ++i) {
        EXPECT_EQ(r.before[i].angle_deg, p.settings[i]);
        if (p.settings[i] == 0) continue; // mid gear is its own notch
        EXPECT_NEAR(mean_cut_off(r.after[i]), mean_cut_off(r.before[i]), 1e-7) << p.settings[i];
        EXPECT_NEAR(mean_cut_off(r.rounded.compared[i]), mean_cut_off(r.before[i]), 1e-7);
        EXPECT_EQ(r.after[i].angle_deg > 0, p.settings[i] > 0); // in the same gear
    }
    EXPECT_EQ(r.after[2].angle_deg, 0);
    EXPECT_NE(r.after[4].angle_deg, 15); // the tuned engine needs another notch for it
    EXPECT_LT(r.objective, r.start_objective);

    EngineRecord tuned = engine_record("Mogul", r.dimensions);
    p.threads = 1;
    TuneRows one = calculate_tune_rows(p, tuned, r.start.settings);
    p.threads = 5;
    TuneRows five = calculate_tune_rows(p, tuned, r.start.settings);
    for (size_t i = 0; i < one.compared.size(); ++i) {
        EXPECT_EQ(one.compared[i].angle_deg, five.compared[i].angle_deg);
        EXPECT_EQ(std::memcmp(one.compared[i].events, five.compared[i].events,
                              sizeof one.compared[i].events),
                  0);
    }
}

// The figure of each limit over crafted rows, and how far each limit is broken.
TEST(TuneLimits, EachLimitReadsItsFigureOverTheSettings) {
    SweepRow a{}, b{}, c{};
    a.events[HEAD_CUT_OFF] = 81.9, a.events[CRANK_CUT_OFF] = 80.8; // back full gear
    c.events[HEAD_CUT_OFF] = 61.2, c.events[CRANK_CUT_OFF] = 59.6; // forward full gear
    b.events[HEAD_CUT_OFF] = b.events[CRANK_CUT_OFF] = 20;         // not an end of the range
    a.link_angle_min_deg = -26.5, a.link_angle_max_deg = 12;
    c.link_angle_min_deg = -20, c.link_angle_max_deg = 24;
    a.summary.lead_head_end = 0.12, a.summary.lead_crank_end = 0.13;
    b.summary.lead_head_end = 0.18, b.summary.lead_crank_end = 0.17;
    c.summary.lead_head_end = 0.15, c.summary.lead_crank_end = 0.15;
    a.gear.die_slip = 1.5, b.gear.die_slip = 0.4, c.gear.die_slip = 2.25;
    a.gear.valve_travel = 6, b.gear.valve_travel = 3, c.gear.valve_travel = 7.5;
    struct Case {
        TuneConstraint limit;
        double figure;
        double excess;
    };
    const Case cases[] = {
        {{TuneLimit::MIN_FULL_GEAR_CUT_OFF, 60}, 59.6, 0.4},
        {{TuneLimit::MAX_LINK_SWING, 25}, 26.5, 1.5},
        {{TuneLimit::MAX_DIE_SLIP, 2.5}, 2.25, -0.25},
        {{TuneLimit::MAX_VALVE_TRAVEL, 7.5}, 7.5, 0},
        {{TuneLimit::MIN_LEAD, 0.1}, 0.12, -0.02},
        {{TuneLimit::MAX_LEAD, 0.16}, 0.18, 0.02},
    };
    for (const Case& k : cases) {
        double figure = tune_limit_figure(k.limit.kind, {a, b, c});
        EXPECT_DOUBLE_EQ(figure, k.figure) << tune_limit_excess(k.limit, 0);
        EXPECT_NEAR(tune_limit_excess(k.limit, figure), k.excess, 1e-12) << k.figure;
        SweepRow failed = b;
        failed.failed = true;
        EXPECT_TRUE(std::isnan(tune_limit_figure(k.limit.kind, {a, failed, c})));
    }
    SweepRow never = c;
    never.events[CRANK_CUT_OFF] = NAN; // full gear without a cut-off keeps no limit
    EXPECT_TRUE(std::isnan(tune_limit_figure(TuneLimit::MIN_FULL_GEAR_CUT_OFF, {a, b, never})));
}

TEST(TuneRounding, ValuesGoToTheNearestStepWithinTheirBounds) {
    struct Case {
        double value;
        int dimension;
        double step, low, high;
        double rounded;
    };
    const Case cases[] = {
        {26.385532, PIVOT_Y, 0.001, 25.2, 30.8, 26.386},
        {26.3854999, PIVOT_Y, 0.001, 25.2, 30.8, 26.385},
        {26.385532, PIVOT_Y, 0.01, 25.2, 30.8, 26.39},
        {2.70493, BACKSET, 0.001, 2.7, 3.3, 2.70}, // angles to a hundredth of a degree
        {2.7051, BACKSET, 0.5, 2.7, 3.3, 2.71},
        {30.7996, PIVOT_Y, 0.001, 25.2, 30.7996, 30.799}, // rounding up would leave the bounds
        {25.20049, PIVOT_Y, 0.001, 25.2004, 30.8, 25.201},
        {-0.0004, dimension_index("exhaust_lap"), 0.001, -1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(round_to_step(c.value, c.dimension, c.step, c.low, c.high), c.rounded, 1e-12)
            << c.value;
}

// A step fits a variable when some multiple of it lies within the bounds, ends included.
TEST(TuneRounding, AStepFitsOnlyBoundsThatHoldAMultipleOfIt) {
    const int LAP = dimension_index("steam_lap");
    struct Case {
        int dimension;
        double low, high, step;
        bool fits;
    };
    const Case cases[] = {
        {LAP, 1.2375, 1.5125, 10, false}, // the lap would be rounded to 0
        {LAP, 1.2375, 1.5125, 0.275, true},
        {LAP, 1.2375, 1.5125, 0, true}, // not rounded
        {PIVOT_Y, 55.8, 68.2, 10, true},
        {PIVOT_Y, 61, 69, 10, false},
        {PIVOT_Y, 60, 69, 10, true},   // the low end itself
        {PIVOT_Y, 51, 60, 10, true},   // the high end itself
        {LAP, 1.2, 1.3, 0.1, true},    // 1.2 and 1.3 in binary: neither end is lost
        {LAP, -1, 1, 10, true},        // a zero that was zero stays one
        {BACKSET, 2.5, 3.5, 10, true}, // angles go by a hundredth of a degree
        {BACKSET, 3.001, 3.009, 0.001, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(round_step_fits({c.dimension, c.low, c.low, c.high}, c.step), c.fits)
            << DIMENSIONS[c.dimension].name << " " << c.low << ":" << c.high << " by " << c.step;
}
} // namespace

// Every trial's rows are of the engine's line of stroke: at the angles and at the notches of
// equal cut-off alike, as calc gives them there on that line.
TEST(TuneComparison, TrialRowsAreOfTheEnginesLineOfStroke) {
    const EngineRecord engine = engine_record("Atlantic", example_engine("Atlantic").dimensions);
    const CylinderLine line{3, 8};
    for (TuneComparison comparison : {TuneComparison::AT_ANGLE, TuneComparison::AT_CUT_OFF}) {
        SCOPED_TRACE(comparison == TuneComparison::AT_ANGLE ? "at angle" : "at cut-off");
        TuneProblem p{};
        p.engine = engine;
        p.line = line;
        p.settings = {-15, 10, 20};
        p.goal = GOAL_CUT_OFF;
        p.comparison = comparison;
        const std::vector<SweepRow> start = calculate_sweep_rows(engine, line, p.settings);
        EngineRecord changed = engine;
        changed.dimensions.link_backset_angle += 0.5;
        TuneRows rows = calculate_tune_rows(p, changed, start);
        ASSERT_EQ(rows.compared.size(), p.settings.size());
        for (size_t k = 0; k < p.settings.size(); ++k) {
            const SweepRow at = calculate_notch(changed, line, p.settings[k]);
            EXPECT_EQ(rows.settings[k].events[HEAD_CUT_OFF], at.events[HEAD_CUT_OFF]);
            const SweepRow& compared = rows.compared[k];
            EXPECT_EQ(compared.events[CRANK_CUT_OFF],
                      calculate_notch(changed, line, compared.angle_deg).events[CRANK_CUT_OFF]);
            if (comparison == TuneComparison::AT_CUT_OFF) {
                EXPECT_NEAR(mean_cut_off(compared), mean_cut_off(start[k]), 1e-6);
            }
        }
    }
}

// With the valve centred at every notch both leads are equal by construction, and the lead goal
// has nothing to do. With the valve set at mid gear and its spindle 0.03 long, the leads differ
// by twice that at every notch; with the valve held where it was set, a shorter anchor link
// carries it back (the lever moves the spindle joint by its lower part's share of the foot's
// move) and the leads come together.
TEST(TuneGoal, TheLeadGoalEvensTheLeadsOfAValveSetWithASpindleError) {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    const int ANCHOR = dimension_index("anchor_link_length");
    TuneProblem p{engine_record("Atlantic", d), {5, 15, 25}, GOAL_LEAD,
                  {{ANCHOR, 14, 12.6, 15.4}},   100,         false};
    p.comparison = TuneComparison::AT_ANGLE;
    TuneResult centred = tune_engine(p);
    EXPECT_EQ(centred.evaluations, 1) << centred.stop_reason;
    EXPECT_NEAR(tune_end_difference(centred.start.compared[1], GOAL_LEAD), 0, 1e-12);

    p.condition.valve = ValveSetting{0, 0.03};
    p.condition.kept_valve_centre = set_valve_centre(p.engine, AXLE_LINE, *p.condition.valve);
    TuneResult set = tune_engine(p);
    for (size_t k = 0; k < p.settings.size(); ++k) {
        SCOPED_TRACE(p.settings[k]);
        EXPECT_NEAR(std::fabs(tune_end_difference(set.start.compared[k], GOAL_LEAD)), 0.06, 0.002);
        EXPECT_LT(std::fabs(tune_end_difference(set.tuned.compared[k], GOAL_LEAD)), 1e-3);
    }
    EXPECT_LT(set.dimensions.anchor_link_length, 14);
}

// [SECTION] Equal work

namespace {
// A 20 in bore with a 3.5 in rod, 9 % clearance at both ends, 200 psi in the chest and 5 psi
// back, in SI: the piston rod is the only difference between the ends beyond the gear.
IdealCards rod_engine_cards() {
    const double psi = 6894.757293168361, atmosphere = 101325, inch = 0.0254;
    return {{200 * psi + atmosphere, 5 * psi + atmosphere, 1, 1},
            {20 * inch, 3.5 * inch, 26 * inch, {0.09, 0.09}, 2}};
}
} // namespace

// The imbalance worked by hand from the textbook card (no clearance, release at the stroke's
// end, no compression: MEP = p c (1 + ln 1/c) - back), with the rod's area off the crank end;
// the event goals weigh what they did whatever the cards, and "all" leaves the work out.
TEST(TuneWork, ImbalanceOfTheIdealCardsWorkedByHand) {
    SweepRow row{};
    const double events[8] = {0, 0, 50, 100, 0, 0, 25, 100}; // head end, then crank end
    std::copy(events, events + 8, row.events);
    row.summary.lead_head_end = 0.25;
    row.summary.lead_crank_end = 0.20;
    IdealCards cards{{1e6, 1e5, 1, 1}, {0.5, 0.1, 0.6, {0, 0}, 2}};
    double head = 1e6 * 0.5 * (1 + std::log(2)) - 1e5;
    double crank = (1e6 * 0.25 * (1 + std::log(4)) - 1e5) * (1 - 0.1 * 0.1 / (0.5 * 0.5));
    double expected = (head - crank) / ((head + crank) / 2) * 100; // 44.12 %
    EXPECT_NEAR(tune_work_imbalance(row, cards), expected, 1e-9);
    EXPECT_NEAR(tune_setting_difference(row, GOAL_WORK, 25, &cards), expected * expected, 1e-6);
    EXPECT_TRUE(std::isnan(tune_setting_difference(row, GOAL_WORK, 25))); // no cards to weigh

    for (int goal : {GOAL_CUT_OFF, GOAL_LEAD, GOAL_RELEASE, GOAL_COMPRESSION, GOAL_ALL})
        EXPECT_EQ(tune_setting_difference(row, goal, 25, &cards),
                  tune_setting_difference(row, goal, 25))
            << goal;
    EXPECT_EQ(GOAL_ALL & GOAL_WORK, 0);
    EXPECT_EQ(parse_tune_goal("work"), GOAL_WORK);
    EXPECT_EQ(tune_goal_comparison("work"), TuneComparison::AT_CUT_OFF);

    SweepRow no_release = row;
    no_release.events[CRANK_EXHAUST] = NAN;
    EXPECT_TRUE(std::isnan(tune_work_imbalance(no_release, cards)));
    SweepRow failed = row;
    failed.failed = true;
    EXPECT_TRUE(std::isnan(tune_work_imbalance(failed, cards)));
}

// The Atlantic's crank end, short of the rod's area, does 2.6 to 4.2 % less work than its head
// end at 10 to 20 deg. Tuned for equal work, every notch's imbalance falls, the rms to less than
// half, and at every notch the crank end cuts off later against the head end than before: the
// steam it takes longer makes up for the rod.
TEST(TuneWork, EvensTheWorkOfAnEngineWithAPistonRod) {
    const DimensionSet& d = example_engine("Atlantic").dimensions;
    TuneProblem p{
        engine_record("Atlantic", d),
        {10, 15, 20},
        GOAL_WORK,
        {{BACKSET, d.link_backset_angle, -5, 15},
         {dimension_index("combination_lever_length"), d.combination_lever_length, 30, 45},
         {dimension_index("weighshaft_x"), d.weighshaft_x, 60, 90}},
        150,
        false};
    p.comparison = TuneComparison::AT_CUT_OFF;
    p.cards = rod_engine_cards();
    TuneResult r = tune_engine(p);
    ASSERT_TRUE(std::isfinite(r.start_objective));
    EXPECT_GT(std::sqrt(r.start_objective), 1);
    EXPECT_LT(r.objective, r.start_objective / 4);
    auto later = [](const SweepRow& row) {
        return row.events[CRANK_CUT_OFF] - row.events[HEAD_CUT_OFF];
    };
    for (size_t i = 0; i < r.after.size(); ++i) {
        SCOPED_TRACE(p.settings[i]);
        EXPECT_GT(tune_work_imbalance(r.before[i], p.cards), 2.5);
        EXPECT_LT(std::fabs(tune_work_imbalance(r.after[i], p.cards)),
                  tune_work_imbalance(r.before[i], p.cards) / 2);
        EXPECT_GT(later(r.after[i]), later(r.before[i]) + 1);
        EXPECT_NEAR(mean_cut_off(r.after[i]), mean_cut_off(r.before[i]), 1e-7);
    }
}
