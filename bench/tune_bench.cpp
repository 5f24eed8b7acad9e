// Benchmarks of the tune: the Mogul's valve spindle height and combination lever over its
// forward and backward range, -20 to 20 degrees by 1 (41 settings), for equal cut-off.
#include <benchmark/benchmark.h>

#include "design/tune_search.h"
#include "example_engines.h"

namespace {
EngineRecord mogul() {
    return example_record(1);
}

// The cut-off goal over -20 to 20 degrees by 1 (41 settings), each named dimension free within
// 10 % of its value.
TuneProblem cut_off_problem(const EngineRecord& engine, std::initializer_list<const char*> names) {
    TuneProblem problem{engine, {}, GOAL_CUT_OFF, {}, TUNE_DEFAULT_EVALUATIONS - 1, false};
    for (int i = 0; i <= 40; ++i)
        problem.settings.push_back(-20 + i);
    for (const char* name : names) {
        int k = dimension_index(name);
        double value = dimension(problem.engine.dimensions, k);
        problem.variables.push_back({k, value, 0.9 * value, 1.1 * value});
    }
    return problem;
}

// Argument: the threads of each evaluation (0: every core).
void BM_TuneTwoDimensions41Settings(benchmark::State& state) {
    TuneProblem problem =
        cut_off_problem(mogul(), {"valve_spindle_height", "combination_lever_length"});
    problem.threads = static_cast<int>(state.range(0));
    int evaluations = 0;
    for (auto _ : state) {
        TuneResult result = tune_engine(problem);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result.objective);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_TuneTwoDimensions41Settings)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The Atlantic's backset, link pivot height and weighshaft over -20 to 20 degrees by 1 (41
// settings), compared at equal mean cut-off, with full-gear cut-off held at 75 % and the link
// swing at 25 degrees; argument: threads.
void BM_ConstrainedTuneThreeDimensions41Settings(benchmark::State& state) {
    TuneProblem problem =
        cut_off_problem(example_record(0), {"link_backset_angle", "link_pivot_y", "weighshaft_x"});
    problem.comparison = TuneComparison::AT_CUT_OFF;
    problem.constraints = {{TuneLimit::MIN_FULL_GEAR_CUT_OFF, 75}, {TuneLimit::MAX_LINK_SWING, 25}};
    problem.round_step = TUNE_DEFAULT_ROUND;
    problem.threads = static_cast<int>(state.range(0));
    int evaluations = 0;
    for (auto _ : state) {
        TuneResult result = tune_engine(problem);
        evaluations = result.evaluations;
        benchmark::DoNotOptimize(result.objective);
    }
    state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_ConstrainedTuneThreeDimensions41Settings)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace
