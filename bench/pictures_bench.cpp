// Benchmarks of the print pictures: a diagram of five notches, the scale drawing on A4 and the
// GIF of the animation over a revolution, each into memory.
#include <benchmark/benchmark.h>

#include <memory>

#include "commands/animate_command.h"
#include "core/calculation.h"
#include "core/state.h"
#include "example_engines.h"
#include "graphics/start_graphics.h"
#include "pictures/diagrams.h"
#include "pictures/gear_drawing.h"
#include "platform/graphics.h"
#include "platform/module_loader.h"

namespace {
// The Atlantic at five notches, calculated and drawn as a PNG (arg 0) or PDF (arg 1); the
// range gives the kind of diagram.
void BM_DiagramFiveNotches(benchmark::State& state) {
    const EngineRecord engine = example_record(0);
    const DiagramKind kind = static_cast<DiagramKind>(state.range(0));
    const PictureKind file = state.range(1) == 0 ? PictureKind::PNG : PictureKind::PDF;
    std::vector<std::unique_ptr<RunTables>> runs;
    for (int n = 0; n < 5; ++n)
        runs.push_back(std::make_unique<RunTables>());
    for (auto _ : state) {
        std::vector<DiagramNotch> notches;
        for (int n = 0; n < 5; ++n) {
            calculate_run_tables(engine, 5.0 * (n + 1), *runs[static_cast<size_t>(n)]);
            notches.push_back({runs[static_cast<size_t>(n)].get(), "notch " + std::to_string(n)});
        }
        std::vector<unsigned char> bytes;
        std::string error;
        if (!diagram_picture_bytes(file, kind, notches, {}, bytes, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_DiagramFiveNotches)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The Pacific at half size on A4 with the paths, as a PDF (0) or PNG (1).
void BM_DrawingA4(benchmark::State& state) {
    const EngineRecord engine = example_record(2);
    const PictureKind file = state.range(0) == 0 ? PictureKind::PDF : PictureKind::PNG;
    auto run = std::make_unique<RunTables>();
    TitleBlock title{"Pacific 5in", "15 deg from mid gear", "", "20 of 180", "1:2", "mm"};
    for (auto _ : state) {
        calculate_run_tables(engine, 15, *run);
        GearDrawing drawing = gear_drawing(*run, 20, true, 0.5, 2);
        DrawingSheet sheet = plan_sheet(drawing, 0.5, true);
        std::vector<unsigned char> bytes;
        std::string error;
        if (!drawing_picture_bytes(file, drawing, sheet, title, bytes, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_DrawingA4)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The animation's 180 frames of the Atlantic at 20 degrees as a GIF.
void BM_AnimationGif180Frames(benchmark::State& state) {
    auto mechanism = std::make_unique<MechanismState>();
    MechanismState& s = *mechanism;
    s.current_record = example_record(0);
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    copy_dimensions_to_edit(s);
    calculate_and_centre(s, 20);
    set_picture_module_path(VALVEGEAR_PICTURE_MODULE); // the benchmarks' program is not valvegear
    size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        std::string error;
        if (!animation_gif_bytes(s, 180, static_cast<int>(state.range(0)), bytes, error))
            state.SkipWithError(error.c_str());
        size = bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(size);
    close_graphics();
}
BENCHMARK(BM_AnimationGif180Frames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
} // namespace
