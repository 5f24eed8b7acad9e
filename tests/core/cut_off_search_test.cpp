// Tests of the search for the lifting-arm setting of an asked cut-off, and of full gear.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "core/cut_off_search.h"
#include "support/example_engines.h"

namespace {
// Same figure to the last bit; two missing figures are the same too.
bool same(double a, double b) {
    // memcmp is stricter than ==: it tells 0.0 from -0.0. NaNs are taken first because two of them
    // may differ in their bits.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Sets the range alone and leaves the other limits at their defaults, so a test can add a slot
// length to the result.
NotchingLimits range_limits(double back, double forward) {
    NotchingLimits limits;
    limits.range_given = true;
    limits.back_deg = back;
    limits.forward_deg = forward;
    return limits;
}
} // namespace

TEST(CutOffSearch, FindsTheAskedCutOffInEitherGear) {
    NotchingLimits limits;
    for (const ExampleEngine& e : example_engines())
        for (int gear : {FORWARD_GEAR, BACK_GEAR}) {
            SCOPED_TRACE(e.name + (gear == FORWARD_GEAR ? " forward" : " back"));
            EngineRecord engine = record_of(e.name);
            GearScan scan = scan_gear(engine, AXLE_LINE, gear, 75, false, limits);
            double reach = 0;
            for (double target : {15.0, 40.0, 75.0}) {
                NotchSearch found = find_cut_off(engine, AXLE_LINE, scan, target, limits);
                ASSERT_TRUE(found.found) << found.reason;
                const NotchFigures& n = found.notch;
                EXPECT_NEAR(mean_cut_off(n), target, CUT_OFF_TOLERANCE);
                EXPECT_EQ(n.crank_direction, gear);
                EXPECT_GT(gear * n.angle_deg, reach); // notching out for longer cut-offs
                reach = gear * n.angle_deg;
                EXPECT_LE(found.evaluations, 12);
                // the notch is the calculation at that angle from a fresh start
                NotchFigures again = calculate_notch(engine, AXLE_LINE, n.angle_deg);
                for (int k = 0; k < EVENT_COUNT; ++k)
                    EXPECT_TRUE(same(again.events[k], n.events[k]));
                EXPECT_TRUE(same(again.gear.die_slip, n.gear.die_slip));
            }
        }
}

TEST(CutOffSearch, EachSearchDependsOnItsInputsOnly) {
    NotchingLimits limits;
    EngineRecord mogul = record_of("Mogul");
    GearScan scan = scan_gear(mogul, AXLE_LINE, BACK_GEAR, 75, false, limits);
    NotchSearch shared = find_cut_off(mogul, AXLE_LINE, scan, 40, limits);
    calculate_notch(record_of("Pacific 5in"), AXLE_LINE, 30); // leaves other tables behind
    NotchSearch alone = find_cut_off_setting(mogul, AXLE_LINE, BACK_GEAR, 40, limits);
    ASSERT_TRUE(shared.found && alone.found);
    EXPECT_TRUE(same(shared.notch.angle_deg, alone.notch.angle_deg));
    EXPECT_TRUE(same(mean_cut_off(shared.notch), mean_cut_off(alone.notch)));
}

TEST(CutOffSearch, CutOffsThatCannotBeReachedSayWhy) {
    EngineRecord atlantic = record_of("Atlantic");
    struct Case {
        int gear;
        double target;
        NotchingLimits limits;
        std::string reason;
    };
    const Case cases[] = {
        {FORWARD_GEAR,
         3,
         {},
         "a cut-off of 3 % cannot be reached in forward gear: the least is 5.29 % at mid gear"},
        {FORWARD_GEAR, 90, range_limits(-20, 25),
         "a cut-off of 90 % cannot be reached in forward gear: the most is 79.25 % at 25.0000 deg "
         "(the range ends there)"},
        {FORWARD_GEAR,
         99,
         {},
         "a cut-off of 99 % cannot be reached in forward gear: the most is 85.54 % at 47.2043 deg "
         "(the notching ends there; the lifting arm passes its toggle at 50.0000 deg)"},
        {BACK_GEAR, 80, range_limits(0, 25),
         "a cut-off of 80 % cannot be reached in back gear: the most is 4.98 % at mid gear (the "
         "range ends there)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        NotchSearch found = find_cut_off_setting(atlantic, AXLE_LINE, c.gear, c.target, c.limits);
        EXPECT_FALSE(found.found);
        EXPECT_EQ(found.reason, c.reason);
    }
}

// A cut-off between the scan's last step and the end of the usable notching is found there,
// whatever ends the notching: the die at the slot's end, the toggle, a setting that cannot be
// placed.
TEST(CutOffSearch, SearchesReachTheExactEndOfTheNotching) {
    NotchingLimits slot;
    slot.checks.link_slot_half_length = 3;
    struct Case {
        const char* engine;
        int gear;
        NotchingLimits limits;
        double last_step_deg;
    };
    const Case cases[] = {
        {"Mogul", FORWARD_GEAR, slot, 5},    {"Mogul", BACK_GEAR, slot, -5},
        {"Atlantic", FORWARD_GEAR, {}, 45},  {"Pacific 5in", FORWARD_GEAR, {}, 70},
        {"Pacific 5in", BACK_GEAR, {}, -75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + (c.gear == FORWARD_GEAR ? " forward" : " back"));
        EngineRecord engine = record_of(c.engine);
        GearScan scan = scan_gear(engine, AXLE_LINE, c.gear, 0, true, c.limits);
        ASSERT_TRUE(scan.edge);
        ASSERT_GE(scan.notches.size(), 2u);
        const NotchFigures& step = scan.notches[scan.notches.size() - 2];
        const NotchFigures& edge = scan.notches.back();
        EXPECT_EQ(step.angle_deg, c.last_step_deg);
        // the edge is usable and a hair beyond it is not
        NotchingEnd problem;
        EXPECT_TRUE(notch_usable(edge, problem));
        NotchFigures past =
            calculate_notch(engine, AXLE_LINE, edge.angle_deg + c.gear * 1e-6, c.limits.checks);
        EXPECT_FALSE(notch_usable(past, problem));

        double target = 0.5 * (mean_cut_off(step) + mean_cut_off(edge));
        for (const GearScan& s :
             {scan, scan_gear(engine, AXLE_LINE, c.gear, 99, false, c.limits)}) {
            NotchSearch found = find_cut_off(engine, AXLE_LINE, s, target, c.limits);
            ASSERT_TRUE(found.found) << found.reason;
            EXPECT_NEAR(mean_cut_off(found.notch), target, CUT_OFF_TOLERANCE);
            EXPECT_GT(c.gear * found.notch.angle_deg, c.gear * step.angle_deg);
            EXPECT_LT(c.gear * found.notch.angle_deg, c.gear * edge.angle_deg);
        }
    }
}

// With a 3.0 slot the Mogul's die reaches the slot's end between 5 and 10 degrees out: 45 % and
// 55 % lie before full gear in both gears, and all but back gear's 45 % beyond the 5 degree step.
TEST(CutOffSearch, ShortSlotCutOffsLieBeforeFullGear) {
    EngineRecord mogul = record_of("Mogul");
    NotchingLimits slot;
    slot.checks.link_slot_half_length = 3;
    struct Case {
        int gear;
        double target;
        bool beyond_the_step;
    };
    const Case cases[] = {{FORWARD_GEAR, 45, true},
                          {FORWARD_GEAR, 55, true},
                          {BACK_GEAR, 45, false},
                          {BACK_GEAR, 55, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gear * c.target);
        GearScan scan = scan_gear(mogul, AXLE_LINE, c.gear, 75, true, slot);
        NotchSearch full = find_full_gear(mogul, AXLE_LINE, scan, slot);
        ASSERT_TRUE(full.found) << full.reason;
        NotchSearch found = find_cut_off(mogul, AXLE_LINE, scan, c.target, slot);
        ASSERT_TRUE(found.found) << found.reason;
        double out = c.gear * found.notch.angle_deg;
        EXPECT_NEAR(mean_cut_off(found.notch), c.target, CUT_OFF_TOLERANCE);
        EXPECT_EQ(out > 5.0, c.beyond_the_step) << out;
        EXPECT_LT(out, c.gear * full.notch.angle_deg);
        EXPECT_FALSE(any_meaningless(found.notch.checks));
        // the search alone, whose scan stops once the target is covered, agrees
        NotchSearch alone = find_cut_off_setting(mogul, AXLE_LINE, c.gear, c.target, slot);
        EXPECT_TRUE(same(alone.notch.angle_deg, found.notch.angle_deg));
    }
}

TEST(CutOffSearch, FullGearIsTheRangeEndOrTheDieAtTheSlotEnd) {
    EngineRecord pacific = record_of("Pacific 5in");
    NotchingLimits range = range_limits(-25, 25);
    NotchingLimits slot;
    slot.checks.link_slot_half_length = 15;
    NotchingLimits both = range;
    both.checks.link_slot_half_length = 15;
    for (int gear : {FORWARD_GEAR, BACK_GEAR}) {
        SCOPED_TRACE(gear);
        NotchSearch at_range = find_full_gear(
            pacific, AXLE_LINE, scan_gear(pacific, AXLE_LINE, gear, 0, true, range), range);
        ASSERT_TRUE(at_range.found) << at_range.reason;
        EXPECT_EQ(at_range.notch.angle_deg, 25.0 * gear);

        NotchSearch at_slot = find_full_gear(
            pacific, AXLE_LINE, scan_gear(pacific, AXLE_LINE, gear, 0, true, slot), slot);
        ASSERT_TRUE(at_slot.found) << at_slot.reason;
        const GearFigures& g = at_slot.notch.gear;
        double reach = std::max(std::fabs(g.die_offset_min), std::fabs(g.die_offset_max));
        EXPECT_LE(reach, 15.0); // inside the slot, to the search's tolerance
        EXPECT_GT(reach, 15.0 - 1e-6);
        EXPECT_FALSE(any_meaningless(at_slot.notch.checks));
        EXPECT_LT(gear * at_slot.notch.angle_deg, 25.0);

        // with both, the nearer end
        NotchSearch nearer = find_full_gear(
            pacific, AXLE_LINE, scan_gear(pacific, AXLE_LINE, gear, 0, true, both), both);
        EXPECT_TRUE(same(nearer.notch.angle_deg, at_slot.notch.angle_deg));
    }
    NotchSearch unknown = find_full_gear(
        pacific, AXLE_LINE, scan_gear(pacific, AXLE_LINE, FORWARD_GEAR, 0, true, {}), {});
    EXPECT_FALSE(unknown.found);
    EXPECT_EQ(unknown.reason, "full gear needs the lifting arm's range or the link slot's length");
}

// Each trial works on a state of its own: searches on two threads at once find what one
// search alone finds, to the last bit.
TEST(CutOffSearch, SearchesOnTwoThreadsAgreeWithOneAlone) {
    NotchingLimits limits;
    EngineRecord mogul = record_of("Mogul"), pacific = record_of("Pacific 5in");
    NotchSearch mogul_alone = find_cut_off_setting(mogul, AXLE_LINE, FORWARD_GEAR, 35, limits);
    NotchSearch pacific_alone = find_cut_off_setting(pacific, AXLE_LINE, BACK_GEAR, 65, limits);
    NotchSearch mogul_threaded, pacific_threaded;
    std::thread first(
        [&] { mogul_threaded = find_cut_off_setting(mogul, AXLE_LINE, FORWARD_GEAR, 35, limits); });
    std::thread second([&] {
        pacific_threaded = find_cut_off_setting(pacific, AXLE_LINE, BACK_GEAR, 65, limits);
    });
    first.join();
    second.join();
    EXPECT_TRUE(same(mogul_threaded.notch.angle_deg, mogul_alone.notch.angle_deg));
    EXPECT_TRUE(same(pacific_threaded.notch.angle_deg, pacific_alone.notch.angle_deg));
    EXPECT_TRUE(same(pacific_threaded.notch.gear.die_slip, pacific_alone.notch.gear.die_slip));
}

// A scan may start from notches calculated already (a sweep's rows, of both gears, in any
// order): those of its gear are its first steps, nearest mid gear first and taken as they are,
// mid gear is calculated before them only when the nearest lies above the lowest cut-off
// asked, and the steps go on from the last of them.
TEST(CutOffSearch, AScanFromKnownNotchesTakesThemAsItsFirstSteps) {
    EngineRecord engine = record_of("Atlantic");
    std::vector<NotchFigures> known;
    for (double angle : {-10.0, 12.0, 0.0, 3.0, 7.0})
        known.push_back(calculate_notch(engine, AXLE_LINE, angle));
    const double at_3 = mean_cut_off(known[3]);
    struct Case {
        double down_to;
        std::vector<double> first_angles;
        int calculated_before_the_steps;
    } cases[] = {
        {at_3 - 1, {0, 3, 7, 12, 17, 22}, 1}, // a cut-off nearer mid gear: mid gear first
        {at_3, {3, 7, 12, 17, 22}, 0},        // the nearest notch is low enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.down_to);
        GearScan scan = scan_gear(engine, AXLE_LINE, FORWARD_GEAR, 75, false, {}, known, c.down_to);
        ASSERT_GE(scan.notches.size(), c.first_angles.size());
        for (size_t i = 0; i < c.first_angles.size(); ++i)
            EXPECT_EQ(scan.notches[i].angle_deg, c.first_angles[i]) << i;
        EXPECT_EQ(scan.end, NotchingEnd::COVERED);
        EXPECT_GE(mean_cut_off(scan.notches.back()), 75);
        const size_t given = 3; // 3, 7 and 12 deg
        EXPECT_EQ(scan.evaluations, static_cast<int>(scan.notches.size() - given)); // the others
        const NotchFigures& taken =
            scan.notches[static_cast<size_t>(c.calculated_before_the_steps)];
        EXPECT_TRUE(same(taken.events[HEAD_CUT_OFF], known[3].events[HEAD_CUT_OFF]));
    }
}
