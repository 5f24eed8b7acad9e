// Tests of the mid-gear construction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"
#include "support/example_engines.h"

// A 3-4-5 lever: the part of length p = 5 from the radius-rod joint to the foot leans with the
// foot half a stroke (3) aside, so the top section of 2.5 rises 2.5 * 4/5 = 2 over the spindle
// line at 10 (inside admission) or drops 2 below it (outside), scaled by admission_sign; a
// radius rod of 10 from a pivot 6 below the joint runs 8 along, to x = 30 + 8.
TEST(MidGear, LeverJointHeightFollowsTheAdmission) {
    struct Case {
        double admission_sign, lever_length, joint_y;
    } cases[] = {
        {1, 5.0, 12.0},   // p is the whole lever
        {0.5, 5.0, 11.0}, // any sign above 0 counts as inside here, and scales the rise
        {-1, 7.5, 8.0},   // p leaves out the top section
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.admission_sign);
        auto state = std::make_unique<MechanismState>();
        MechanismState& s = *state;
        DimensionSet& d = s.current_record.dimensions;
        d.admission_sign = c.admission_sign;
        d.combination_lever_length = c.lever_length;
        d.combination_lever_top = 2.5;
        d.stroke = 6;
        d.valve_spindle_height = 10;
        d.radius_rod_length = 10;
        d.link_pivot_x = 30;
        d.link_pivot_y = c.joint_y - 6;
        compute_mid_gear(s);
        EXPECT_NEAR(s.point_y[0][RADIUS_ROD_JOINT], c.joint_y, 1e-12);
        EXPECT_NEAR(s.point_x[0][RADIUS_ROD_JOINT], 38.0, 1e-12);
        EXPECT_NEAR(s.radius_rod_mid_angle, std::atan2(3.0, 4.0), 1e-15);
    }
}

TEST(MidGear, SlotEngineAfterSuspensionEngineTurnsTheArmSideBack) {
    auto state = example_state(example_engine("Pacific 5in"));
    MechanismState& s = *state;
    compute_mid_gear(s);
    EXPECT_EQ(s.lifting_arm_side, 1);
    s.current_record.dimensions = example_engine("Atlantic").dimensions;
    compute_mid_gear(s);
    EXPECT_EQ(s.lifting_arm_side, 0);
}

TEST(MidGear, OtherSupportValueKeepsTheAngleAndSide) {
    auto state = example_state(example_engine("Pacific 5in"));
    MechanismState& s = *state;
    double angle = compute_mid_gear(s);
    s.current_record.dimensions.radius_rod_support = 0;
    EXPECT_EQ(compute_mid_gear(s), angle);
    EXPECT_EQ(s.lifting_arm_side, 1);
    EXPECT_NE(s.run_report.mid_gear & FAILED_MID_GEAR_SUPPORT, 0);
}

// With the eccentric-rod pin below the pivot the link stands at mid gear on both dead centres,
// and a relative angle of 0 puts the arm end exactly where the construction put it.
TEST(MidGear, DeadCentresAndArmEndAtRelativeZero) {
    for (const ExampleEngine& engine : example_engines()) {
        auto state = example_state(engine);
        MechanismState& s = *state;
        s.position_index = 0;
        compute_mid_gear(s);
        double arm_x = s.point_x[0][LIFTING_ARM_END];
        double arm_y = s.point_y[0][LIFTING_ARM_END];
        calculate_at_angle(s, 0);
        EXPECT_EQ(s.crank_direction, 1);
        EXPECT_NEAR(s.point_x[0][LIFTING_ARM_END], arm_x, 1e-9) << engine.name;
        EXPECT_NEAR(s.point_y[0][LIFTING_ARM_END], arm_y, 1e-9) << engine.name;
        s.position_index = 0;
        solve_crank_position(s, 1);
        EXPECT_NEAR(s.link_angle, 0, 1e-12) << engine.name;
        s.position_index = 90;
        solve_crank_position(s, 1);
        EXPECT_NEAR(s.link_angle, 0, 1e-12) << engine.name;
    }
}

TEST(MidGear, DirectionFollowsTheSignOfTheAngle) {
    EXPECT_EQ(direction_for_angle(0.0), 1);
    EXPECT_EQ(direction_for_angle(5 * DEG_TO_RAD), 1);
    EXPECT_EQ(direction_for_angle(-5 * DEG_TO_RAD), -1);
}
