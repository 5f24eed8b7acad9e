// Benchmarks of the notching-up sweep: one engine over 1,000 lifting-arm settings.
#include <benchmark/benchmark.h>

#include "commands/sweep_command.h"
#include "core/state.h"
#include "example_engines.h"

namespace {
// -20 to +19.96 degrees in steps of 0.04; false, with the benchmark skipped, if they are not 1,000.
bool plan_thousand_settings(benchmark::State& state, std::vector<double>& settings) {
    std::string error;
    if (plan_sweep_settings(-20, 19.96, 0.04, settings, error) && settings.size() == 1000)
        return true;
    state.SkipWithError("the settings are not 1,000");
    return false;
}

// The 1,000 settings, each a whole calculation.
void BM_Sweep1000Settings(benchmark::State& state) {
    const EngineRecord engine = example_record(static_cast<int>(state.range(0)));
    std::vector<double> settings;
    if (!plan_thousand_settings(state, settings)) return;
    for (auto _ : state) {
        double sum = 0;
        for (double angle : settings)
            sum += calculate_sweep_row(engine, AXLE_LINE, angle).events[HEAD_CUT_OFF];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["settings"] = static_cast<double>(settings.size());
}
BENCHMARK(BM_Sweep1000Settings)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same settings as the sweep command calculates them: crank-side tables made once, the
// settings shared out over threads. Arguments: the engine, the threads (0: every processor).
void BM_SweepRows1000Settings(benchmark::State& state) {
    const EngineRecord engine = example_record(static_cast<int>(state.range(0)));
    std::vector<double> settings;
    if (!plan_thousand_settings(state, settings)) return;
    for (auto _ : state) {
        std::vector<SweepRow> rows =
            calculate_sweep_rows(engine, AXLE_LINE, settings, {}, static_cast<int>(state.range(1)));
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SweepRows1000Settings)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
