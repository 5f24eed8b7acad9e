// Tests of the workbench's way into the calculation: the same figures as the sweep command,
// nothing carried from one run to the next, and a worker that answers the newest request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "commands/sweep_command.h"
#include "core/notch.h"
#include "support/example_engines.h"
#include "workbench/recalculation.h"
#include "workbench/warnings.h"

namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same_figures(const NotchFigures& f, const SweepRow& row, const std::string& what) {
    EXPECT_EQ(f.crank_direction, row.crank_direction) << what;
    EXPECT_TRUE(same_bits(f.die_deflection, row.die_deflection)) << what;
    for (int k = 0; k < EVENT_COUNT; ++k)
        EXPECT_TRUE(same_bits(f.events[k], row.events[k])) << what << " event " << k;
    EXPECT_TRUE(same_bits(f.summary.lead_head_end, row.summary.lead_head_end)) << what;
    EXPECT_TRUE(same_bits(f.summary.max_opening_crank_end, row.summary.max_opening_crank_end))
        << what;
    EXPECT_TRUE(same_bits(f.link_angle_max_deg, row.link_angle_max_deg)) << what;
    EXPECT_EQ(f.failed, row.failed) << what;
}

EngineRecord record_of(const DimensionSet& dims) {
    EngineRecord record{};
    record.dimensions = dims;
    return record;
}

TEST(GearRunTest, GivesTheSweepCommandsFiguresBitForBit) {
    std::vector<std::pair<std::string, DimensionSet>> engines;
    for (const ExampleEngine& e : example_engines())
        engines.push_back({e.name, e.dimensions});
    engines.push_back({"short link", short_link_pacific()});
    // a failing engine first, so that a run that kept anything of it would differ below
    for (const auto& [name, dims] : engines) {
        for (double angle : {-20.0, -7.5, 0.0, 12.0, 25.0}) {
            (void)run_setting(short_link_pacific(), -angle);
            NotchFigures f = run_setting(dims, angle);
            SweepRow row = calculate_sweep_row(record_of(dims), angle);
            expect_same_figures(f, row, name + " at " + std::to_string(angle));
        }
    }
}

void expect_same_end(const EndFigures& a, const EndFigures& b, const std::string& what) {
    const double EndFigures::*figures[] = {
        &EndFigures::admission_deg,   &EndFigures::cut_off_deg,        &EndFigures::exhaust_deg,
        &EndFigures::compression_deg, &EndFigures::admission_piston,   &EndFigures::cut_off_piston,
        &EndFigures::exhaust_piston,  &EndFigures::compression_piston, &EndFigures::port_opening,
        &EndFigures::over_travel};
    for (auto f : figures)
        EXPECT_TRUE(same_bits(a.*f, b.*f)) << what;
}

// The run that keeps the tables for the gear's picture gives the designer's figures and checks
// of calc to the bit, after a failing engine as before.
TEST(GearRunTest, TheNotchWithItsTablesHasCalcsFiguresAndChecks) {
    CheckLimits limits;
    limits.link_swing_deg = 15;
    limits.link_slot_half_length = 3;
    for (const ExampleEngine& e : example_engines()) {
        for (double angle : {-15.0, 0.0, 12.0}) {
            GearRun failing;
            run_gear(short_link_pacific(), -angle, failing, limits);
            GearRun run;
            run_gear(e.dimensions, angle, run, limits);
            NotchFigures calc = calculate_notch(record_of(e.dimensions), angle, limits);
            const std::string what = e.name + " at " + std::to_string(angle);
            expect_same_end(run.figures.gear.head_end, calc.gear.head_end, what);
            expect_same_end(run.figures.gear.crank_end, calc.gear.crank_end, what);
            EXPECT_TRUE(same_bits(run.figures.gear.valve_travel, calc.gear.valve_travel)) << what;
            EXPECT_TRUE(same_bits(run.figures.gear.die_slip, calc.gear.die_slip)) << what;
            EXPECT_TRUE(same_bits(run.figures.gear.toggle_margin_deg, calc.gear.toggle_margin_deg))
                << what;
            ASSERT_EQ(run.figures.checks.size(), calc.checks.size()) << what;
            for (size_t k = 0; k < calc.checks.size(); ++k)
                EXPECT_EQ(check_text(run.figures.checks[k]), check_text(calc.checks[k])) << what;
        }
    }
}

TEST(GearRunTest, TablesOfTheNotchCloseAndAgreeWithTheFigures) {
    GearRun run;
    run_gear(example_engine("Atlantic").dimensions, 12, run);
    NotchFigures f = run_setting(example_engine("Atlantic").dimensions, 12);
    EXPECT_TRUE(same_bits(run.figures.events[HEAD_CUT_OFF], f.events[HEAD_CUT_OFF]));
    EXPECT_TRUE(same_bits(run.valve[POSITION_COUNT], run.valve[0]));
    EXPECT_TRUE(same_bits(run.piston[POSITION_COUNT], run.piston[0]));
    // centred: positions 0 and 90 lie either side of zero by the same amount
    EXPECT_NEAR(run.valve[0], -run.valve[90], 1e-12);
    // the lead at the head end is the valve's opening at position 90
    EXPECT_TRUE(same_bits(f.summary.lead_head_end, std::fabs(run.valve[90]) - 1.375));
    for (int i = 0; i < POSITION_COUNT; ++i) {
        EXPECT_EQ(run.point_x[i][AXLE_CENTRE], 0);
        EXPECT_EQ(run.point_y[i][CROSSHEAD_PIN], 0);
        EXPECT_EQ(run.position_failure[i], 0);
    }
}

TEST(GearRunTest, FailedPositionsAreNamedWithTheirDimension) {
    GearRun run;
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.radius_rod_length = 20; // far too short to reach the combination lever
    run_gear(dims, 10, run);
    std::vector<int> failed = failed_positions(run);
    ASSERT_FALSE(failed.empty());
    RecalculationResult r;
    r.notch = std::make_shared<GearRun>(run);
    std::vector<GearWarning> warnings = gear_warnings(dims, r);
    ASSERT_FALSE(warnings.empty());
    bool named = false;
    for (const GearWarning& w : warnings)
        named |= w.dimension >= 0;
    EXPECT_TRUE(named) << warnings[0].text;

    dims = example_engine("Atlantic").dimensions;
    dims.admission_sign = 0;
    dims.radius_rod_support = 2;
    warnings = gear_warnings(dims, RecalculationResult{});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].dimension, 20);
    EXPECT_EQ(warnings[1].dimension, 21);
}

RecalculationJob job_for(const DimensionSet& live, double notch) {
    RecalculationJob job;
    job.live = live;
    job.with_stored = true;
    job.stored = example_engine("Atlantic").dimensions;
    for (int i = 0; i <= 40; ++i)
        job.settings.push_back(-20 + i);
    job.notch_deg = notch;
    return job;
}

TEST(RecalculatorTest, AnswersTheNewestRequestWithTheSerialFigures) {
    Recalculator worker;
    DimensionSet dims = example_engine("Atlantic").dimensions;
    // many requests at once, as a drag makes them: only the last one counts
    for (int step = 0; step < 20; ++step) {
        dims.link_backset_angle = 3 + 0.1 * step;
        worker.request(job_for(dims, 5));
    }
    worker.wait_idle();
    EXPECT_FALSE(worker.busy());
    std::optional<RecalculationResult> result = worker.take_result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->generation, 20u);
    EXPECT_FALSE(worker.take_result().has_value()); // taken once

    RecalculationResult serial;
    ASSERT_TRUE(recalculate(job_for(dims, 5), serial));
    ASSERT_EQ(result->live_sweep.size(), 41u);
    ASSERT_EQ(result->stored_sweep.size(), 41u);
    for (size_t k = 0; k < 41; ++k) {
        EXPECT_TRUE(same_bits(result->live_sweep[k].events[HEAD_CUT_OFF],
                              serial.live_sweep[k].events[HEAD_CUT_OFF]));
        EXPECT_TRUE(same_bits(result->stored_sweep[k].events[CRANK_CUT_OFF],
                              serial.stored_sweep[k].events[CRANK_CUT_OFF]));
    }
    EXPECT_TRUE(same_bits(result->notch->valve[17], serial.notch->valve[17]));
    EXPECT_TRUE(same_bits(result->stored_notch->valve[17], serial.stored_notch->valve[17]));
}

TEST(RecalculationTest, ThreadsShareTheRunsAndChangeNoFigure) {
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    RecalculationResult one, several;
    ASSERT_TRUE(recalculate(job_for(dims, 7), one, nullptr, 1));
    ASSERT_TRUE(recalculate(job_for(dims, 7), several, nullptr, 5));
    ASSERT_EQ(several.live_sweep.size(), 41u);
    ASSERT_EQ(several.stored_sweep.size(), 41u);
    for (size_t k = 0; k < 41; ++k) {
        EXPECT_EQ(several.live_sweep[k].angle_deg, -20.0 + static_cast<double>(k));
        EXPECT_EQ(several.stored_sweep[k].angle_deg, -20.0 + static_cast<double>(k));
        for (int e = 0; e < EVENT_COUNT; ++e) {
            EXPECT_TRUE(same_bits(several.live_sweep[k].events[e], one.live_sweep[k].events[e]));
            EXPECT_TRUE(
                same_bits(several.stored_sweep[k].events[e], one.stored_sweep[k].events[e]));
        }
    }
    EXPECT_EQ(std::memcmp(several.notch->valve, one.notch->valve, sizeof one.notch->valve), 0);
    EXPECT_EQ(std::memcmp(several.stored_notch->point_x, one.stored_notch->point_x,
                          sizeof one.stored_notch->point_x),
              0);
}

TEST(RecalculatorTest, TheStoredEnginesFiguresFollowTheNotchAndTheSweep) {
    Recalculator worker;
    DimensionSet dims = example_engine("Atlantic").dimensions;
    worker.request(job_for(dims, 5));
    worker.wait_idle();
    (void)worker.take_result();
    RecalculationJob moved = job_for(dims, -10);
    moved.settings.pop_back();
    worker.request(moved);
    worker.wait_idle();
    std::optional<RecalculationResult> result = worker.take_result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stored_sweep.size(), 40u);
    EXPECT_EQ(result->stored_notch->figures.angle_deg, -10);
    EXPECT_EQ(result->notch->figures.crank_direction, -1);
}

TEST(RecalculatorTest, AFailingGearIsAnsweredAndStopsNothing) {
    Recalculator worker;
    DimensionSet dims{}; // every dimension zero: nothing can be placed
    worker.request(job_for(dims, 0));
    worker.wait_idle();
    std::optional<RecalculationResult> result = worker.take_result();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(gear_warnings(dims, *result).empty());
    // and the worker goes on with a sound gear
    worker.request(job_for(example_engine("Atlantic").dimensions, 0));
    worker.wait_idle();
    result = worker.take_result();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->notch->figures.failed);
    EXPECT_TRUE(failed_positions(*result->notch).empty());
}

} // namespace
