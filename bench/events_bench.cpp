// Benchmark of the events table by cut-off: 13 cut-offs, 15 to 75 % by 5, in forward and back
// gear, both cylinder ends, each notch found by root search on the lifting-arm angle.
#include <benchmark/benchmark.h>

#include "commands/events_command.h"
#include "core/state.h"
#include "example_engines.h"

namespace {
void BM_Events13CutOffsForwardAndBack(benchmark::State& state) {
    const EngineRecord engine = example_record(static_cast<int>(state.range(0)));
    std::vector<AskedCutOff> cutoffs;
    if (!parse_cutoffs("15,20,...,75", cutoffs) || cutoffs.size() != 13) {
        state.SkipWithError("the cut-offs are not 13");
        return;
    }
    NotchingLimits limits;
    size_t notches = 0;
    for (auto _ : state) {
        std::vector<EventsRow> rows;
        std::vector<UnreachedCutOff> unreached;
        find_asked_notches(engine, AXLE_LINE, cutoffs, limits, rows, unreached);
        if (!unreached.empty()) {
            state.SkipWithError(unreached.front().reason.c_str());
            return;
        }
        notches = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["notches"] = static_cast<double>(notches);
}
BENCHMARK(BM_Events13CutOffsForwardAndBack)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
} // namespace
