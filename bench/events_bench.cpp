// Benchmark of the events table by cut-off: 13 cut-offs, 15 to 75 % by 5, in forward and back
// gear, both cylinder ends, each notch found by root search on the lifting-arm angle.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "commands/events_command.h"
#include "core/state.h"

namespace {
EngineRecord example_record(int index) {
    std::ifstream in(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json");
    nlohmann::json engine = nlohmann::json::parse(in).at("engines").at(index);
    EngineRecord record{};
    std::strncpy(record.name, engine.at("name").get<std::string>().c_str(), ENGINE_NAME_SIZE - 1);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(record.dimensions, k) =
            engine.at("dimensions").at(DIMENSION_NAMES[k]).get<double>();
    return record;
}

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
        find_asked_notches(engine, cutoffs, limits, rows, unreached);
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
