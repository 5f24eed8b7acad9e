// bench/graphics_bench.cpp: one busy frame: a few hundred lines, arcs and strings drawn
// through the panels, then the screen converted for presentation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "platform/png_file.h"

namespace {

Panel linkage{}, trace{}, readout{};

void draw_lines(int frame) {
    set_colour(YELLOW);
    for (int i = 0; i < 300; ++i) { // lines, half of them dashed
        set_line_style(i % 2 ? USERBIT_LINE : SOLID_LINE, 0xFF18, NORM_WIDTH);
        double a = 0.021 * (i + frame);
        panel_move_to(linkage, 0.5 + 0.4 * std::cos(a), 0.5 + 0.4 * std::sin(a));
        panel_line_to(linkage, 0.5 - 0.3 * std::cos(3 * a), 0.5 - 0.3 * std::sin(2 * a));
    }
    set_line_style(SOLID_LINE, 0xFFFF, NORM_WIDTH);
}

void draw_arcs() {
    for (int i = 0; i < 100; ++i) // arcs and circles
        panel_arc(linkage, 0.2 + 0.006 * i, 0.5, 170 + i % 7, 190 + i % 5, 0.05 + 0.002 * i);
    for (int i = 0; i < 20; ++i)
        panel_circle(linkage, 0.05 * i, 0.8, 0.01);
}

void draw_strings() {
    for (int i = 0; i < 60; ++i) { // strings
        fill_panel(readout, 0.12, 0.50, 0.30, 0.05, WHITE, DARKGRAY);
        panel_printf(trace, 0.05, 0.95 - 0.015 * i, "valve %5.3f  piston %5.3f", 0.1 * i, 0.2 * i);
    }
}

void draw_panels() {
    fill_panel(linkage, 0.10, 0.02, 0.80, 0.55, RED, RED);
    fill_panel(trace, 0.57, 0.62, 0.40, 0.34, BLUE, CYAN);
}

void draw_busy_frame(int frame) {
    draw_panels();
    draw_lines(frame);
    draw_arcs();
    draw_strings();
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

// The frame's parts on their own: 300 lines, 100 arcs and 20 circles, 60 strings over panels.
void BM_FrameLines(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    draw_panels();
    int frame = 0;
    for (auto _ : state)
        draw_lines(frame++);
}
BENCHMARK(BM_FrameLines)->Unit(benchmark::kMicrosecond);

void BM_FrameArcs(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    draw_panels();
    for (auto _ : state)
        draw_arcs();
}
BENCHMARK(BM_FrameArcs)->Unit(benchmark::kMicrosecond);

void BM_FrameStrings(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    draw_panels();
    for (auto _ : state)
        draw_strings();
}
BENCHMARK(BM_FrameStrings)->Unit(benchmark::kMicrosecond);

// The busy frame as a 4-bit palette picture, as the headless run writes one per screen.
void BM_ScreenPicture(benchmark::State& state) {
    start_graphics(GRAPHICS_MODE_HIGH);
    draw_busy_frame(0);
    std::string path = (std::filesystem::temp_directory_path() / "valvegear_bench_picture.png")
                           .string(),
                error;
    for (auto _ : state) {
        std::filesystem::remove(path); // a new file each time, as in a fresh picture folder
        if (!write_screen_picture(path, error)) state.SkipWithError(error.c_str());
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_ScreenPicture)->Unit(benchmark::kMicrosecond);

} // namespace
