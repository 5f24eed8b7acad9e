// Tests of the indicator cards: the ideal card against closed forms and hand-worked cards,
// against its trace over the calculation's own tables, and the throttled card's trends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/indicator.h"
#include "core/notch.h"
#include "core/steam_tables.h"
#include "support/example_engines.h"

namespace {

SteamConditions steam_of(double chest, double back, double n = 1, double m = 1) {
    return {chest, back, n, m};
}

// A card's loop integral by the midpoint rule over each of its four phases, in fine equal
// steps of volume: a quadrature that shares nothing with the closed form.
double midpoint_mean_effective_pressure(const EndEvents& e, double c, const SteamConditions& s) {
    auto integral = [](double v1, double v2, auto pressure) {
        const int steps = 20000;
        double h = (v2 - v1) / steps, sum = 0;
        for (int i = 0; i < steps; ++i)
            sum += pressure(v1 + (i + 0.5) * h) * h;
        return sum;
    };
    double va = e.admission + c, vc = e.cut_off + c, vr = e.release + c, vk = e.compression + c;
    auto expansion = [&](double v) { return s.chest * std::pow(vc / v, s.expansion_index); };
    auto compression = [&](double v) { return s.back * std::pow(vk / v, s.compression_index); };
    return s.chest * (vc - va) + integral(vc, vr, expansion) + s.back * (vk - vr) +
           integral(vk, va, compression);
}

// The engine's centred and closed tables at an angle, kept for tracing.
struct TracedRun {
    std::unique_ptr<MechanismState> state;
    NotchFigures notch;
    CardTables tables() const {
        return {&state->current_record.dimensions, state->valve_travel, state->piston_travel,
                state->current_record.dimensions.stroke};
    }
};

TracedRun run_at(const std::string& engine, double angle) {
    TracedRun r;
    r.state = example_state(example_engine(engine));
    calculate_and_centre(*r.state, angle);
    r.notch = notch_figures_of_run(*r.state, angle, {});
    return r;
}

// The flow through the Atlantic's ports (inches) at a crank speed, its 20-inch bore filled.
PortFlow atlantic_flow(double rpm, const SteamConditions& s) {
    double bore = 20 * 0.0254;
    PortFlow f{};
    f.crank_speed = rpm * 2 * PI / 60;
    f.piston_area[0] = f.piston_area[1] = PI / 4 * bore * bore;
    f.metres_per_unit = 0.0254;
    f.port_length = bore;
    f.discharge_coefficient = PORT_DISCHARGE_COEFFICIENT;
    f.chest_density = saturated_steam_density(s.chest);
    f.back_density = saturated_steam_density(s.back);
    return f;
}
} // namespace

// No clearance, release at the end of the stroke and no compression: the textbook card,
// MEP = p c (1 + ln(1/c)) - back for n = 1, p c (1 + (1 - c^(n-1)) / (n - 1)) - back else.
TEST(Indicator, IdealCardAgainstTheTextbookClosedForms) {
    struct Case {
        double cut_off, chest, back, n;
    };
    for (Case k : {Case{0.25, 1.5e6, 0.12e6, 1}, Case{0.75, 1.5e6, 0.12e6, 1},
                   Case{0.1, 2e6, 0.101325e6, 1}, Case{0.25, 1.5e6, 0.12e6, 1.3},
                   Case{0.5, 1e6, 0.15e6, 1.135}, Case{0.25, 1.5e6, 0.12e6, 1 + 1e-13}}) {
        SCOPED_TRACE(testing::Message() << "c " << k.cut_off << " n " << k.n);
        SteamConditions s = steam_of(k.chest, k.back, k.n, 1.2);
        EndEvents e{0, k.cut_off, 1, 0};
        double c = k.cut_off, expected;
        if (std::fabs(k.n - 1) < 1e-9) // so near 1 that the power form loses the digits
            expected = k.chest * c * (1 + std::log(1 / c)) - k.back;
        else
            expected = k.chest * c * (1 + (1 - std::pow(c, k.n - 1)) / (k.n - 1)) - k.back;
        EXPECT_NEAR(ideal_mean_effective_pressure(e, 0, s), expected, 1e-9 * k.chest);
    }
}

// Clearance 10 %, cut-off 25 %, release 90 %, compression 20 %, admission at dead centre,
// chest 200 and back 20 (any one unit, absolute), n = 1, worked by hand in volumes of the
// swept volume: 200 x 0.25 + 200 x 0.35 ln(1.0/0.35) - 20 x 0.7 + 20 x 0.3 ln(0.1/0.3).
TEST(Indicator, ClearanceInEveryVolumeOfAHandWorkedCard) {
    EndEvents e{0, 0.25, 0.9, 0.2};
    SteamConditions s = steam_of(200, 20);
    EXPECT_NEAR(ideal_mean_effective_pressure(e, 0.10, s), 102.89587498289877, 1e-12);
    EXPECT_NEAR(ideal_mean_effective_pressure(e, 0.10, s),
                midpoint_mean_effective_pressure(e, 0.10, s), 1e-6);
    // the steam held at cut-off, 0.35, less the cushion at compression brought to 200: 0.3/10
    EXPECT_NEAR(admitted_steam_fraction(e, 0.10, s, 200, 20), 0.35 - 0.03, 1e-15);
    // with other indices and an admission before dead centre, still the second quadrature
    EndEvents early{0.02, 0.4, 0.85, 0.15};
    SteamConditions p = steam_of(1.6e6, 0.13e6, 1.25, 1.4);
    EXPECT_NEAR(ideal_mean_effective_pressure(early, 0.08, p),
                midpoint_mean_effective_pressure(early, 0.08, p), 1e-7 * 1.6e6);
}

// The crank end's area is the bore's less the rod's; the engine's figures follow from each
// end's own work: a 0.5 m bore with a 0.1 m rod, two cylinders, 1.5 m wheels.
TEST(Indicator, PistonRodAreaAndTheEnginesFigures) {
    CylinderSize c{0.5, 0.1, 0.7, {0.08, 0.08}, 2};
    EXPECT_NEAR(piston_area(c, HEAD_END), PI / 4 * 0.25, 1e-15);
    EXPECT_NEAR(piston_area(c, CRANK_END), 0.18849555921538758, 1e-15);
    EndWork ends[2]{};
    ends[HEAD_END].work = 500e3 * piston_area(c, HEAD_END) * 0.7;
    ends[CRANK_END].work = 500e3 * piston_area(c, CRANK_END) * 0.7;
    EngineWork w = engine_work(ends, c, 3.0, 1.5);
    double turn = 2 * (ends[0].work + ends[1].work);
    EXPECT_NEAR(w.work_per_turn, turn, 1e-9);
    EXPECT_NEAR(w.power, 3.0 * turn, 1e-6);
    EXPECT_NEAR(w.tractive_effort, turn / (PI * 1.5), 1e-9);
    // the rod takes 4 % of the area: head over crank 1 / 0.96
    EXPECT_NEAR(w.imbalance_pct, (1 - 0.96) / ((1 + 0.96) / 2) * 100, 1e-12);
    // without the rod: the textbook 2 p d^2 s / D ... times pi/4 x 2 ends x 2 cylinders / pi
    CylinderSize plain{0.5, 0, 0.7, {0, 0}, 2};
    ends[CRANK_END].work = ends[HEAD_END].work;
    EXPECT_NEAR(engine_work(ends, plain, 0, 1.5).tractive_effort, 500e3 * 0.25 * 0.7 / 1.5, 1e-6);
}

// The card traced over the calculation's tables, each port open or shut as the valve stands,
// encloses what the closed form makes of the events, within 0.1 %.
TEST(Indicator, TracedIdealCardMatchesTheClosedFormOfTheEvents) {
    SteamConditions s = steam_of(1.5e6, 0.13e6, 1.1, 1.3);
    for (const char* engine : {"Atlantic", "Mogul", "Pacific 5in"})
        for (double angle : {-15.0, -5.0, 6.0, 12.0, 20.0})
            for (int end : {HEAD_END, CRANK_END}) {
                SCOPED_TRACE(testing::Message() << engine << " " << angle << " end " << end);
                TracedRun r = run_at(engine, angle);
                EndEvents e = end_events(r.notch.events, end);
                double closed = ideal_mean_effective_pressure(e, 0.09, s);
                CardTrace t;
                ASSERT_TRUE(trace_card(r.tables(), end, 0.09, s, nullptr, t));
                EXPECT_NEAR(t.mean_effective_pressure / closed, 1, 1e-3);
                EXPECT_DOUBLE_EQ(t.cut_off_pressure, s.chest);
                EXPECT_DOUBLE_EQ(t.compression_pressure, s.back);
                // the loop closes on itself, the rise at admission drawn
                EXPECT_EQ(t.stroke_fraction.front(), t.stroke_fraction.back());
                EXPECT_EQ(t.pressure.front(), t.pressure.back());
            }
}

// Throttled through the ports, the card tends to the ideal one as the engine slows to a
// standstill, and from a walking pace up the pressure falls further before cut-off and the
// card's area shrinks with the speed.
TEST(Indicator, WireDrawingVanishesAsTheSpeedFallsAndGrowsWithIt) {
    SteamConditions s = steam_of(1.5e6, 0.12e6);
    TracedRun r = run_at("Atlantic", 8.0);
    CardTrace ideal;
    ASSERT_TRUE(trace_card(r.tables(), HEAD_END, 0.09, s, nullptr, ideal));
    for (double rpm : {1e-6, 1e-5}) {
        PortFlow f = atlantic_flow(rpm, s);
        CardTrace t;
        ASSERT_TRUE(trace_card(r.tables(), HEAD_END, 0.09, s, &f, t));
        EXPECT_NEAR(t.mean_effective_pressure / ideal.mean_effective_pressure, 1, 1e-4) << rpm;
        EXPECT_NEAR(t.cut_off_pressure / s.chest, 1, 1e-4) << rpm;
    }
    double last_mep = ideal.mean_effective_pressure, last_cut_off = s.chest;
    for (double rpm : {30.0, 60.0, 120.0, 200.0, 300.0}) {
        SCOPED_TRACE(testing::Message() << rpm << " rpm");
        PortFlow f = atlantic_flow(rpm, s);
        CardTrace t;
        ASSERT_TRUE(trace_card(r.tables(), HEAD_END, 0.09, s, &f, t));
        EXPECT_LT(t.mean_effective_pressure, last_mep);
        EXPECT_LT(t.cut_off_pressure, last_cut_off);
        last_mep = t.mean_effective_pressure;
        last_cut_off = t.cut_off_pressure;
    }
    EXPECT_LT(last_cut_off, 0.8 * s.chest);
    EXPECT_LT(last_mep, 0.8 * ideal.mean_effective_pressure);
}

TEST(Indicator, BadFiguresAreRefusedByName) {
    const SteamFigureInput good{200, 5, 14.696, 1, 1, 8, 9, 20, 3.5};
    EXPECT_EQ(steam_figure_error(good), "");
    struct Case {
        double SteamFigureInput::*figure;
        double value;
        const char* named;
    };
    for (Case k : {Case{&SteamFigureInput::chest_pressure, -1, "chest_pressure -1"},
                   Case{&SteamFigureInput::back_pressure, -2, "back_pressure -2"},
                   Case{&SteamFigureInput::back_pressure, 200, "back_pressure 200"},
                   Case{&SteamFigureInput::atmosphere, 0, "atmosphere 0"},
                   Case{&SteamFigureInput::expansion_index, 0, "expansion_index 0"},
                   Case{&SteamFigureInput::compression_index, -1, "compression_index -1"},
                   Case{&SteamFigureInput::clearance_head_pct, 100, "clearance_head_pct 100"},
                   Case{&SteamFigureInput::clearance_crank_pct, -0.5, "clearance_crank_pct -0.5"},
                   Case{&SteamFigureInput::bore, 0, "bore 0"},
                   Case{&SteamFigureInput::piston_rod_diameter, 20, "piston_rod_diameter 20"},
                   Case{&SteamFigureInput::chest_pressure, std::nan(""), "chest_pressure nan"}}) {
        SteamFigureInput in = good;
        in.*k.figure = k.value;
        EXPECT_EQ(steam_figure_error(in).rfind(k.named, 0), 0u) << steam_figure_error(in);
    }
}
