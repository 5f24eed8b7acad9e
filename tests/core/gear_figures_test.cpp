// Tests of the designer's figures of a run: event crank angles and pistons, valve travel,
// port opening, die slip and the lifting arm's toggle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/notch.h"
#include "support/example_engines.h"

namespace {
constexpr double DEG = PI / 180;

// A whole calculation whose tables the test reads as well: as calculate_notch, on a state
// the test keeps.
struct Calculated {
    std::unique_ptr<MechanismState> state = std::make_unique<MechanismState>();
    NotchFigures notch;
    Calculated(const EngineRecord& engine, double angle_deg) {
        state->current_record = engine;
        calculate_and_centre(*state, angle_deg);
        notch = notch_figures_of_run(*state, angle_deg, {});
    }
};

// Hand-made tables: inside admission, lap 1, exhaust lap 0, port 1.5, stroke 8; the piston
// falls linearly from +4 at position 0 to -4 at 90 and rises back; the valve rests at 0.5.
struct HandTables {
    DimensionSet d{};
    double valve[POSITION_COUNT + 1];
    double piston[POSITION_COUNT + 1];
    double points[POSITION_COUNT + 1][POINT_COUNT] = {}; // all zero: no die, no arm

    HandTables() {
        d.stroke = 8;
        d.steam_lap = 1;
        d.exhaust_lap = 0;
        d.port_width = 1.5;
        d.admission_sign = 1;
        d.radius_rod_support = 0; // no arrangement: no toggle
        for (int i = 0; i <= POSITION_COUNT; ++i) {
            valve[i] = 0.5;
            piston[i] = i <= 90 ? 4 - 8.0 * i / 90 : -4 + 8.0 * (i - 90) / 90;
        }
    }
    RunView view() const { return {valve, piston, points, points, 0, 0, 0}; }
};

// The valve, interpolated in its table at a crank angle turned from position 0.
double valve_at(const double* valve, double crank_deg) {
    double at = std::fmod(crank_deg + 360, 360) / 2;
    int j = static_cast<int>(at);
    return valve[j] + (at - j) * (valve[j + 1] - valve[j]);
}
} // namespace

TEST(GearFigures, EventAnglesPistonsAndPortFromHandMadeTables) {
    HandTables t;
    t.valve[1] = 1.5; // rises through the lap half-way from 0 to 1: admission 1 deg after
    t.valve[2] = 3.0; // the head end opens 2, past the port's 1.5
    // falls through the lap 0.8 of the way from 2 to 3: cut-off at 5.6 deg
    for (int i = 60; i <= 164; ++i)
        t.valve[i] = -0.5; // through 0 at 119 and 329 deg
    t.valve[90] = -1.5;    // the crank end: through -1 at 179 and 181 deg, opening 0.5
    ValveSummary summary{};
    summary.max_opening_head_end = 3.0 - 1;
    summary.max_opening_crank_end = 1.5 - 1;
    GearFigures g = compute_gear_figures(t.d, t.view(), summary);

    struct Case {
        const char* what;
        double figure, expected;
    };
    const Case cases[] = {
        {"head admission", g.head_end.admission_deg, -1.0}, // after dead centre
        {"head cut-off", g.head_end.cut_off_deg, 5.6},
        {"head exhaust", g.head_end.exhaust_deg, 119.0},
        {"head compression", g.head_end.compression_deg, 360.0 - 329.0},
        {"crank admission", g.crank_end.admission_deg, 180.0 - 179.0},
        {"crank cut-off", g.crank_end.cut_off_deg, 181.0 - 180.0},
        {"crank exhaust", g.crank_end.exhaust_deg, 329.0 - 180.0},
        {"crank compression", g.crank_end.compression_deg, 180.0 - 119.0},
        {"head admission piston", g.head_end.admission_piston, 4 - 8 * 0.5 / 90},
        {"head cut-off piston", g.head_end.cut_off_piston, 4 - 8 * 2.8 / 90},
        {"head exhaust piston", g.head_end.exhaust_piston, 4 - 8 * 59.5 / 90},
        {"head compression piston", g.head_end.compression_piston, -4 + 8 * 74.5 / 90},
        {"crank admission piston", g.crank_end.admission_piston, 4 - 8 * 89.5 / 90},
        {"head port opening", g.head_end.port_opening, 1.5},
        {"head over-travel", g.head_end.over_travel, 0.5},
        {"crank port opening", g.crank_end.port_opening, 0.5},
        {"crank over-travel", g.crank_end.over_travel, 0.0},
        {"valve travel", g.valve_travel, 3.0 - -1.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.figure, c.expected, 1e-12) << c.what;
    EXPECT_TRUE(std::isnan(g.toggle_margin_deg));
}

TEST(GearFigures, MissedEventsAndPortsWithoutAWidthAreNotANumber) {
    HandTables t; // the valve never leaves 0.5: no steam event, no exhaust event either
    t.d.port_width = 0;
    ValveSummary summary{};
    GearFigures g = compute_gear_figures(t.d, t.view(), summary);
    for (double figure :
         {g.head_end.admission_deg, g.head_end.cut_off_piston, g.crank_end.exhaust_deg,
          g.crank_end.compression_piston, g.head_end.port_opening, g.crank_end.over_travel})
        EXPECT_TRUE(std::isnan(figure));
    EXPECT_EQ(g.valve_travel, 0.0);
}

// A valve that never reaches its lap opens its port by nothing, never by a negative amount:
// the hand-made valve rests at 0.5 under a lap of 1, and an Atlantic with a steam lap of 6
// at 0 deg falls 4.47 short of it.
TEST(GearFigures, AValveThatNeverOpensOpensItsPortByZero) {
    HandTables t;
    ValveSummary summary{};
    summary.max_opening_head_end = summary.max_opening_crank_end = 0.5 - 1;
    GearFigures g = compute_gear_figures(t.d, t.view(), summary);
    EngineRecord lapped = record_of("Atlantic");
    lapped.dimensions.steam_lap = 6.0;
    NotchFigures n = calculate_notch(lapped, AXLE_LINE, 0);
    ASSERT_LT(n.summary.max_opening_head_end, -4);
    ASSERT_LT(n.summary.max_opening_crank_end, -4);
    struct Case {
        const char* what;
        double figure, expected;
    };
    const Case cases[] = {
        {"head port opening", g.head_end.port_opening, 0.0},
        {"head over-travel", g.head_end.over_travel, 0.0},
        {"crank port opening", g.crank_end.port_opening, 0.0},
        {"crank over-travel", g.crank_end.over_travel, 0.0},
        {"lapped Atlantic head port opening", n.gear.head_end.port_opening, 0.0},
        {"lapped Atlantic crank port opening", n.gear.crank_end.port_opening, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.figure, c.expected) << c.what;
    EXPECT_TRUE(std::isnan(g.head_end.admission_deg)); // and no admission to time
}

// Worked from the golden valve.bin of the Atlantic at 20 degrees (inside admission, lap 1.375,
// exhaust lap 0, head-end dead centre at position 0): the valve's greatest and least
// positions are 2.764709209032503 and -3.1669981237174483; it rises through the lap between
// positions 177 and 178, 0.98876 of the way (355.9775 deg), falls through it at 116.7471 deg,
// falls through 0 at 145.9797 deg and rises through 0 at 327.1095 deg. The piston at cut-off
// by the slider-crank formula, 14 cos c + sqrt(120^2 - 14^2 sin^2 c) - 120 at c = 116.7471
// deg, is -6.95377; the table's interpolation between positions lies within 0.003 of it.
TEST(GearFigures, AtlanticAt20AgainstFiguresWorkedFromTheGoldenValveFile) {
    NotchFigures n = calculate_notch(record_of("Atlantic"), AXLE_LINE, 20);
    const EndFigures& head = n.gear.head_end;
    EXPECT_DOUBLE_EQ(n.gear.valve_travel, 5.931707332749951);
    EXPECT_NEAR(head.admission_deg, 360 - 355.9775111973978, 1e-9);
    EXPECT_NEAR(head.cut_off_deg, 116.74708553407693, 1e-9);
    EXPECT_NEAR(head.exhaust_deg, 145.97967549946978, 1e-9);
    EXPECT_NEAR(head.compression_deg, 32.890531721206514, 1e-9);
    EXPECT_NEAR(head.cut_off_piston, -6.953771803516275, 0.003);
    EXPECT_NEAR(n.gear.crank_end.port_opening, 3.1669981237174483 - 1.375, 1e-12);
    EXPECT_EQ(n.gear.crank_end.over_travel, 0.0); // 1.792 opens less than the port's 2.0
}

// The piston at each event, from its crank angle by the slider-crank formula
// x = r cos c + sqrt(l^2 - r^2 sin^2 c) - l (outside admission: the crank pin half a turn on);
// the table interpolates between positions 2 degrees apart, within r (2 deg)^2 / 8.
TEST(GearFigures, PistonAtEachEventFollowsFromItsCrankAngle) {
    for (const ExampleEngine& e : example_engines())
        for (double angle : {-15.0, 0.0, 20.0}) {
            SCOPED_TRACE(e.name + " at " + std::to_string(angle));
            NotchFigures n = calculate_notch(record_of(e.name), AXLE_LINE, angle);
            const DimensionSet& d = e.dimensions;
            double r = d.stroke / 2, l = d.connecting_rod_length;
            double tolerance = r * (2 * DEG) * (2 * DEG) / 8 * 1.5;
            double head_centre = d.admission_sign == 1 ? 0 : 180;
            struct Event {
                double deg, piston, dead_centre, sense;
            };
            const EndFigures& h = n.gear.head_end;
            const EndFigures& c = n.gear.crank_end;
            const Event events[] = {
                {h.admission_deg, h.admission_piston, head_centre, -1},
                {h.cut_off_deg, h.cut_off_piston, head_centre, +1},
                {h.exhaust_deg, h.exhaust_piston, head_centre, +1},
                {h.compression_deg, h.compression_piston, head_centre, -1},
                {c.admission_deg, c.admission_piston, head_centre + 180, -1},
                {c.cut_off_deg, c.cut_off_piston, head_centre + 180, +1},
                {c.exhaust_deg, c.exhaust_piston, head_centre + 180, +1},
                {c.compression_deg, c.compression_piston, head_centre + 180, -1},
            };
            for (const Event& ev : events) {
                double crank = (ev.dead_centre + ev.sense * ev.deg) * DEG;
                double pin = d.admission_sign == 1 ? crank : crank + PI;
                double x = r * std::cos(pin) +
                           std::sqrt(l * l - r * r * std::sin(pin) * std::sin(pin)) - l;
                EXPECT_NEAR(ev.piston, x, tolerance) << ev.deg;
            }
        }
}

// At the crank angle of each event the valve, read off its own table, stands on the event's
// threshold: the steam lap for admission and cut-off, the exhaust lap for the others.
TEST(GearFigures, ValveStandsOnItsLapAtEachEventAngle) {
    for (const ExampleEngine& e : example_engines())
        for (double angle : {-20.0, 5.0, 25.0}) {
            SCOPED_TRACE(e.name + " at " + std::to_string(angle));
            Calculated run(record_of(e.name), angle);
            const NotchFigures& n = run.notch;
            const double* valve_travel = run.state->valve_travel;
            const DimensionSet& d = e.dimensions;
            double a = d.admission_sign, s = d.steam_lap, x = d.exhaust_lap;
            double head = a == 1 ? 0 : 180;
            const EndFigures& h = n.gear.head_end;
            const EndFigures& c = n.gear.crank_end;
            EXPECT_NEAR(valve_at(valve_travel, head - h.admission_deg), s * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + h.cut_off_deg), s * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + h.exhaust_deg), -x * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head - h.compression_deg), -x * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + 180 - c.admission_deg), -s * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + 180 + c.cut_off_deg), -s * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + 180 + c.exhaust_deg), x * a, 1e-9);
            EXPECT_NEAR(valve_at(valve_travel, head + 180 - c.compression_deg), x * a, 1e-9);
            // the port opening and the over-travel make up the maximum opening
            EXPECT_NEAR(h.port_opening + h.over_travel, n.summary.max_opening_head_end, 1e-12);
            EXPECT_LE(c.port_opening, d.port_width);
        }
}

// The die's place along the slot, from the chord between link pivot and die on the arc of
// radius R: arc = 2 R asin(chord / 2R), below the pivot positive.
TEST(GearFigures, DieSlipAndOffsetFromTheChordToThePivot) {
    for (const ExampleEngine& e : example_engines()) {
        SCOPED_TRACE(e.name);
        Calculated run(record_of(e.name), 15);
        const NotchFigures& n = run.notch;
        const auto& point_x = run.state->point_x;
        const auto& point_y = run.state->point_y;
        double R = e.dimensions.radius_rod_length;
        double least = INFINITY, most = -INFINITY, sum = 0;
        for (int i = 0; i < POSITION_COUNT; ++i) {
            double dx = point_x[i][DIE_BLOCK] - point_x[i][LINK_PIVOT];
            double dy = point_y[i][DIE_BLOCK] - point_y[i][LINK_PIVOT];
            double arc = 2 * R * std::asin(std::hypot(dx, dy) / (2 * R)) * (dy < 0 ? 1 : -1);
            least = std::min(least, arc);
            most = std::max(most, arc);
            sum += arc;
        }
        EXPECT_NEAR(n.gear.die_offset_min, least, 1e-9);
        EXPECT_NEAR(n.gear.die_offset_max, most, 1e-9);
        EXPECT_NEAR(n.gear.die_slip, most - least, 1e-9);
        EXPECT_NEAR(n.gear.die_mean_offset, sum / POSITION_COUNT, 1e-9);
        EXPECT_GT(n.gear.die_slip, 0);
    }
}

// With the die in a slot of the radius rod, the arm's turn left before its toggle (the arm
// square to the rod) is 90 deg less the arm's angle below the horizontal and the rod's rise
// from die to lever joint, the least over the revolution.
TEST(GearFigures, SlotArmToggleIsSquareToTheRadiusRod) {
    for (double angle : {0.0, 20.0, 50.0}) {
        SCOPED_TRACE(angle);
        Calculated run(record_of("Atlantic"), angle);
        const NotchFigures& n = run.notch;
        const auto& point_x = run.state->point_x;
        const auto& point_y = run.state->point_y;
        double arm = (run.state->mid_gear_angle + angle * DEG) / DEG;
        double least = INFINITY;
        for (int i = 0; i < POSITION_COUNT; ++i) {
            double rise = std::atan2(point_y[i][RADIUS_ROD_JOINT] - point_y[i][DIE_BLOCK],
                                     point_x[i][RADIUS_ROD_JOINT] - point_x[i][DIE_BLOCK]);
            least = std::min(least, 90 - arm - rise / DEG);
        }
        EXPECT_NEAR(n.gear.toggle_margin_deg, least, 1e-9);
    }
    EXPECT_LT(calculate_notch(record_of("Atlantic"), AXLE_LINE, 50).gear.toggle_margin_deg,
              0); // past it
}
