// Benchmarks of one whole calculation (mid gear and 180 crank positions) and of the summary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/cylinder_line.h"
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

// The same engines with the cylinder inclined at 1 in 20, the link pivot and weighshaft turned
// with it about the axle (so that the gear works as it did), and the line a fiftieth of the
// stroke above the axle.
void BM_FullCalculationInclined(benchmark::State& state) {
    auto gear = std::make_unique<MechanismState>();
    MechanismState& s = *gear;
    DimensionSet& d = s.current_record.dimensions;
    d = example_dimensions(static_cast<int>(state.range(0)));
    const double inclination = std::asin(1.0 / 20) * 180 / PI;
    turn_frame_about_axle(d, inclination);
    s.cylinder_line = {inclination, d.stroke / 50};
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
BENCHMARK(BM_FullCalculationInclined)->Arg(0)->Arg(1)->Arg(2);

// The same with the crank side read from tables made once for the engine, as every setting
// of a sweep or a tune reads them.
void BM_FullCalculationWithTables(benchmark::State& state) {
    auto gear = std::make_unique<MechanismState>();
    MechanismState& s = *gear;
    s.current_record.dimensions = example_dimensions(static_cast<int>(state.range(0)));
    auto tables = std::make_unique<CrankSideTables>();
    make_crank_side_tables(s.current_record, s.cylinder_line, *tables);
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
        make_crank_side_tables(engine, AXLE_LINE, *tables);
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
