// Tests of the workbench's way into the calculation: the same figures as the sweep command,
// nothing carried from one run to the next, and a worker that answers the newest request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/notch.h"
#include "design/sweep_rows.h"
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
            (void)run_setting(short_link_pacific(), AXLE_LINE, -angle);
            NotchFigures f = run_setting(dims, AXLE_LINE, angle);
            SweepRow row = calculate_sweep_row(record_of(dims), AXLE_LINE, angle);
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
            run_gear(short_link_pacific(), AXLE_LINE, -angle, failing, limits);
            GearRun run;
            run_gear(e.dimensions, AXLE_LINE, angle, run, limits);
            NotchFigures calc = calculate_notch(record_of(e.dimensions), AXLE_LINE, angle, limits);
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
    run_gear(example_engine("Atlantic").dimensions, AXLE_LINE, 12, run);
    NotchFigures f = run_setting(example_engine("Atlantic").dimensions, AXLE_LINE, 12);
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
    run_gear(dims, AXLE_LINE, 10, run);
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

// Every byte of the figures of a setting, its checks' texts and values included.
void append_bytes(std::string& out, const void* p, size_t n) {
    out.append(static_cast<const char*>(p), n);
}

template <typename T> void append_value(std::string& out, const T& value) {
    append_bytes(out, &value, sizeof value);
}

void append_figures(std::string& out, const NotchFigures& f) {
    append_value(out, f.angle_deg);
    append_value(out, f.crank_direction);
    append_value(out, f.die_deflection);
    append_value(out, f.events);
    append_value(out, f.summary); // doubles only, as gear below: no padding
    append_value(out, f.link_angle_min_deg);
    append_value(out, f.link_angle_max_deg);
    append_value(out, f.failed);
    append_value(out, f.gear);
    for (const CheckFinding& c : f.checks) {
        append_value(out, c.kind);
        append_value(out, c.meaningless);
        out += c.name + '\n';
        append_value(out, c.value);
        append_value(out, c.limit);
    }
}

void append_gear(std::string& out, const GearRun* run) {
    if (run == nullptr) {
        out += "none";
        return;
    }
    append_figures(out, run->figures);
    append_value(out, run->point_x);
    append_value(out, run->point_y);
    append_value(out, run->valve);
    append_value(out, run->piston);
    append_value(out, run->position_failure);
    append_value(out, run->mid_gear_failure);
    append_value(out, run->mid_gear_angle_deg);
    append_value(out, run->eccentric_rod_length);
    append_value(out, run->return_crank_length);
    append_value(out, run->link_foot_angle_deg);
}

// Every figure, point and failure of a result, in one string.
std::string result_bytes(const RecalculationResult& r) {
    std::string out;
    append_value(out, r.live);
    for (const auto* sweep : {&r.live_sweep, &r.stored_sweep}) {
        out += "sweep " + std::to_string(sweep->size()) + '\n';
        for (const NotchFigures& f : *sweep)
            append_figures(out, f);
    }
    append_gear(out, r.notch.get());
    append_gear(out, r.stored_notch.get());
    return out;
}

// The two results' bytes are the same; else where they first differ.
void expect_same_bytes(const RecalculationResult& a, const RecalculationResult& b,
                       const std::string& what) {
    const std::string x = result_bytes(a), y = result_bytes(b);
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at])
        ++at;
    EXPECT_TRUE(x == y) << what << ": " << x.size() << " and " << y.size()
                        << " bytes, the first difference at byte " << at;
}

// The job without crank-side tables: every run one after another, each from a fresh state and
// calculating its own crank side.
RecalculationResult without_tables(const RecalculationJob& job) {
    RecalculationResult r;
    r.live = job.live;
    auto notch = std::make_shared<GearRun>();
    run_gear(job.live, AXLE_LINE, job.notch_deg, *notch, job.limits);
    r.notch = notch;
    for (double angle : job.settings)
        r.live_sweep.push_back(run_setting(job.live, AXLE_LINE, angle, job.limits));
    if (!job.with_stored) return r;
    auto stored_notch = std::make_shared<GearRun>();
    run_gear(job.stored, AXLE_LINE, job.notch_deg, *stored_notch, job.limits);
    r.stored_notch = stored_notch;
    for (double angle : job.settings)
        r.stored_sweep.push_back(run_setting(job.stored, AXLE_LINE, angle, job.limits));
    return r;
}

DimensionSet tail_halved_atlantic() { // the eccentric rod misses the link at some positions
    DimensionSet d = example_engine("Atlantic").dimensions;
    d.link_pivot_to_eccentric_rod *= 0.5;
    return d;
}

DimensionSet short_suspension_pacific() { // fails from full back gear to 4 degrees
    DimensionSet d = example_engine("Pacific 5in").dimensions;
    d.suspension_link_length = 38;
    return d;
}

DimensionSet short_rod_mogul() { // connecting rod shorter than the crank: not-a-number positions
    DimensionSet d = example_engine("Mogul").dimensions;
    d.connecting_rod_length = 10;
    return d;
}

int failed_settings(const std::vector<NotchFigures>& sweep) {
    int failed = 0;
    for (const NotchFigures& f : sweep)
        failed += f.failed;
    return failed;
}

// Crank sides read from tables made once per job, and kept from job to job, change no bit of
// anything the workbench shows, on gears that fail at some settings and positions and on
// both sides of mid gear.
TEST(RecalculationTest, TablesChangeNoFigurePointOrFailure) {
    CheckLimits limits;
    limits.link_swing_deg = 15;
    RecalculationJob job = job_for(tail_halved_atlantic(), -10);
    job.stored = short_suspension_pacific();
    job.limits = limits;
    RecalculationTables kept;
    RecalculationResult first;
    ASSERT_TRUE(recalculate(job, first, nullptr, 3, &kept));
    expect_same_bytes(first, without_tables(job), "one job");
    // the live gear fails at some positions, the stored one at some settings
    EXPECT_GT(failed_positions(*first.notch).size(), 0u);
    EXPECT_LT(failed_positions(*first.notch).size(), size_t{POSITION_COUNT});
    EXPECT_GT(failed_settings(first.stored_sweep), 0);
    EXPECT_LT(failed_settings(first.stored_sweep), 41);
    // every direction was made for its engine, so that the runs above read tables
    ASSERT_TRUE(kept.live && kept.stored);
    for (int direction : {1, -1}) {
        EXPECT_TRUE(holds_gear_table(*kept.live, job.live, AXLE_LINE, direction));
        EXPECT_TRUE(holds_gear_table(*kept.stored, job.stored, AXLE_LINE, direction));
    }

    // the worker keeps its tables from job to job: the same job, a moved notch (the stored
    // engine's sweep kept, its notch reading the tables), the stored engine changed to
    // the live one and then kept while the live one changes to a failing engine, fewer
    // settings, another stored engine, none stored
    struct Step {
        const char* what;
        void (*change)(RecalculationJob&);
    };
    const Step steps[] = {
        {"the first job", [](RecalculationJob&) {}},
        {"notch moved", [](RecalculationJob& j) { j.notch_deg = 12; }},
        {"stored is live", [](RecalculationJob& j) { j.stored = j.live; }},
        {"live changed", [](RecalculationJob& j) { j.live = short_rod_mogul(); }},
        {"settings fewer", [](RecalculationJob& j) { j.settings.resize(30); }},
        {"stored changed",
         [](RecalculationJob& j) { j.stored = example_engine("Mogul").dimensions; }},
        {"none stored", [](RecalculationJob& j) { j.with_stored = false; }},
    };
    Recalculator worker;
    for (const Step& step : steps) {
        step.change(job);
        worker.request(job);
        worker.wait_idle();
        std::optional<RecalculationResult> result = worker.take_result();
        ASSERT_TRUE(result.has_value()) << step.what;
        expect_same_bytes(*result, without_tables(job), step.what);
    }
}

} // namespace
