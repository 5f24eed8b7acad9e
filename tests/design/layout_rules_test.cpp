// Layout rules tests: the figures of one position and the closed forms worked by hand, the
// root search on functions whose roots are known, and the fixture engine whose combination
// lever leans, flagged with the connecting-rod change that makes every rule hold.
#include "design/layout_rules.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "core/cylinder_line.h"
#include "core/notch.h"
#include "design/root_search.h"
#include "support/example_engines.h"

namespace {
// The leaning-lever fixture (tests/design/fixtures/leaning_lever.json), its reverser +/-25 deg.
LayoutInput leaning_lever() {
    LayoutInput in;
    in.engine = record_of("Tank 7.25in leaning lever",
                          {400.0, 100.0,  19.5,  235.71, 100.0, 342.86, 171.43, 50.0,
                           3.0,   221.43, 64.29, 50.0,   35.71, 14.29,  92.86,  142.86,
                           15.71, 4.8,    0.4,   6.5,    1.0,   -1.0,   85.71,  178.57});
    in.range_given = true;
    in.back_deg = -25;
    in.forward_deg = 25;
    return in;
}

const RuleFinding& finding(const LayoutCheck& check, const std::string& key) {
    for (const RuleFinding& f : check.findings)
        if (key == f.key) return f;
    static RuleFinding none;
    ADD_FAILURE() << "no rule " << key;
    return none;
}

TEST(LayoutRules, FiguresOfOnePositionWorkedByHand) {
    auto s = std::make_unique<MechanismState>();
    double* x = s->point_x[7];
    double* y = s->point_y[7];
    x[VALVE_SPINDLE_JOINT] = 110, y[VALVE_SPINDLE_JOINT] = 20; // lever: 10 over in 30 up
    x[LEVER_FOOT] = 100, y[LEVER_FOOT] = -10;
    x[DROP_LINK_FOOT] = 50, y[DROP_LINK_FOOT] = -15; // union link: 5 up in 50 along
    x[RETURN_CRANK_PIN] = 0, y[RETURN_CRANK_PIN] = 20;
    x[ECCENTRIC_ROD_FOOT] = 100, y[ECCENTRIC_ROD_FOOT] = 10;
    x[LINK_PIVOT] = 110, y[LINK_PIVOT] = 60; // the tail 10 over in 50 up from the rod's end
    EXPECT_NEAR(lever_lean(*s, 7, 0), 18.434948822922, 1e-9); // atan(10 / 30)
    EXPECT_NEAR(lever_lean(*s, 7, 2), 20.434948822922, 1e-9); // square to a line rising 2 deg
    EXPECT_NEAR(union_angle(*s, 7, 0), 5.710593137500, 1e-9); // atan(5 / 50)
    EXPECT_NEAR(union_angle(*s, 7, 1), 4.710593137500, 1e-9);
    // rod (-100, 10) and tail (10, 50): 90 - atan(10 / 100) + atan(10 / 50)
    EXPECT_NEAR(rod_to_tail(*s, 7), 95.599339336521, 1e-9);

    // crossings between 44 and 45 and between 134 and 135, each half way: the figure i there
    auto along = [](int i) { return i < 90 ? i - 44.5 : 134.5 - i; };
    EXPECT_DOUBLE_EQ(mean_at_crossings(along, [](int i) { return double(i); }), 89.5);
    EXPECT_TRUE(std::isnan(mean_at_crossings([](int) { return 1.0; }, [](int) { return 0.0; })));
}

TEST(LayoutRules, ClosedFormsWorkedByHand) {
    struct Case {
        const char* engine;
        double ratio; // top over the radius-rod joint to the foot
        double lead;  // ratio x crank radius - steam lap
        double drop;  // joint above the pivot in mid gear
    } cases[] = {
        // inside: 4.4 / 40; 26 + 4.4 sqrt(1 - (28 / 80)^2) - 28
        {"Atlantic", 0.11, 0.165, 2.1216986789429},
        // outside: 3.1 / (34 - 3.1); 24 - 3.1 sqrt(1 - (24 / 61.8)^2) - 20
        {"Mogul", 3.1 / 30.9, 0.2038834951456, 1.1433123149151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        LayoutInput in;
        in.engine = record_of(c.engine);
        EXPECT_NEAR(lever_ratio(in.engine.dimensions), c.ratio, 1e-12);
        EXPECT_NEAR(lever_lead(in.engine.dimensions), c.lead, 1e-12);
        EXPECT_NEAR(rule_value(in, "lead"), c.lead, 1e-12);
        EXPECT_NEAR(rule_value(in, "radius_rod_drop"), c.drop, 1e-9);
        // the link's swing is the calculation's own, in mid gear
        NotchFigures mid = calculate_notch(in.engine, AXLE_LINE, 0);
        EXPECT_DOUBLE_EQ(rule_value(in, "link_swing_limit"),
                         std::max(-mid.link_angle_min_deg, mid.link_angle_max_deg));
    }
}

TEST(LayoutRules, RootSearchFindsTheNearestRootOrSaysHowFarItLooked) {
    struct Case {
        const char* what;
        RootProblem problem;
        double (*f)(double);
        bool found;
        double root; // or, when none is found, the farthest x looked at upwards
        int most;    // evaluations at most: regula falsi that moves both ends
    } cases[] = {
        {"sqrt 2 from 1",
         {1, 0.1, 20, true, 1e-12},
         [](double x) { return x * x - 2; },
         true,
         std::sqrt(2.0),
         20},
        {"a cube root, one end of its bracket sticking",
         {0, 2, 20, false, 1e-12},
         [](double x) { return x * x * x - 2; },
         true,
         std::cbrt(2.0),
         25},
        {"below the start",
         {1, 0.25, 20, false, 1e-12},
         [](double x) { return x + 0.6; },
         true,
         -0.6,
         20},
        {"not a number beyond 2 ends that side",
         {0, 1, 20, false, 1e-12},
         [](double x) { return x > 2 ? NAN : 1.5 - x; },
         true,
         1.5,
         20},
        {"out of reach", {1, 1, 2, false, 1e-12}, [](double x) { return x - 5; }, false, 3, 5},
        {"a positive variable never reaches 0",
         {0.5, 0.4, 20, true, 1e-12},
         [](double x) { return x + 1; },
         false,
         8.5,
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RootResult r = find_root(c.problem, c.f);
        EXPECT_EQ(r.found, c.found);
        EXPECT_LE(r.evaluations, c.most);
        if (c.found) {
            EXPECT_NEAR(r.x, c.root, 1e-9);
        } else {
            EXPECT_DOUBLE_EQ(r.high, c.root);
        }
    }
}

TEST(LayoutRules, TheLeaningLeverIsFlaggedWithTheChangeThatMakesEveryRuleHold) {
    LayoutInput in = leaning_lever();
    LayoutCheck check = check_layout(in, 4);
    ASSERT_TRUE(check.placed);
    EXPECT_FALSE(layout_holds(check));
    const RuleFinding& lever = finding(check, "lever_upright");
    EXPECT_EQ(lever.verdict, RuleVerdict::FAILS);
    EXPECT_NEAR(lever.value, 8.6, 0.05); // its top towards the cylinder
    ASSERT_TRUE(lever.change.found);
    EXPECT_EQ(lever.change.quantity, "connecting_rod_length");
    EXPECT_EQ(lever.change.from, 400.0);
    EXPECT_NEAR(lever.change.to, 421.29, 0.01);
    // a change that is found meets its own rule; the lead is not asked for, so not checked
    for (const RuleFinding& f : check.findings) {
        SCOPED_TRACE(f.key);
        if (f.verdict == RuleVerdict::FAILS && f.change.found && f.change.dimension >= 0) {
            LayoutInput changed = in;
            dimension(changed.engine.dimensions, f.change.dimension) = f.change.to;
            double v = rule_value(changed, f.key);
            if (f.sense == RuleSense::NEAR) {
                EXPECT_NEAR(v, f.target, f.tolerance + 1e-6);
            } else if (f.sense == RuleSense::AT_MOST) {
                EXPECT_LE(v, f.target);
            } else {
                EXPECT_GE(v, f.target);
            }
        }
    }
    EXPECT_EQ(finding(check, "lead").verdict, RuleVerdict::NOT_CHECKED);

    in.engine.dimensions.connecting_rod_length = lever.change.to;
    LayoutCheck after = check_layout(in, 1);
    EXPECT_TRUE(layout_holds(after));
    EXPECT_NEAR(finding(after, "lever_upright").value, 0, 1e-5);
}

TEST(LayoutRules, RulesWithoutWhatTheyReadAreNotCheckedAndSayWhy) {
    LayoutInput in = leaning_lever();
    in.range_given = false;
    LayoutCheck check = check_layout(in, 1);
    EXPECT_EQ(finding(check, "lifting_arm_toggle").verdict, RuleVerdict::NOT_CHECKED);
    EXPECT_EQ(finding(check, "lifting_arm_toggle").reason, "the reverser's range is not given");
    EXPECT_EQ(finding(check, "die_in_slot").verdict, RuleVerdict::NOT_CHECKED);

    // a slot too short for full gear asks for the slot the die needs; a lead too small for
    // the lever asks for a shorter top section
    in = leaning_lever();
    in.engine.dimensions.connecting_rod_length = 421.29;
    in.slot_half_length = 20;
    in.wanted_lead = 0.5;
    in.link_swing_limit_deg = 20; // it swings 24.08
    check = check_layout(in, 1);
    const RuleFinding& swing = finding(check, "link_swing_limit");
    ASSERT_EQ(swing.verdict, RuleVerdict::FAILS);
    ASSERT_TRUE(swing.change.found);
    EXPECT_LT(swing.change.to, swing.change.from); // a shorter return crank
    LayoutInput shorter = in;
    shorter.engine.dimensions.return_crank_radius = swing.change.to;
    EXPECT_NEAR(rule_value(shorter, "link_swing_limit"), 20 * 0.98, 1e-4); // with room
    const RuleFinding& slot = finding(check, "die_in_slot");
    EXPECT_EQ(slot.verdict, RuleVerdict::FAILS);
    EXPECT_EQ(slot.change.quantity, "link.slot_half_length");
    EXPECT_EQ(slot.change.to, slot.value);
    const RuleFinding& lead = finding(check, "lead");
    EXPECT_EQ(lead.verdict, RuleVerdict::FAILS);
    EXPECT_EQ(lead.change.quantity, "combination_lever_top");
    DimensionSet d = in.engine.dimensions;
    d.combination_lever_top = lead.change.to;
    EXPECT_NEAR(lever_lead(d), 0.5, 1e-4); // (top / whole) x 50 - 4.8
    EXPECT_LT(lead.change.to, lead.change.from);
}
} // namespace

// The rules measure the gear against its line of stroke: the whole engine turned about the axle
// with its line (the frame's points and the line alike, the offset kept) measures as it did.
// (The eccentric rod's angle to the link tail is left out: the link's backset is measured from
// the frame's upright, which the turn does not turn.)
TEST(LayoutRules, AGearTurnedWithItsLineMeasuresAlike) {
    for (double offset : {0.0, 6.0}) {
        SCOPED_TRACE(offset);
        LayoutInput level = leaning_lever();
        level.offset = offset;
        LayoutInput turned = level;
        turned.inclination_deg = 4;
        turn_frame_about_axle(turned.engine.dimensions, 4);
        for (const char* key : {"lever_upright", "lever_swing_even", "union_link_level",
                                "union_link_even", "link_swing_limit"}) {
            SCOPED_TRACE(key);
            const double a = rule_value(level, key), b = rule_value(turned, key);
            ASSERT_FALSE(std::isnan(a));
            EXPECT_NEAR(b, a, 1e-7 * std::max(1.0, std::fabs(a)));
        }
    }
}
