// tests/core/cylinder_line_test.cpp: inclined and offset cylinders: the crosshead, the dead
// centres and the true stroke worked by hand, the members square to the line, a gear turned
// with its line, and the lines that are refused.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/cylinder_line.h"
#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "support/example_engines.h"

namespace {
// Crank 10 (stroke 20), connecting rod 50, the line 5 above the axle and rising at 30 deg: the
// numbers of the cases worked by hand below.
std::unique_ptr<MechanismState> worked_engine() {
    auto state = example_state(example_engine("Atlantic"));
    state->current_record.dimensions.stroke = 20;
    state->current_record.dimensions.connecting_rod_length = 50;
    state->cylinder_line = {30, 5};
    return state;
}

double distance(const MechanismState& s, int i, int a, int b) {
    return std::hypot(s.point_x[i][a] - s.point_x[i][b], s.point_y[i][a] - s.point_y[i][b]);
}
} // namespace

// The dead centres: the axle 5 below the line, crosshead, pin and axle in one line.
//   outer: along = sqrt(60^2 - 5^2) = 59.791304, the pin at asin(5/60) = 4.780192 deg
//   inner: along = sqrt(40^2 - 5^2) = 39.686270, the pin at 180 + asin(5/40) = 187.180756 deg
//   stroke 59.791304 - 39.686270 = 20.105034; from the outer dead centre clockwise the pin
//   reaches the inner one after 180 + 4.780192 - 7.180756 = 177.599436 deg, anticlockwise after
//   182.400564 deg.
TEST(CylinderLine, TrueStrokeAndDeadCentresOfAnOffsetLine) {
    auto state = worked_engine();
    const DimensionSet& d = state->current_record.dimensions;
    DeadCentres c = dead_centres(d, state->cylinder_line);
    EXPECT_NEAR(c.outer_along, 59.791304, 1e-6);
    EXPECT_NEAR(c.inner_along, 39.686270, 1e-6);
    EXPECT_NEAR(c.stroke, 20.105034, 1e-6);
    EXPECT_NEAR(c.outer_angle * 180 / PI, 4.780192, 1e-6);
    EXPECT_NEAR(c.inner_angle * 180 / PI, 187.180756, 1e-6);
    EXPECT_NEAR(first_dead_centre_angle(d, state->cylinder_line) * 180 / PI, 34.780192, 1e-6);
    EXPECT_NEAR(second_dead_centre_turn(d, state->cylinder_line, 1) * 180 / PI, 177.599436, 1e-6);
    EXPECT_NEAR(second_dead_centre_turn(d, state->cylinder_line, -1) * 180 / PI, 182.400564, 1e-6);
    // outside admission starts at the inner dead centre: the turns change places
    DimensionSet outside = d;
    outside.admission_sign = -1;
    EXPECT_NEAR(first_dead_centre_angle(outside, state->cylinder_line) * 180 / PI, 217.180756,
                1e-6);
    EXPECT_NEAR(second_dead_centre_turn(outside, state->cylinder_line, 1) * 180 / PI, 182.400564,
                1e-6);
    // inclination alone leaves them half a turn apart and the stroke twice the crank
    CylinderLine inclined{30, 0};
    EXPECT_NEAR(dead_centres(d, inclined).stroke, 20, 1e-12);
    EXPECT_NEAR(second_dead_centre_turn(d, inclined, 1), PI, 1e-12);

    // in a run the piston travel is measured from mid stroke: half the true stroke at position
    // 0, and never beyond it either way
    calculate_at_angle(*state, 10);
    EXPECT_NEAR(state->piston_travel[0], c.stroke / 2, 1e-9);
    for (int i = 0; i < POSITION_COUNT; ++i)
        EXPECT_LE(std::fabs(state->piston_travel[i]), c.stroke / 2 + 1e-9) << "position " << i;
    EXPECT_NEAR(state->piston_travel[89], -c.stroke / 2, 1e-3); // 178 deg, near 177.6
}

// The crosshead along the line at crank angle c, the pin at 4.780192 - c deg from the line:
//   along = 10 cos(phi) + sqrt(50^2 - (10 sin(phi) - 5)^2), then x = along cos 30 - 5 sin 30,
//   y = along sin 30 + 5 cos 30. At c = 90 the pin is 10 * (1/12) along and
//   -5 - 10 sqrt(1 - 1/144) = -14.965221 high: along = 0.833333 + 47.707886 = 48.541218.
TEST(CylinderLine, CrossheadOnAnInclinedOffsetLine) {
    const struct {
        int position;
        double along, x, y;
    } CASES[] = {
        {0, 59.791304, 49.280788, 34.225779},   // the outer dead centre
        {45, 48.541218, 39.537928, 28.600736},  // crank at 90 deg
        {90, 39.693339, 31.875440, 24.176797},  // 180 deg, just past the inner dead centre
        {125, 45.641939, 37.027079, 27.151097}, // 250 deg
    };
    auto state = worked_engine();
    MechanismState& s = *state;
    compute_mid_gear(s);
    double mid = (59.791304 + 39.686270) / 2;
    for (const auto& c : CASES) {
        SCOPED_TRACE("position " + std::to_string(c.position));
        s.position_index = static_cast<int16_t>(c.position);
        solve_crank_position(s, 1);
        EXPECT_NEAR(s.point_x[c.position][CROSSHEAD_PIN], c.x, 1e-6);
        EXPECT_NEAR(s.point_y[c.position][CROSSHEAD_PIN], c.y, 1e-6);
        EXPECT_NEAR(s.piston_travel[c.position], c.along - mid, 1e-6);
        EXPECT_NEAR(distance(s, c.position, CRANK_PIN, CROSSHEAD_PIN), 50, 1e-9);
        EXPECT_NEAR(distance(s, c.position, CRANK_PIN, AXLE_CENTRE), 10, 1e-9);
    }
}

// On an inclined, offset line every member keeps its length, the crosshead stays on the line,
// the drop link hangs square to it from crosshead_pin_to_drop_link back along it, and the valve
// spindle joint runs at valve_spindle_height above it with the valve measured along it.
TEST(CylinderLine, MembersSquareToTheLine) {
    const CylinderLine LINES[] = {{4, 0.1}, {-2.5, -0.08}, {12, 0}}; // offsets in strokes
    for (const char* name : {"Atlantic", "Pacific 5in"})
        for (const CylinderLine& line : LINES) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(line.inclination_deg) +
                         " deg, offset " + std::to_string(line.offset));
            auto state = example_state(example_engine(name));
            MechanismState& s = *state;
            const DimensionSet& d = s.current_record.dimensions;
            s.cylinder_line = {line.inclination_deg, line.offset * d.stroke};
            calculate_at_angle(s, 12);
            ASSERT_EQ(failed_position_count(s), 0);
            StrokeFrame f = stroke_frame(s.cylinder_line);
            for (int i = 0; i < POSITION_COUNT; i += 7) {
                const double* x = s.point_x[i];
                const double* y = s.point_y[i];
                EXPECT_NEAR(height_above(f, x[CROSSHEAD_PIN], y[CROSSHEAD_PIN]), 0, 1e-9);
                double dx = x[DROP_LINK_FOOT] - x[CROSSHEAD_PIN];
                double dy = y[DROP_LINK_FOOT] - y[CROSSHEAD_PIN];
                EXPECT_NEAR(dx * f.along_x + dy * f.along_y, -d.crosshead_pin_to_drop_link, 1e-9);
                EXPECT_NEAR(dy * f.along_x - dx * f.along_y, -d.drop_link_length, 1e-9);
                EXPECT_NEAR(height_above(f, x[VALVE_SPINDLE_JOINT], y[VALVE_SPINDLE_JOINT]),
                            d.valve_spindle_height, 1e-9);
                EXPECT_NEAR(distance_along(f, x[VALVE_SPINDLE_JOINT], y[VALVE_SPINDLE_JOINT]),
                            s.valve_travel[i], 1e-9);
                EXPECT_NEAR(distance(s, i, CROSSHEAD_PIN, CRANK_PIN), d.connecting_rod_length,
                            1e-9);
                EXPECT_NEAR(distance(s, i, RETURN_CRANK_PIN, CRANK_PIN), s.return_crank_length,
                            1e-9);
                EXPECT_NEAR(distance(s, i, ECCENTRIC_ROD_FOOT, RETURN_CRANK_PIN),
                            s.eccentric_rod_length, 1e-9);
                EXPECT_NEAR(distance(s, i, LEVER_FOOT, DROP_LINK_FOOT), d.anchor_link_length, 1e-9);
                // within the iteration's last step, as on the axle line
                EXPECT_NEAR(distance(s, i, RADIUS_ROD_JOINT, DIE_BLOCK), d.radius_rod_length,
                            2e-6 * std::fabs(s.valve_travel[i]) / 1.8);
                EXPECT_EQ(x[LINK_PIVOT], d.link_pivot_x); // the frame stays where it is
                EXPECT_EQ(y[WEIGHSHAFT], d.weighshaft_y);
            }
        }
}

// An engine on a line inclined by a, with its frame points turned by a about the axle, is the
// engine on the axle line turned as a whole: the same valve travel along the line, the same
// piston travel, die deflection and events, mid gear included.
TEST(CylinderLine, AGearTurnedWithItsLineMovesAlike) {
    for (const char* name : {"Atlantic", "Mogul", "Pacific 5in"})
        for (double a : {7.0, -11.0}) {
            SCOPED_TRACE(std::string(name) + " turned " + std::to_string(a) + " deg");
            auto level = example_state(example_engine(name));
            auto turned = example_state(example_engine(name));
            turn_frame_about_axle(turned->current_record.dimensions, a);
            turned->cylinder_line = {a, 0};
            calculate_and_centre(*level, 10);
            calculate_and_centre(*turned, 10);
            ASSERT_EQ(failed_position_count(*turned), 0);
            // positive downwards: an arm reaching towards +x rises as the gear turns
            double arm_turn = level->lifting_arm_side == 0 ? -a : a;
            EXPECT_NEAR(turned->mid_gear_angle, level->mid_gear_angle + arm_turn * PI / 180, 1e-9);
            EXPECT_NEAR(turned->die_deflection, level->die_deflection, 1e-9);
            for (int i = 0; i < POSITION_COUNT; ++i) {
                EXPECT_NEAR(turned->valve_travel[i], level->valve_travel[i], 1e-7) << i;
                EXPECT_NEAR(turned->piston_travel[i], level->piston_travel[i], 1e-9) << i;
            }
            compute_valve_summary(*level);
            compute_valve_summary(*turned);
            for (int e = 0; e < EVENT_COUNT; ++e)
                EXPECT_NEAR(turned->valve_events[e], level->valve_events[e], 1e-5) << e;
        }
}

// The lead at the second dead centre of an offset line is read where the crank truly is then,
// not at position 90: the parabola through the positions about it gives the valve at the turn.
TEST(CylinderLine, ValveAtTheTrueSecondDeadCentre) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    s.cylinder_line = {0, 6};
    calculate_at_angle(s, 15);
    double at = second_dead_centre_turn(s.current_record.dimensions, s.cylinder_line, 1) * 90 / PI;
    ASSERT_LT(at, 89.9); // the offset brings it well before position 90
    int j = static_cast<int>(std::lround(at));
    double v = valve_at_second_dead_centre(s);
    EXPECT_GT(v, std::min(s.valve_travel[j - 1], s.valve_travel[j + 1]));
    EXPECT_LT(v, std::max(s.valve_travel[j - 1], s.valve_travel[j + 1]));
    EXPECT_NE(v, s.valve_travel[90]);
    EXPECT_EQ(s.valve_centre, (s.valve_travel[0] + v) * 0.5);
    // a straight line through three positions is read exactly
    for (int i = j - 1; i <= j + 1; ++i)
        s.valve_travel[i] = 3 + 0.5 * i;
    EXPECT_NEAR(valve_at_second_dead_centre(s), 3 + 0.5 * at, 1e-12);
}

TEST(CylinderLine, LinesTheCrankCannotRunOnAreRefused) {
    DimensionSet d = example_engine("Atlantic").dimensions; // rod 120, crank 14: reach 106
    const struct {
        CylinderLine line;
        bool refused;
    } CASES[] = {
        {{0, 0}, false},  {{44.9, 0}, false},    {{-44.9, 105.9}, false}, {{45, 0}, true},
        {{-45, 0}, true}, {{0, 106}, true},      {{0, -106}, true},       {{0, 1e9}, true},
        {{NAN, 0}, true}, {{0, INFINITY}, true}, {{2, -105.9}, false},
    };
    for (const auto& c : CASES) {
        std::string problem = cylinder_line_problem(d, c.line);
        EXPECT_EQ(!problem.empty(), c.refused)
            << c.line.inclination_deg << " deg, offset " << c.line.offset << ": " << problem;
    }
    EXPECT_NE(cylinder_line_problem(d, {45, 0}).find("45"), std::string::npos);
    EXPECT_NE(cylinder_line_problem(d, {0, 106}).find("dead centre"), std::string::npos);
}
