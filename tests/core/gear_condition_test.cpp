// Tests of the gear as it stands: the crank axle risen on its springs against the frame, with
// the valve kept as set on the drawn gear; the drawn gear untouched when nothing is asked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/cylinder_line.h"
#include "core/gear_condition.h"
#include "support/example_engines.h"

namespace {
GearCondition condition_of(std::optional<ValveSetting> valve, double rise) {
    GearCondition c;
    c.valve = valve;
    c.axle_rise = rise;
    return c;
}

std::unique_ptr<MechanismState> state_of(const EngineRecord& engine, const CylinderLine& line) {
    auto s = std::make_unique<MechanismState>();
    s->current_record = engine;
    s->cylinder_line = line;
    return s;
}

double distance(const MechanismState& s, int i, int a, int b) {
    return std::hypot(s.point_x[i][a] - s.point_x[i][b], s.point_y[i][a] - s.point_y[i][b]);
}

bool same_bits(const NotchFigures& a, const NotchFigures& b) {
    return std::memcmp(a.events, b.events, sizeof a.events) == 0 &&
           std::memcmp(&a.summary, &b.summary, sizeof a.summary) == 0 &&
           std::memcmp(&a.die_deflection, &b.die_deflection, sizeof a.die_deflection) == 0 &&
           std::memcmp(&a.gear.valve_travel, &b.gear.valve_travel, sizeof(double)) == 0;
}
} // namespace

// The Atlantic (rod 120, crank 14) with its axle 2 higher: worked by hand, the line of stroke
// stands 2 below the axle, so the dead centres are where rod plus crank and rod less crank
// reach a line 2 away: sqrt(134^2 - 4) and sqrt(106^2 - 4) along it, the true stroke their
// difference, and at position 0 (inside admission: the outer one) the pin points 2/134 below
// the line. The frame's pivots come down by 2 and the parts keep their drawn make.
TEST(GearCondition, TheAxleRiseWorkedByHand) {
    const EngineRecord engine = record_of("Atlantic");
    const double rise = 2;
    auto drawn = state_of(engine, AXLE_LINE);
    calculate_and_centre(*drawn, 15);
    auto risen = state_of(engine, AXLE_LINE);
    calculate_in_condition(*risen, 15, condition_of(std::nullopt, rise));
    const MechanismState& s = *risen;

    const double outer = std::sqrt(134.0 * 134.0 - 4), inner = std::sqrt(106.0 * 106.0 - 4);
    EXPECT_NEAR(s.piston_travel[0], (outer - inner) / 2, 1e-9); // at the outer dead centre
    EXPECT_NEAR(s.point_x[0][CROSSHEAD_PIN], outer, 1e-9);
    EXPECT_NEAR(s.point_x[0][CRANK_PIN], 14 * std::sqrt(1 - (2 / 134.0) * (2 / 134.0)), 1e-9);
    EXPECT_NEAR(s.point_y[0][CRANK_PIN], -14 * 2 / 134.0, 1e-9);
    EXPECT_NEAR(s.point_x[0][LIFTING_ARM_END], drawn->point_x[0][LIFTING_ARM_END], 1e-9);
    EXPECT_NEAR(s.point_y[0][LIFTING_ARM_END], drawn->point_y[0][LIFTING_ARM_END] - rise, 1e-9);
    EXPECT_EQ(s.mid_gear_angle, drawn->mid_gear_angle); // the reverser's notch against the frame
    EXPECT_EQ(s.link_foot_angle, drawn->link_foot_angle);

    for (int i = 0; i < POSITION_COUNT; i += 7) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.run_report.position[i], 0);
        EXPECT_DOUBLE_EQ(s.point_y[i][LINK_PIVOT], 26);
        EXPECT_DOUBLE_EQ(s.point_y[i][WEIGHSHAFT], 36);
        EXPECT_NEAR(s.point_y[i][CROSSHEAD_PIN], -2, 1e-12);
        EXPECT_NEAR(s.point_y[i][DROP_LINK_FOOT], -12, 1e-12);
        EXPECT_NEAR(s.point_y[i][VALVE_SPINDLE_JOINT], 24, 1e-12);
        // the return crank is keyed to the main crank as drawn; the rods keep their lengths
        EXPECT_NEAR(distance(s, i, RETURN_CRANK_PIN, CRANK_PIN), drawn->return_crank_length, 1e-9);
        EXPECT_NEAR(distance(s, i, ECCENTRIC_ROD_FOOT, RETURN_CRANK_PIN),
                    drawn->eccentric_rod_length, 1e-9);
        EXPECT_NEAR(distance(s, i, ECCENTRIC_ROD_FOOT, LINK_PIVOT), 14, 1e-9);
        // the valve is measured from the centre the drawn gear has at this notch
        EXPECT_DOUBLE_EQ(s.valve_travel[i],
                         s.point_x[i][VALVE_SPINDLE_JOINT] - drawn->valve_centre);
    }
}

// On an inclined, offset line, with the valve set and its spindle long: the valve's place
// against the frame (the spindle joint moved back into the frame's coordinates and measured
// along the drawn line) less the setting's centre, plus the spindle's error.
TEST(GearCondition, OnAnInclinedLineTheValveStaysWithTheFrame) {
    const EngineRecord engine = record_of("Atlantic");
    const CylinderLine line{6, 3};
    const double rise = -1.5;
    const ValveSetting setting{10, 0.02};
    const double kept = set_valve_centre(engine, line, setting);
    auto risen = state_of(engine, line);
    calculate_in_condition(*risen, 20, condition_of(setting, rise));
    const StrokeFrame frame = stroke_frame(line);
    for (int i = 0; i < POSITION_COUNT; i += 11) {
        double x = risen->point_x[i][VALVE_SPINDLE_JOINT];
        double y = risen->point_y[i][VALVE_SPINDLE_JOINT] + rise; // the frame's coordinates
        EXPECT_NEAR(risen->valve_travel[i], distance_along(frame, x, y) - kept + 0.02, 1e-9) << i;
    }
    EXPECT_NEAR(risen->cylinder_line.offset, 3 + 1.5 * std::cos(6 * PI / 180), 1e-12);
    EXPECT_EQ(risen->cylinder_line.inclination_deg, 6);
}

// A rise that tends to nothing gives the drawn figures; nothing asked gives them to the bit,
// with or without the crank side's tables.
TEST(GearCondition, TheDrawnGearIsTodaysAndTheRiseIsContinuous) {
    const EngineRecord engine = record_of("Pacific 5in");
    for (double angle : {-15.0, 0.0, 18.0}) {
        SCOPED_TRACE(angle);
        NotchFigures drawn = calculate_notch(engine, AXLE_LINE, angle);
        EXPECT_TRUE(same_bits(calculate_notch_in_condition(engine, AXLE_LINE, angle, {}), drawn));
        const ValveSetting setting{5, 0.01};
        EXPECT_TRUE(same_bits(
            calculate_notch_in_condition(engine, AXLE_LINE, angle, condition_of(setting, 0)),
            calculate_notch_as_set(engine, AXLE_LINE, angle, setting)));
        NotchFigures near = calculate_notch_in_condition(engine, AXLE_LINE, angle,
                                                         condition_of(std::nullopt, 1e-7));
        EXPECT_NEAR(near.summary.lead_head_end, drawn.summary.lead_head_end, 1e-5);
        EXPECT_NEAR(near.summary.lead_crank_end, drawn.summary.lead_crank_end, 1e-5);
        for (int k = 0; k < EVENT_COUNT; ++k)
            if (std::isfinite(drawn.events[k])) {
                EXPECT_NEAR(near.events[k], drawn.events[k], 1e-4) << k;
            }

        const GearCondition risen = condition_of(setting, 0.3);
        CrankSideTables tables;
        make_condition_tables(engine, AXLE_LINE, risen, tables);
        EXPECT_TRUE(
            same_bits(calculate_notch_in_condition(engine, AXLE_LINE, angle, risen, {}, &tables),
                      calculate_notch_in_condition(engine, AXLE_LINE, angle, risen)));
    }
}

// A rise the crank cannot follow to the cylinder is named with its figures; rod less crank
// is 106 on the Atlantic, and an offset line moves the limit by its offset.
TEST(GearCondition, ARiseTheCrankCannotReachIsNamed) {
    const DimensionSet d = record_of("Atlantic").dimensions;
    struct Case {
        CylinderLine line;
        double rise;
        const char* named; // empty: accepted
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {AXLE_LINE, 105.9, ""},
        {AXLE_LINE, 106,
         "axle rise 106: the crank cannot reach the cylinder's dead centres, for "
         "the line of stroke would stand 106 from the axle, and the connecting "
         "rod less the crank radius reaches 106"},
        {AXLE_LINE, -107, "axle rise -107: the crank cannot reach"},
        {{0, 30}, -76, "would stand 106 from the axle"},
        {{0, 30}, 76, ""},
        {AXLE_LINE, nan, "axle rise nan: it must be a finite length"},
    };
    for (const Case& c : cases) {
        std::string problem = axle_rise_problem(d, c.line, c.rise);
        if (*c.named == '\0')
            EXPECT_EQ(problem, "") << c.rise;
        else
            EXPECT_NE(problem.find(c.named), std::string::npos) << problem;
    }
}
