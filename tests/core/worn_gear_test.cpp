// Tests of the worn gear: the worn construction with no clearance is the solver's, the valve's
// gradients in each joint's offset obey the linkage, and the first-order envelope agrees with
// exact solves of the gear with its clearances placed to the extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/calculation.h"
#include "core/worn_gear.h"
#include "support/example_engines.h"

namespace {
struct WornRun {
    std::unique_ptr<MechanismState> state;
    std::unique_ptr<WearSensitivity> g;
};

WornRun run_at(const char* engine, double angle_deg) {
    WornRun r{example_state(example_engine(engine)), std::make_unique<WearSensitivity>()};
    calculate_and_centre(*r.state, angle_deg);
    find_wear_sensitivity(*r.state, *r.g);
    return r;
}

GearCondition worn(const PinClearances& pins) {
    GearCondition c;
    c.pins = pins;
    return c;
}

double raw_valve(const MechanismState& s, int i) {
    return s.valve_travel[i] + s.valve_centre;
}

// The component of joint k's gradient at position i along (x, y), over the gradient's length.
double gradient_along(const WearSensitivity& g, int i, int k, double x, double y) {
    return (g.x[i][k] * x + g.y[i][k] * y) / std::hypot(x, y) / std::hypot(g.x[i][k], g.y[i][k]);
}

// A direction square to the member from point a to point b of row i.
void square_to(const MechanismState& s, int i, int a, int b, double& x, double& y) {
    x = -(s.point_y[i][b] - s.point_y[i][a]);
    y = s.point_x[i][b] - s.point_x[i][a];
}

struct Setting {
    const char* engine;
    double angle_deg;
};
// inside admission with the rod on the lifting arm, outside admission, the suspension link
constexpr Setting SETTINGS[] = {
    {"Atlantic", 15}, {"Atlantic", -12}, {"Mogul", 10}, {"Pacific 5in", 18}, {"Pacific 5in", -20}};
} // namespace

// With no clearance the worn construction solves to the run's own valve at every position.
TEST(WornGear, WithoutClearanceTheWornGearIsTheRunsGear) {
    for (const Setting& c : SETTINGS) {
        SCOPED_TRACE(std::string(c.engine) + " at " + std::to_string(c.angle_deg));
        WornRun r = run_at(c.engine, c.angle_deg);
        for (int i = 0; i < POSITION_COUNT; i += 7) {
            double v = NAN;
            ASSERT_TRUE(solve_worn_valve(*r.state, i, {}, v)) << i;
            // the run's own iteration stops within its relative tolerance
            EXPECT_NEAR(v, raw_valve(*r.state, i), 2e-5 * std::fabs(v)) << i;
            EXPECT_TRUE(r.g->placed[i]);
        }
    }
}

// The gradients obey the linkage at every position: the spindle crosshead's pin taken up along
// the spindle moves the valve one for one (across it, it tilts the lever); a pin of a link with two
// pins moves the valve only by its component along the link (square to it, the link turns about its
// other pin); the die sliding along the slot and the rod sliding through the lifting arm's trunnion
// move nothing.
TEST(WornGear, TheGradientsObeyTheLinkage) {
    for (const Setting& c : SETTINGS) {
        SCOPED_TRACE(std::string(c.engine) + " at " + std::to_string(c.angle_deg));
        WornRun r = run_at(c.engine, c.angle_deg);
        const MechanismState& s = *r.state;
        const WearSensitivity& g = *r.g;
        const bool suspended = s.current_record.dimensions.radius_rod_support == -1;
        for (int i = 0; i < POSITION_COUNT; ++i) {
            ASSERT_TRUE(g.placed[i]) << i;
            EXPECT_NEAR(g.x[i][PIN_LEVER_SPINDLE], -1, 1e-7) << i;
            double x, y;
            square_to(s, i, RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT, x, y);
            EXPECT_NEAR(gradient_along(g, i, PIN_RETURN_CRANK, x, y), 0, 1e-5) << i;
            square_to(s, i, DROP_LINK_FOOT, LEVER_FOOT, x, y);
            EXPECT_NEAR(gradient_along(g, i, PIN_UNION_LINK_CROSSHEAD, x, y), 0, 1e-5) << i;
            // along the slot: square to the arc's radius at the die
            square_to(s, i, LINK_ARC_CENTRE, DIE_BLOCK, x, y);
            EXPECT_NEAR(gradient_along(g, i, PIN_DIE_BLOCK, x, y), 0, 1e-5) << i;
            if (suspended) {
                square_to(s, i, LIFTING_ARM_END, SUSPENSION_POINT, x, y);
                EXPECT_NEAR(gradient_along(g, i, PIN_LIFTING_ARM, x, y), 0, 1e-5) << i;
            } else {
                x = s.point_x[i][DIE_BLOCK] - s.point_x[i][RADIUS_ROD_JOINT];
                y = s.point_y[i][DIE_BLOCK] - s.point_y[i][RADIUS_ROD_JOINT];
                EXPECT_NEAR(gradient_along(g, i, PIN_LIFTING_ARM, x, y), 0, 1e-5) << i;
            }
            // the two pins of one link act in series
            EXPECT_EQ(g.x[i][PIN_RETURN_CRANK], g.x[i][PIN_ECCENTRIC_ROD_LINK]);
            EXPECT_EQ(g.y[i][PIN_LEVER_UNION_LINK], g.y[i][PIN_UNION_LINK_CROSSHEAD]);
        }
    }
}

namespace {
// The offsets of every joint at clearance c in the direction of its gradient times sign.
JointOffsets first_order_worst(const WearSensitivity& g, int i, const PinClearances& c,
                               double sign) {
    JointOffsets e;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
        double length = std::hypot(g.x[i][k], g.y[i][k]);
        if (length == 0) continue;
        e.x[k] = sign * c.radial[k] * g.x[i][k] / length;
        e.y[k] = sign * c.radial[k] * g.y[i][k] / length;
    }
    return e;
}

// The exact extreme (sign +1 the highest, -1 the lowest) of the valve at position i over every
// joint standing anywhere on its clearance circle: each joint's direction searched round its
// circle in turn, the others held, from the first-order worst, until a round gains nothing.
double exact_extreme(const MechanismState& s, const WearSensitivity& g, int i,
                     const PinClearances& c, double sign) {
    JointOffsets e = first_order_worst(g, i, c, sign);
    double best = NAN;
    EXPECT_TRUE(solve_worn_valve(s, i, e, best));
    constexpr int STEPS = 72;
    for (int round = 0; round < 4; ++round) {
        double before = best;
        for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
            for (double span : {M_PI, M_PI / STEPS}) { // the whole circle, then about the best
                double centre = std::atan2(e.y[k], e.x[k]);
                for (int n = -STEPS / 2; n <= STEPS / 2; ++n) {
                    JointOffsets trial = e;
                    double a = centre + span * 2 * n / STEPS;
                    trial.x[k] = c.radial[k] * std::cos(a);
                    trial.y[k] = c.radial[k] * std::sin(a);
                    double v;
                    if (solve_worn_valve(s, i, trial, v) && sign * (v - best) > 0) {
                        best = v;
                        e = trial;
                    }
                }
            }
        }
        if (!(sign * (best - before) > 1e-12)) break;
    }
    return best;
}
} // namespace

// At a few crank angles of each arrangement the first-order envelope's edges are the exact
// extremes of the valve over every placing of the clearances, within the second-order term:
// with clearances of 0.005 (0.01 on the die) the edges miss by a few ten-thousandths of the half
// width, and with half the clearances by a quarter of that.
TEST(WornGear, TheEnvelopeIsTheExactExtremeToFirstOrder) {
    PinClearances full, half;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
        full.radial[k] = k == PIN_DIE_BLOCK ? 0.01 : 0.005;
        half.radial[k] = full.radial[k] / 2;
    }
    for (const Setting& setting : SETTINGS) {
        SCOPED_TRACE(std::string(setting.engine) + " at " + std::to_string(setting.angle_deg));
        WornRun r = run_at(setting.engine, setting.angle_deg);
        auto envelope = std::make_unique<WornEnvelope>();
        find_worn_envelope(*r.state, full, *r.g, *envelope);
        ASSERT_TRUE(envelope->placed);
        for (int i : {0, 45, 151}) {
            SCOPED_TRACE(i);
            const double w = envelope->half_width[i];
            EXPECT_GT(w, 0.005); // the spindle crosshead's pin alone moves it by its clearance
            EXPECT_NEAR(envelope->upper[i] - r.state->valve_travel[i], w, 1e-15);
            EXPECT_NEAR(r.state->valve_travel[i] - envelope->lower[i], w, 1e-15);
            // the new gear solved as exactly as the worn one: the run stops within its tolerance
            double v0 = NAN;
            ASSERT_TRUE(solve_worn_valve(*r.state, i, {}, v0));
            for (double sign : {1.0, -1.0}) {
                double miss = sign * (exact_extreme(*r.state, *r.g, i, full, sign) - v0) - w;
                double half_miss =
                    sign * (exact_extreme(*r.state, *r.g, i, half, sign) - v0) - w / 2;
                EXPECT_LT(std::fabs(miss), 1e-3 * w) << sign;
                EXPECT_LT(std::fabs(half_miss), std::fabs(miss) / 3 + 1e-9) << sign;
            }
            // and one placing of the offsets, no extreme, moves it by g . e
            JointOffsets e;
            for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
                e.x[k] = full.radial[k] * std::cos(1.3 * k + 0.2 * i);
                e.y[k] = full.radial[k] * std::sin(1.3 * k + 0.2 * i);
            }
            double exact = NAN, linear = 0;
            ASSERT_TRUE(solve_worn_valve(*r.state, i, e, exact));
            for (int k = 0; k < PIN_JOINT_COUNT; ++k)
                linear += r.g->x[i][k] * e.x[k] + r.g->y[i][k] * e.y[k];
            EXPECT_LT(std::fabs(exact - v0 - linear), 1e-3 * w);
        }
    }
}

// The spindle crosshead's pin taken up along the spindle, worked by hand: the valve table moves
// by the offset the other way at every crank angle, so one end's lead is that much larger and
// the other's that much smaller, the travel unchanged. A clearance on that pin alone can cost
// travel; one on no joint costs none.
TEST(WornGear, TheSpindlePinTakenUpAlongTheSpindleMovesTheValveByIt) {
    WornRun r = run_at("Atlantic", 15);
    MechanismState& s = *r.state;
    const NotchFigures before = notch_figures_of_run(s, 15, {});
    JointOffsets e;
    const double d = 0.005;
    e.x[PIN_LEVER_SPINDLE] = d;
    take_up_offsets(s, *r.g, e);
    const NotchFigures after = notch_figures_of_run(s, 15, {});
    // at the head end's dead centre the valve stands below its centre, at the crank end's
    // above: the table lower by d opens the head end d wider, the crank end d less
    EXPECT_NEAR(after.summary.lead_head_end, before.summary.lead_head_end + d, 1e-9);
    EXPECT_NEAR(after.summary.lead_crank_end, before.summary.lead_crank_end - d, 1e-9);
    EXPECT_NEAR(after.gear.valve_travel, before.gear.valve_travel, 1e-9);

    PinClearances c;
    c.radial[PIN_LEVER_SPINDLE] = d;
    WornNotch n = calculate_worn_notch(record_of("Atlantic"), AXLE_LINE, 15, worn(c));
    ASSERT_TRUE(n.envelope.placed);
    for (int i = 0; i <= POSITION_COUNT; ++i)
        EXPECT_GE(n.envelope.half_width[i], d * (1 - 1e-9)) << i;
    EXPECT_GE(n.envelope.travel_cost[PIN_LEVER_SPINDLE], 2 * d * (1 - 1e-9));
    EXPECT_EQ(n.envelope.order[0], PIN_LEVER_SPINDLE);
    for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
        if (k != PIN_LEVER_SPINDLE) {
            EXPECT_EQ(n.envelope.travel_cost[k], 0) << k;
        }
    }
    // the cost is the travel lost with the pin borne down at the valve's highest and up at its
    // lowest, as exact solves of the worn gear give it
    int highest = 0, lowest = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        if (s.valve_travel[i] > s.valve_travel[highest]) highest = i;
        if (s.valve_travel[i] < s.valve_travel[lowest]) lowest = i;
    }
    double top = NAN, bottom = NAN, top_new = NAN, bottom_new = NAN;
    ASSERT_TRUE(solve_worn_valve(s, highest, first_order_worst(*r.g, highest, c, -1), top));
    ASSERT_TRUE(solve_worn_valve(s, lowest, first_order_worst(*r.g, lowest, c, 1), bottom));
    ASSERT_TRUE(solve_worn_valve(s, highest, {}, top_new));
    ASSERT_TRUE(solve_worn_valve(s, lowest, {}, bottom_new));
    EXPECT_NEAR(n.envelope.travel_cost[PIN_LEVER_SPINDLE], (top_new - bottom_new) - (top - bottom),
                1e-3 * d);
    // the upper edge is the highest valve: its head-end lead shrinks, the crank end's grows
    EXPECT_LT(n.upper.summary.lead_head_end, n.nominal.summary.lead_head_end - d * 0.999);
    EXPECT_GT(n.upper.summary.lead_crank_end, n.nominal.summary.lead_crank_end + d * 0.999);
    EXPECT_GT(n.lower.summary.lead_head_end, n.nominal.summary.lead_head_end + d * 0.999);
}

// With no clearance both edges are the gear as new, to the last bit.
TEST(WornGear, WithoutClearanceBothEdgesAreTheNewGear) {
    WornNotch n = calculate_worn_notch(record_of("Pacific 5in"), AXLE_LINE, 18, GearCondition{});
    NotchFigures reference = calculate_notch(record_of("Pacific 5in"), AXLE_LINE, 18);
    for (const NotchFigures* edge : {&n.upper, &n.lower, &n.nominal}) {
        for (int k = 0; k < EVENT_COUNT; ++k)
            EXPECT_EQ(edge->events[k], reference.events[k]) << k;
        EXPECT_EQ(edge->summary.lead_head_end, reference.summary.lead_head_end);
        EXPECT_EQ(edge->summary.max_opening_crank_end, reference.summary.max_opening_crank_end);
        EXPECT_FALSE(edge->failed);
    }
}
