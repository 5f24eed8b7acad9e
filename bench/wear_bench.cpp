// Benchmarks of the worn gear: the worst-case envelope of 41 settings from back to forward gear
// (what the workbench redraws while a value is dragged), and the Monte Carlo of 10,000 gears
// made within tolerances with worn pins, each on 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/tolerance.h"
#include "core/worn_gear.h"
#include "example_engines.h"

namespace {
PinClearances worn_pins() {
    PinClearances c;
    for (double& r : c.radial)
        r = 0.004;
    c.radial[PIN_DIE_BLOCK] = 0.01;
    return c;
}

// The Atlantic (example 0) or the Pacific with its suspension link (2) at 41 settings from -20
// to 20 degrees; second argument: threads.
void BM_WornEnvelope41Settings(benchmark::State& state) {
    const EngineRecord engine = example_record(static_cast<int>(state.range(0)));
    std::vector<double> angles;
    for (int k = 0; k <= 40; ++k)
        angles.push_back(-20 + k);
    GearCondition condition;
    condition.pins = worn_pins();
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        std::vector<WornNotch> notches =
            calculate_worn_notches(engine, AXLE_LINE, angles, condition, {}, threads);
        benchmark::DoNotOptimize(notches.data());
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_WornEnvelope41Settings)
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({2, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The Mogul at 15 degrees, 10,000 gears within 0.002 with worn pins, as the tolerance benchmark
// of analysis_bench.cpp makes them new; argument: threads.
void BM_WornTolerance10000Samples(benchmark::State& state) {
    ToleranceProblem p = mogul_tolerance_problem(static_cast<int>(state.range(0)));
    p.condition.pins = worn_pins();
    for (auto _ : state) {
        ToleranceResult r = run_tolerance(p);
        benchmark::DoNotOptimize(r.figures[0].mean);
    }
}
BENCHMARK(BM_WornTolerance10000Samples)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
