// Benchmark of the workbench's recalculation after a change: the live engine over a sweep of
// 41 settings and at the notch, with the stored engine's curves kept or recalculated too, on
// one thread and on the workbench's own number of them; and a drag with the indicator cards.
#include <benchmark/benchmark.h>

#include "example_engines.h"
#include "workbench/recalculation.h"

namespace {
RecalculationJob job_of(int engine, bool with_stored) {
    RecalculationJob job;
    job.live = example_dimensions(engine);
    job.with_stored = with_stored;
    job.stored = job.live;
    for (int i = 0; i <= 40; ++i)
        job.settings.push_back(-20 + i);
    job.notch_deg = 10;
    return job;
}

// A drag: the live values change, the stored engine's curves are the worker's from before.
// Arguments: the example engine, the threads.
void BM_Recalculate41Settings(benchmark::State& state) {
    RecalculationJob job = job_of(static_cast<int>(state.range(0)), false);
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        job.live.link_backset_angle += 1e-6;
        RecalculationResult result;
        benchmark::DoNotOptimize(recalculate(job, result, nullptr, threads));
    }
}
BENCHMARK(BM_Recalculate41Settings)
    ->ArgsProduct({{0, 1, 2}, {1, RECALCULATION_THREADS}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A drag with the Indicator window open: both ends' ideal cards at the notch and the mean
// effective pressures over the sweep, worked with the recalculation. Arguments: the example
// engine, and 0 without the cards or 1 with them, on the workbench's threads.
void BM_Recalculate41SettingsWithCards(benchmark::State& state) {
    RecalculationJob job = job_of(static_cast<int>(state.range(0)), false);
    if (state.range(1) != 0) {
        SheetCylinder cylinder;
        cylinder.bore = 20;
        cylinder.piston_rod_diameter = 3.5;
        cylinder.clearance_head_pct = 9;
        cylinder.clearance_crank_pct = 10;
        SheetSteam steam;
        steam.chest_pressure = 200;
        steam.back_pressure = 5;
        IndicatorSetup setup;
        if (!read_indicator_setup(cylinder, steam, "in", job.live.stroke, 0, false, setup).empty())
            state.SkipWithError("no cards");
        job.indicator = setup;
    }
    for (auto _ : state) {
        job.live.link_backset_angle += 1e-6;
        RecalculationResult result;
        benchmark::DoNotOptimize(recalculate(job, result, nullptr, RECALCULATION_THREADS));
    }
}
BENCHMARK(BM_Recalculate41SettingsWithCards)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A new engine: both engines over the sweep and at the notch. Arguments as above.
void BM_Recalculate41SettingsWithStored(benchmark::State& state) {
    RecalculationJob job = job_of(static_cast<int>(state.range(0)), true);
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        RecalculationResult result;
        benchmark::DoNotOptimize(recalculate(job, result, nullptr, threads));
    }
}
BENCHMARK(BM_Recalculate41SettingsWithStored)
    ->ArgsProduct({{0, 1, 2}, {1, RECALCULATION_THREADS}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
