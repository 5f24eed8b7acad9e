// Benchmarks of the analyses of one engine: the sensitivity of every event to every dimension
// at one angle, and the Monte Carlo of 10,000 gears made, on 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include "core/parallel.h"
#include "core/sensitivity.h"
#include "core/tolerance.h"
#include "example_engines.h"

namespace {
// Argument: the example engine; second argument: threads (0 for every core).
void BM_SensitivityAtOneAngle(benchmark::State& state) {
    const DimensionSet d = example_dimensions(static_cast<int>(state.range(0)));
    int threads = state.range(1) == 0 ? available_cores() : static_cast<int>(state.range(1));
    for (auto _ : state) {
        SensitivityResult r = compute_sensitivity(d, AXLE_LINE, 15, threads);
        benchmark::DoNotOptimize(r.dimensions.data());
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SensitivityAtOneAngle)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The Mogul at 15 degrees, 10,000 gears within 0.002; argument: threads.
void BM_Tolerance10000Samples(benchmark::State& state) {
    ToleranceProblem p = mogul_tolerance_problem(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ToleranceResult r = run_tolerance(p);
        benchmark::DoNotOptimize(r.figures[0].mean);
    }
}
BENCHMARK(BM_Tolerance10000Samples)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
