// Tests of the crank-position solver and its two geometric primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/solver_test_support.h"
#include "core/state.h"
#include "support/example_engines.h"

namespace {
double distance(const MechanismState& s, int i, int a, int b) {
    return std::hypot(s.point_x[i][a] - s.point_x[i][b], s.point_y[i][a] - s.point_y[i][b]);
}
// Twice the signed area of the triangle a, b, c over the length of ab: c's offset from line ab.
double offset_from_line(const MechanismState& s, int i, int a, int b, int c) {
    double ax = s.point_x[i][a], ay = s.point_y[i][a];
    double bx = s.point_x[i][b], by = s.point_y[i][b];
    double cx = s.point_x[i][c], cy = s.point_y[i][c];
    return ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / std::hypot(bx - ax, by - ay);
}

// The members of crank position i at their lengths: the closed-form ones exact up to rounding,
// those of the valve iteration within its last step.
void expect_lengths_at(const MechanismState& s, int i, const DimensionSet& d) {
    double lever_foot = d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                              : d.combination_lever_length;
    // closed-form members: exact up to rounding
    EXPECT_NEAR(distance(s, i, CRANK_PIN, AXLE_CENTRE), d.stroke / 2, 1e-9);
    EXPECT_NEAR(distance(s, i, CROSSHEAD_PIN, CRANK_PIN), d.connecting_rod_length, 1e-9);
    EXPECT_NEAR(distance(s, i, RETURN_CRANK_PIN, AXLE_CENTRE), d.return_crank_radius, 1e-9);
    EXPECT_NEAR(distance(s, i, RETURN_CRANK_PIN, CRANK_PIN), s.return_crank_length, 1e-9);
    EXPECT_NEAR(distance(s, i, ECCENTRIC_ROD_FOOT, RETURN_CRANK_PIN), s.eccentric_rod_length, 1e-9);
    EXPECT_NEAR(distance(s, i, ECCENTRIC_ROD_FOOT, LINK_PIVOT), d.link_pivot_to_eccentric_rod,
                1e-9);
    EXPECT_NEAR(distance(s, i, LINK_ARC_CENTRE, LINK_PIVOT), d.radius_rod_length, 1e-9);
    EXPECT_NEAR(distance(s, i, LIFTING_ARM_END, WEIGHSHAFT), d.lifting_arm_length, 1e-9);
    EXPECT_NEAR(distance(s, i, DIE_BLOCK, LINK_ARC_CENTRE), d.radius_rod_length, 1e-9);
    EXPECT_NEAR(distance(s, i, LEVER_FOOT, DROP_LINK_FOOT), d.anchor_link_length, 1e-9);
    EXPECT_NEAR(s.point_y[i][DROP_LINK_FOOT], -d.drop_link_length, 0);
    EXPECT_EQ(s.point_y[i][CROSSHEAD_PIN], 0.0);
    EXPECT_EQ(s.point_y[i][VALVE_SPINDLE_JOINT], d.valve_spindle_height);
    // the lever was placed in the last pass, one converged step before the valve
    double step = 2e-6 * std::fabs(s.point_x[i][VALVE_SPINDLE_JOINT]); // twice the bound
    EXPECT_NEAR(distance(s, i, VALVE_SPINDLE_JOINT, LEVER_FOOT), lever_foot, step);
    EXPECT_NEAR(distance(s, i, RADIUS_ROD_JOINT, VALVE_SPINDLE_JOINT), d.combination_lever_top,
                step);
    // the rod's length error of the last pass is that step over the relaxation
    EXPECT_NEAR(distance(s, i, RADIUS_ROD_JOINT, DIE_BLOCK), d.radius_rod_length, step / 1.8);
    if (d.radius_rod_support == 1) {
        // the die of the lifting arm runs in the radius rod's slot
        EXPECT_NEAR(offset_from_line(s, i, RADIUS_ROD_JOINT, DIE_BLOCK, LIFTING_ARM_END), 0, 1e-9);
    } else {
        EXPECT_NEAR(distance(s, i, SUSPENSION_POINT, LIFTING_ARM_END), d.suspension_link_length,
                    1e-9);
        EXPECT_NEAR(distance(s, i, SUSPENSION_POINT, RADIUS_ROD_JOINT), d.suspension_point_offset,
                    1e-9);
        EXPECT_NEAR(offset_from_line(s, i, RADIUS_ROD_JOINT, DIE_BLOCK, SUSPENSION_POINT), 0, 1e-9);
    }
}
} // namespace

// Every member keeps its length at every crank position, for each example engine over the
// lifting-arm range it is meant for.
TEST(Solver, LinkLengthsHoldAtEveryPosition) {
    for (const ExampleEngine& engine : example_engines()) {
        const DimensionSet& d = engine.dimensions;
        for (double angle = engine.range_from_deg; angle <= engine.range_to_deg; angle += 5) {
            SCOPED_TRACE(engine.name + " at " + std::to_string(angle) + " deg");
            auto state = example_state(engine);
            MechanismState& s = *state;
            calculate_at_angle(s, angle);
            ASSERT_EQ(failed_position_count(s), 0);
            ASSERT_EQ(s.run_report.mid_gear, 0);
            for (int i = 0; i < POSITION_COUNT; ++i) {
                SCOPED_TRACE("position " + std::to_string(i));
                expect_lengths_at(s, i, d);
            }
        }
    }
}

TEST(Solver, SpareSlotsAndRow180StayZero) {
    auto state = example_state(example_engine("Pacific 5in"));
    MechanismState& s = *state;
    calculate_and_centre(s, 15);
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        EXPECT_EQ(s.point_x[i][SPARE_POINT_8], 0.0);
        EXPECT_EQ(s.point_y[i][SPARE_POINT_10], 0.0);
    }
    for (int k = 0; k < POINT_COUNT; ++k) {
        EXPECT_EQ(s.point_x[POSITION_COUNT][k], 0.0);
        EXPECT_EQ(s.point_y[POSITION_COUNT][k], 0.0);
    }
    EXPECT_EQ(s.valve_travel[180], s.valve_travel[0]);
    EXPECT_EQ(s.piston_travel[180], s.piston_travel[0]);
    EXPECT_LE(s.link_angle_min, 0.0);
    EXPECT_GE(s.link_angle_max, 0.0);
}

TEST(Solver, CrankPinPlacesAndDirections) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    const DimensionSet& d = s.current_record.dimensions;
    compute_mid_gear(s);
    double first[2][POINT_COUNT][2];
    for (int dir_index = 0; dir_index < 2; ++dir_index) {
        int16_t direction = dir_index == 0 ? 1 : -1;
        s.position_index = 0;
        solve_crank_position(s, direction);
        for (int k = 0; k < POINT_COUNT; ++k) {
            first[dir_index][k][0] = s.point_x[0][k];
            first[dir_index][k][1] = s.point_y[0][k];
        }
        s.position_index = 45;
        solve_crank_position(s, direction);
        EXPECT_NEAR(s.point_x[45][CRANK_PIN], 0.0, 1e-12);
        EXPECT_DOUBLE_EQ(s.point_y[45][CRANK_PIN], -direction * d.stroke / 2);
    }
    for (int k = 0; k < POINT_COUNT; ++k) {
        EXPECT_EQ(first[0][k][0], first[1][k][0]) << "point " << k;
        EXPECT_EQ(first[0][k][1], first[1][k][1]) << "point " << k;
    }

    auto mogul = example_state(example_engine("Mogul")); // outside admission
    MechanismState& m = *mogul;
    compute_mid_gear(m);
    m.position_index = 0;
    solve_crank_position(m, 1);
    EXPECT_EQ(m.point_x[0][CRANK_PIN], -m.current_record.dimensions.stroke / 2);
    EXPECT_EQ(m.point_y[0][CRANK_PIN], 0.0);
    EXPECT_EQ(m.piston_travel[0], -m.current_record.dimensions.stroke / 2);
}

TEST(Solver, SlotArrangementLeavesTheSuspensionPointAlone) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        s.point_x[i][SUSPENSION_POINT] = 1000 + i;
        s.point_y[i][SUSPENSION_POINT] = -i;
    }
    calculate_at_angle(s, 10);
    for (int i = 0; i < POSITION_COUNT; ++i) {
        EXPECT_EQ(s.point_x[i][SUSPENSION_POINT], 1000 + i);
        EXPECT_EQ(s.point_y[i][SUSPENSION_POINT], -i);
    }
}

TEST(Solver, PositionZeroSolvedTwiceGivesTheSameDieDeflection) {
    auto state = example_state(example_engine("Mogul"));
    MechanismState& s = *state;
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    s.lifting_arm_angle = 12 * DEG_TO_RAD;
    solve_crank_position(s, 1);
    double first = s.die_deflection;
    double valve_first = s.valve_travel[0];
    run_crank_positions(s, 1);
    EXPECT_EQ(s.die_deflection, first);
    EXPECT_EQ(s.valve_travel[0], valve_first);
    EXPECT_EQ(s.position_index, 180);
}

// A geometry whose valve iteration swings ever wider must end at the bound, keep its last
// value and be reported, never hang.
TEST(Solver, UnboundedValveIterationEndsAtTheBound) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    s.current_record.dimensions.admission_sign =
        10; // scales the lever: the joint outruns the valve
    calculate_at_angle(s, 10);
    bool bound_reached = false;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        EXPECT_LE(s.run_report.valve_passes[i], VALVE_MAX_PASSES);
        if (s.run_report.position[i] & FAILED_VALVE_ITERATION) {
            bound_reached = true;
            EXPECT_EQ(s.run_report.valve_passes[i], VALVE_MAX_PASSES);
            EXPECT_EQ(s.valve_travel[i], s.point_x[i][VALVE_SPINDLE_JOINT]);
        }
    }
    EXPECT_TRUE(bound_reached);
}

// A start that already fits the radius rod ends the iteration after one pass with the start
// itself. The start is the drop-link foot plus the anchor link; the crosshead pin stands
// crosshead_pin_to_drop_link away, so a start from it would need further passes.
TEST(Solver, StartThatFitsTheRodEndsAfterOnePass) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    DimensionSet& d = s.current_record.dimensions;
    d.admission_sign = 1;
    d.radius_rod_support = 0; // no die block is placed: the error is measured to the one set here
    d.anchor_link_length = 5;
    d.combination_lever_length = 30;
    d.combination_lever_top = 10;
    d.valve_spindle_height = 10;
    s.position_index = 7;
    s.point_x[7][CROSSHEAD_PIN] = 40;
    s.point_x[7][DROP_LINK_FOOT] = 36; // 4 behind the crosshead pin
    s.point_y[7][DROP_LINK_FOOT] = -10;
    double start = 36 + 5;
    place_combination_lever(s, start);
    // a die block straight ahead of the joint: sqrt(dx * dx) is exactly |dx|, so the error is 0
    s.point_x[7][DIE_BLOCK] = s.point_x[7][RADIUS_ROD_JOINT] - 20;
    s.point_y[7][DIE_BLOCK] = s.point_y[7][RADIUS_ROD_JOINT];
    d.radius_rod_length = s.point_x[7][RADIUS_ROD_JOINT] - s.point_x[7][DIE_BLOCK];
    ASSERT_EQ(radius_rod_error(s), 0.0);

    solve_valve_spindle(s);
    EXPECT_EQ(s.run_report.valve_passes[7], 1);
    EXPECT_EQ(s.point_x[7][VALVE_SPINDLE_JOINT], start);
    EXPECT_EQ(s.run_report.position[7], 0);
}

TEST(Solver, NotANumberIsReportedPerPosition) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    s.current_record.dimensions.connecting_rod_length = 10; // shorter than the crank pin's height
    calculate_at_angle(s, 10);
    EXPECT_EQ(s.run_report.position[0] & FAILED_NOT_A_NUMBER, 0);  // pin on the line of stroke
    EXPECT_NE(s.run_report.position[45] & FAILED_NOT_A_NUMBER, 0); // pin at its highest
    EXPECT_TRUE(std::isnan(s.piston_travel[45]));
}

TEST(IntersectCircles, CrossingTouchingAndVerticalCentres) {
    double x = 7, y = 7;
    // touching circles count as not crossing and leave the outputs alone
    EXPECT_EQ(intersect_circles(0, 0, 1, 2, 0, 1, 0, x, y), 0);
    EXPECT_EQ(intersect_circles(0, 0, 3, 0.5, 0, 1, 0, x, y), 0); // one inside the other
    EXPECT_EQ(intersect_circles(1, 1, 2, 1, 1, 2, 0, x, y), 0);   // one centre
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    // centres on one vertical line: side 0 is left of the line from the first to the second
    ASSERT_EQ(intersect_circles(0, 0, 5, 0, 8, 5, 0, x, y), 1);
    EXPECT_NEAR(x, -3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
    ASSERT_EQ(intersect_circles(0, 0, 5, 0, 8, 5, 1, x, y), 1);
    EXPECT_NEAR(x, 3, 1e-12);
    ASSERT_EQ(intersect_circles(0, 8, 5, 0, 0, 5, 0, x, y), 1); // downward: left is +x
    EXPECT_NEAR(x, 3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
    // second centre to the left of the first: the direction turns by pi
    ASSERT_EQ(intersect_circles(8, 0, 5, 0, 0, 5, 0, x, y), 1);
    EXPECT_NEAR(x, 4, 1e-12);
    EXPECT_NEAR(y, -3, 1e-12);
}

TEST(IntersectLineCircle, VerticalTangentAndMisses) {
    double x = 7, y = 7;
    ASSERT_EQ(intersect_line_circle(2, 0, 2, 1, 0, 0, 2, 0, x, y), 1); // vertical, touching
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 0);
    x = y = 7;
    EXPECT_EQ(intersect_line_circle(2.5, 0, 2.5, 1, 0, 0, 2, 0, x, y), 0);
    EXPECT_EQ(intersect_line_circle(0, 2, 1, 2, 0, 0, 2, 0, x, y), 0); // non-vertical tangent
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    ASSERT_EQ(intersect_line_circle(0, 1, 1, 1, 0, 1, 5, 0, x, y), 1); // side 0: larger x
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
    ASSERT_EQ(intersect_line_circle(0, 1, 1, 1, 0, 1, 5, 1, x, y), 1);
    EXPECT_NEAR(x, -5, 1e-12);
    ASSERT_EQ(intersect_line_circle(3, -1, 3, 1, 0, 0, 5, 1, x, y), 1); // vertical, lower
    EXPECT_EQ(x, 3);
    EXPECT_NEAR(y, -4, 1e-12);
}

namespace {
bool same_state(const MechanismState& a, const MechanismState& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What calculate_at_angle sets up before it solves anything.
void set_up_run(MechanismState& s, double angle_deg) {
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    s.lifting_arm_angle_deg = angle_deg;
    s.lifting_arm_angle = angle_deg * DEG_TO_RAD;
    s.crank_direction = direction_for_angle(s.lifting_arm_angle);
}

// Gears that fail in different places, on top of the three that work.
struct GearCase {
    const char* engine;
    const char* change; // what is changed, for the messages
    void (*apply)(DimensionSet&);
    double angle_deg;
    CylinderLine line = AXLE_LINE;
};
const GearCase GEAR_CASES[] = {
    {"Atlantic", "none", [](DimensionSet&) {}, 15},
    {"Mogul", "none", [](DimensionSet&) {}, -12},
    {"Pacific 5in", "none", [](DimensionSet&) {}, 20},
    {"Atlantic", "link tail halved: the eccentric rod misses at some positions",
     [](DimensionSet& d) { d.link_pivot_to_eccentric_rod *= 0.5; }, 15},
    {"Pacific 5in", "suspension link too short",
     [](DimensionSet& d) { d.suspension_link_length = 6; }, -10},
    {"Atlantic", "lever scaled: the valve iteration runs away",
     [](DimensionSet& d) { d.admission_sign = 10; }, 10},
    {"Mogul", "no radius-rod support: the die block is never placed",
     [](DimensionSet& d) { d.radius_rod_support = 0; }, 5},
    {"Mogul", "connecting rod shorter than the crank: not-a-number positions",
     [](DimensionSet& d) { d.connecting_rod_length = 10; }, -5},
    {"Atlantic", "cylinder inclined and offset", [](DimensionSet&) {}, 15, {4, 3}},
    {"Pacific 5in",
     "cylinder inclined down and offset below the axle",
     [](DimensionSet&) {},
     -15,
     {-2.5, -0.75}},
};

// A state that has calculated another engine before: its rows hold that engine's points.
std::unique_ptr<MechanismState> carried_state(const GearCase& c) {
    auto state = example_state(example_engine("Pacific 5in"));
    calculate_and_centre(*state, -25);
    state->current_record.dimensions = example_engine(c.engine).dimensions;
    c.apply(state->current_record.dimensions);
    state->cylinder_line = c.line;
    return state;
}

// The engine of the case, and a state for it: fresh, or carried from another engine's run.
EngineRecord engine_of(const GearCase& c) {
    EngineRecord engine{};
    engine.dimensions = example_engine(c.engine).dimensions;
    c.apply(engine.dimensions);
    return engine;
}
std::unique_ptr<CrankSideTables> tables_of(const EngineRecord& engine, const CylinderLine& line) {
    auto tables = std::make_unique<CrankSideTables>();
    make_crank_side_tables(engine, line, *tables);
    return tables;
}
std::unique_ptr<MechanismState> state_for(const GearCase& c, const EngineRecord& engine,
                                          bool carried) {
    if (carried) return carried_state(c);
    auto state = std::make_unique<MechanismState>();
    state->current_record = engine;
    state->cylinder_line = c.line;
    return state;
}
} // namespace

// The run works on several positions side by side; it must leave exactly what solving them
// one after another leaves, the points a failed intersection keeps from before included.
TEST(Solver, RunEqualsThePositionsSolvedOneByOne) {
    for (const GearCase& c : GEAR_CASES) {
        SCOPED_TRACE(std::string(c.engine) + ", " + c.change);
        auto side_by_side = carried_state(c);
        auto one_by_one = carried_state(c);
        set_up_run(*side_by_side, c.angle_deg);
        set_up_run(*one_by_one, c.angle_deg);
        int16_t direction = side_by_side->crank_direction;
        run_crank_positions(*side_by_side, direction);

        MechanismState& s = *one_by_one;
        s.link_angle_min = 0;
        s.link_angle_max = 0;
        s.run_report = RunReport{s.run_report.mid_gear, {}, {}};
        for (s.position_index = 0; s.position_index < POSITION_COUNT; ++s.position_index)
            solve_crank_position(s, direction);
        EXPECT_TRUE(same_state(*side_by_side, s));
    }
}

// The side-by-side solver against the plain one, position by position: every bit of the state,
// the points a failed intersection keeps from before included, over whole runs and over spans
// that start and end inside a block of lanes, with crank-side tables and without.
TEST(Solver, SideBySideGivesThePlainSolversBits) {
    const struct {
        int first, count;
    } SPANS[] = {{0, POSITION_COUNT}, {0, 1}, {7, 37}, {POSITION_COUNT - 1, 1}};
    for (const GearCase& c : GEAR_CASES) {
        const EngineRecord engine = engine_of(c);
        auto tables = tables_of(engine, c.line);
        for (double angle : {c.angle_deg, -c.angle_deg})
            for (bool carried : {false, true})
                for (bool with_table : {false, true})
                    for (const auto& span : SPANS) {
                        SCOPED_TRACE(std::string(c.engine) + ", " + c.change + ", " +
                                     std::to_string(angle) + (carried ? " deg, carried" : " deg") +
                                     (with_table ? ", tables, from " : ", from ") +
                                     std::to_string(span.first));
                        auto wide = state_for(c, engine, carried);
                        auto plain = state_for(c, engine, carried);
                        set_up_run(*wide, angle);
                        set_up_run(*plain, angle);
                        int16_t direction = wide->crank_direction;
                        const CrankSideTable* table =
                            with_table ? &table_for_direction(*tables, direction) : nullptr;
                        solve_crank_positions(*wide, direction, span.first, span.count, table);
                        MechanismState& s = *plain;
                        for (int i = span.first; i < span.first + span.count; ++i) {
                            s.position_index = static_cast<int16_t>(i);
                            solve_crank_position(s, direction);
                        }
                        s.position_index = 0;
                        EXPECT_TRUE(same_state(*wide, s));
                    }
    }
}

// A calculation solves position 0 alone and then the whole run; where position 0 came out
// without a failure the run keeps it as it stands. The state must be every bit of solving it
// twice, on fresh states and on states holding another engine's points, with crank-side
// tables and without.
TEST(Solver, CalculationEqualsPositionZeroThenTheWholeRun) {
    int failed_at_zero = 0, whole_at_zero = 0;
    for (const GearCase& c : GEAR_CASES) {
        const EngineRecord engine = engine_of(c);
        auto tables = tables_of(engine, c.line);
        for (double angle : {c.angle_deg, -c.angle_deg})
            for (bool carried : {false, true})
                for (const CrankSideTables* t :
                     {static_cast<const CrankSideTables*>(nullptr),
                      static_cast<const CrankSideTables*>(tables.get())}) {
                    SCOPED_TRACE(
                        std::string(c.engine) + ", " + c.change + ", " + std::to_string(angle) +
                        (carried ? " deg, carried" : " deg, fresh") + (t ? ", tables" : ""));
                    auto calculated = state_for(c, engine, carried);
                    auto twice = state_for(c, engine, carried);
                    calculate_at_angle(*calculated, angle, t);

                    MechanismState& s = *twice;
                    set_up_run(s, angle);
                    const CrankSideTable* table =
                        t ? (s.crank_direction > 0 ? &t->forward : &t->backward) : nullptr;
                    solve_crank_positions(s, s.crank_direction, 0, 1, table);
                    (s.run_report.position[0] ? failed_at_zero : whole_at_zero) += 1;
                    run_crank_positions(s, s.crank_direction, table);
                    find_valve_centre(s);
                    EXPECT_TRUE(same_state(*calculated, s));
                }
    }
    EXPECT_GT(failed_at_zero, 0);
    EXPECT_GT(whole_at_zero, 0);
}

// Crank sides read from tables made once for the engine give every bit that calculating them
// gives, on fresh states and on states whose rows hold another engine's points.
TEST(CrankSideTables, GiveWhatCalculatingGives) {
    for (const GearCase& c : GEAR_CASES) {
        SCOPED_TRACE(std::string(c.engine) + ", " + c.change);
        const EngineRecord engine = engine_of(c);
        auto tables = tables_of(engine, c.line);
        for (double angle : {c.angle_deg, -c.angle_deg}) {
            auto fresh_read = state_for(c, engine, false);
            auto fresh_calculated = state_for(c, engine, false);
            calculate_and_centre(*fresh_read, angle, tables.get());
            calculate_and_centre(*fresh_calculated, angle);
            EXPECT_TRUE(same_state(*fresh_read, *fresh_calculated)) << "fresh, " << angle << " deg";

            auto carried_read = carried_state(c);
            auto carried_calculated = carried_state(c);
            calculate_and_centre(*carried_read, angle, tables.get());
            calculate_and_centre(*carried_calculated, angle);
            EXPECT_TRUE(same_state(*carried_read, *carried_calculated))
                << "carried, " << angle << " deg";
        }
    }
}

// Where the eccentric rod misses, the link follows the foot the row held: a table made on a
// fresh state assumed zeros there, and a state holding another engine's feet is calculated.
TEST(CrankSideTables, AMissedRodFollowsTheRowsOwnFoot) {
    const GearCase& c = GEAR_CASES[3];
    EngineRecord engine{};
    engine.dimensions = example_engine(c.engine).dimensions;
    c.apply(engine.dimensions);
    auto tables = std::make_unique<CrankSideTables>();
    make_crank_side_tables(engine, AXLE_LINE, *tables);
    auto carried = carried_state(c);
    calculate_and_centre(*carried, 15, tables.get());
    int missed = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        if (!(carried->run_report.position[i] & FAILED_ECCENTRIC_ROD_FOOT)) continue;
        ++missed;
        EXPECT_EQ(tables->forward.position[i].eccentric_rod_foot_x, 0.0);
        EXPECT_NE(carried->point_x[i][ECCENTRIC_ROD_FOOT], 0.0) << "position " << i;
        EXPECT_NE(carried->point_x[i][LINK_ARC_CENTRE],
                  tables->forward.position[i].link_arc_centre_x)
            << "position " << i;
    }
    EXPECT_GT(missed, 0);
    EXPECT_LT(missed, POSITION_COUNT);
}

// A table made for another engine, or a direction left unmade, is never read.
TEST(CrankSideTables, OnlyTheEngineAndDirectionTheyWereMadeFor) {
    EngineRecord mogul{};
    mogul.dimensions = example_engine("Mogul").dimensions;
    auto mogul_tables = std::make_unique<CrankSideTables>();
    make_crank_side_tables(mogul, AXLE_LINE, *mogul_tables);
    EngineRecord atlantic{};
    atlantic.dimensions = example_engine("Atlantic").dimensions;
    auto forward_only = std::make_unique<CrankSideTables>();
    make_crank_side_tables(atlantic, AXLE_LINE, *forward_only, true, false);
    EngineRecord nudged = atlantic;
    nudged.dimensions.stroke = std::nextafter(nudged.dimensions.stroke, 100.0);
    const struct {
        const EngineRecord* engine;
        const CrankSideTables* tables;
        double angle;
        CylinderLine line;
    } cases[] = {{&atlantic, mogul_tables.get(), 10, AXLE_LINE},
                 {&atlantic, forward_only.get(), -10, AXLE_LINE},
                 {&nudged, forward_only.get(), 10, AXLE_LINE},
                 {&atlantic, forward_only.get(), 10, {0, 1e-9}},
                 {&atlantic, forward_only.get(), 10, {-1e-9, 0}}};
    for (const auto& c : cases) {
        auto read = std::make_unique<MechanismState>();
        auto calculated = std::make_unique<MechanismState>();
        read->current_record = *c.engine;
        calculated->current_record = *c.engine;
        read->cylinder_line = c.line;
        calculated->cylinder_line = c.line;
        calculate_and_centre(*read, c.angle, c.tables);
        calculate_and_centre(*calculated, c.angle);
        EXPECT_TRUE(same_state(*read, *calculated)) << c.angle << " deg";
    }
}

// The valve centre of two missing values is the first of them, wherever the compiler puts
// the sum: calc and the interactive program agree to the bit.
TEST(ValveCentre, OfTwoMissingValuesIsTheFirst) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.valve_travel[0] = -std::numeric_limits<double>::quiet_NaN();
    s.valve_travel[90] = std::numeric_limits<double>::quiet_NaN();
    find_valve_centre(s);
    EXPECT_TRUE(std::isnan(s.valve_centre));
    EXPECT_TRUE(std::signbit(s.valve_centre));
    s.valve_travel[0] = 2;
    s.valve_travel[90] = 5;
    find_valve_centre(s);
    EXPECT_EQ(s.valve_centre, 3.5);
}
