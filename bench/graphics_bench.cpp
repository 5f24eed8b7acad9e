// bench/graphics_bench.cpp: one busy frame: a few hundred lines, arcs and strings drawn
// through the panels, then the screen converted for presentation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"

namespace {

void draw_busy_frame(int frame) {
    Panel linkage{}, trace{}, readout{};
    fill_panel(linkage, 0.10, 0.02, 0.80, 0.55, RED, RED);
    fill_panel(trace, 0.57, 0.62, 0.40, 0.34, BLUE, CYAN);
    set_colour(YELLOW);
    for (int i = 0; i < 300; ++i) { // lines, half of them dashed
        set_line_style(i % 2 ? USERBIT_LINE : SOLID_LINE, 0xFF18, NORM_WIDTH);
        double a = 0.021 * (i + frame);
        panel_move_to(linkage, 0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a));
        panel_line_to(linkage, 0.5 - 0.3 * std::cos(3 * a), 0.5 - 0.3 * std::sin(2 * a));
    }
    set_line_style(SOLID_LINE, 0xFFFF, NORM_WIDTH);
    for (int i = 0; i < 100; ++i) // arcs and circles
        panel_arc(linkage, 0.2 + 0.006 * i, 0.5, 170 + i % 7, 190 + i % 5, 0.05 + 0.002 * i);
    for (int i = 0; i < 20; ++i) panel_circle(linkage, 0.05 * i, 0.8, 0.01);
    for (int i = 0; i < 60; ++i) { // strings
        fill_panel(readout, 0.12, 0.50, 0.30, 0.05, WHITE, DARKGRAY);
        panel_printf(trace, 0.05, 0.95 - 0.015 * i, "valve %5.3f  piston %5.3f", 0.1 * i, 0.2 * i);
    }
}

void BM_BusyFrame(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    std::vector<uint32_t> shown(SCREEN_WIDTH * SCREEN_HEIGHT);
    int frame = 0;
    for (auto _ : state) {
        draw_busy_frame(frame++);
        convert_screen_xrgb(shown.data());
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

void BM_ConvertForPresentation(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    draw_busy_frame(0);
    std::vector<uint32_t> shown(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (auto _ : state) {
        convert_screen_xrgb(shown.data());
        benchmark::DoNotOptimize(shown.data());
    }
}
BENCHMARK(BM_ConvertForPresentation)->Unit(benchmark::kMicrosecond);

} // namespace
