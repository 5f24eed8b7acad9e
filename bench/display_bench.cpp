// Benchmarks of the animation's steps and of the summary screen, on the in-memory screen.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/calculation.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "displays/animation.h"
#include "displays/motion_diagram.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {
// A fresh state with the Atlantic calculated at 20 degrees, on the in-memory screen.
std::unique_ptr<MechanismState> load_atlantic() {
    std::ifstream in(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json");
    nlohmann::json engine = nlohmann::json::parse(in).at("engines").at(0);
    auto s = std::make_unique<MechanismState>();
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(s->current_record.dimensions, k) =
            engine.at("dimensions").at(DIMENSIONS[k].name).get<double>();
    copy_dimensions_to_edit(*s);
    calculate_and_centre(*s, 20);
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    return s;
}

// One revolution of the animation: 179 steps (erase, draw, trace, valve), then M.
void BM_AnimationStep(benchmark::State& state) {
    auto gear = load_atlantic();
    std::string keys(178, ' ');
    keys += 'M';
    uint32_t frame[SCREEN_WIDTH * SCREEN_HEIGHT];
    for (auto _ : state) {
        set_key_codes(keys);
        benchmark::DoNotOptimize(run_animation(*gear));
        convert_screen_xrgb(frame); // what a window presents once per step
        benchmark::DoNotOptimize(frame);
    }
    state.counters["per_step"] = benchmark::Counter(
        179, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMillisecond);

// The menu's summary: the figures computed, then the screen drawn.
void BM_SummaryScreen(benchmark::State& state) {
    auto gear = load_atlantic();
    for (auto _ : state) {
        ValveSummary summary = compute_valve_summary(*gear);
        draw_summary_screen(*gear, summary);
        benchmark::DoNotOptimize(gear->valve_events);
    }
}
BENCHMARK(BM_SummaryScreen)->Unit(benchmark::kMicrosecond);
} // namespace
