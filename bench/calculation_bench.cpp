// Benchmarks of one whole calculation (mid gear and 180 crank positions) and of the summary.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/calculation.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "example_engines.h"

namespace {
void BM_FullCalculation(benchmark::State& state) {
    auto gear = std::make_unique<MechanismState>();
    MechanismState& s = *gear;
    s.current_record.dimensions = example_dimensions(static_cast<int>(state.range(0)));
    double passes = 0;
    for (auto _ : state) {
        calculate_at_angle(s, 15);
        benchmark::DoNotOptimize(s.valve_travel);
        for (int i = 0; i < POSITION_COUNT; ++i)
            passes += s.run_report.valve_passes[i];
    }
    state.counters["passes_per_position"] =
        passes / (static_cast<double>(state.iterations()) * POSITION_COUNT);
}
BENCHMARK(BM_FullCalculation)->Arg(0)->Arg(1)->Arg(2);

// The same with the crank side read from tables made once for the engine, as every setting
// of a sweep or a tune reads them.
void BM_FullCalculationWithTables(benchmark::State& state) {
    auto gear = std::make_unique<MechanismState>();
    MechanismState& s = *gear;
    s.current_record.dimensions = example_dimensions(static_cast<int>(state.range(0)));
    auto tables = std::make_unique<CrankSideTables>();
    make_crank_side_tables(s.current_record, *tables);
    for (auto _ : state) {
        calculate_at_angle(s, 15, tables.get());
        benchmark::DoNotOptimize(s.valve_travel);
    }
}
BENCHMARK(BM_FullCalculationWithTables)->Arg(0)->Arg(1)->Arg(2);

// Making the crank-side tables of one engine, both directions.
void BM_CrankSideTables(benchmark::State& state) {
    EngineRecord engine{};
    engine.dimensions = example_dimensions(static_cast<int>(state.range(0)));
    auto tables = std::make_unique<CrankSideTables>();
    for (auto _ : state) {
        make_crank_side_tables(engine, *tables);
        benchmark::DoNotOptimize(tables->forward.position);
    }
}
BENCHMARK(BM_CrankSideTables)->Arg(0);

void BM_ValveSummary(benchmark::State& state) {
    auto gear = std::make_unique<MechanismState>();
    MechanismState& s = *gear;
    s.current_record.dimensions = example_dimensions(0);
    calculate_and_centre(s, 15);
    for (auto _ : state)
        benchmark::DoNotOptimize(compute_valve_summary(s));
}
BENCHMARK(BM_ValveSummary);
} // namespace
