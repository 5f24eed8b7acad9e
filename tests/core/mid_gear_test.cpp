// Tests of the mid-gear construction.
#include <gtest/gtest.h>

#include <cmath>

#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"
#include "support/example_engines.h"

TEST(MidGear, LeverJointHeightFollowsTheAdmission) {
    for (const char* name : {"Atlantic", "Mogul"}) {
        load_example(example_engine(name));
        const DimensionSet& d = current_record.dimensions;
        compute_mid_gear();
        double p = d.admission_sign > 0 ? d.combination_lever_length
                                        : d.combination_lever_length - d.combination_lever_top;
        double rise = d.combination_lever_top * std::sqrt(1 - d.stroke * d.stroke / (4 * p * p));
        EXPECT_NEAR(point_y[0][RADIUS_ROD_JOINT] - d.valve_spindle_height,
                    d.admission_sign * rise, 1e-12)
            << name;
    }
}

TEST(MidGear, SlotEngineAfterSuspensionEngineTurnsTheArmSideBack) {
    load_example(example_engine("Pacific 5in"));
    compute_mid_gear();
    EXPECT_EQ(lifting_arm_side, 1);
    current_record.dimensions = example_engine("Atlantic").dimensions;
    compute_mid_gear();
    EXPECT_EQ(lifting_arm_side, 0);
}

TEST(MidGear, OtherSupportValueKeepsTheAngleAndSide) {
    load_example(example_engine("Pacific 5in"));
    double angle = compute_mid_gear();
    current_record.dimensions.radius_rod_support = 0;
    EXPECT_EQ(compute_mid_gear(), angle);
    EXPECT_EQ(lifting_arm_side, 1);
    EXPECT_NE(run_report.mid_gear & FAILED_MID_GEAR_SUPPORT, 0);
}

// With the eccentric-rod pin below the pivot the link stands at mid gear on both dead centres,
// and a relative angle of 0 puts the arm end exactly where the construction put it.
TEST(MidGear, DeadCentresAndArmEndAtRelativeZero) {
    for (const ExampleEngine& engine : example_engines()) {
        load_example(engine);
        position_index = 0;
        compute_mid_gear();
        double arm_x = point_x[0][LIFTING_ARM_END];
        double arm_y = point_y[0][LIFTING_ARM_END];
        calculate_at_angle(0);
        EXPECT_EQ(crank_direction, 1);
        EXPECT_NEAR(point_x[0][LIFTING_ARM_END], arm_x, 1e-9) << engine.name;
        EXPECT_NEAR(point_y[0][LIFTING_ARM_END], arm_y, 1e-9) << engine.name;
        position_index = 0;
        solve_crank_position(1);
        EXPECT_NEAR(link_angle, 0, 1e-12) << engine.name;
        position_index = 90;
        solve_crank_position(1);
        EXPECT_NEAR(link_angle, 0, 1e-12) << engine.name;
    }
}

TEST(MidGear, DirectionFollowsTheSignOfTheAngle) {
    EXPECT_EQ(direction_for_angle(0.0), 1);
    EXPECT_EQ(direction_for_angle(5 * DEG_TO_RAD), 1);
    EXPECT_EQ(direction_for_angle(-5 * DEG_TO_RAD), -1);
}
