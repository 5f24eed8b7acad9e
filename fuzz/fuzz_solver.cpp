// fuzz/fuzz_solver.cpp: 24 arbitrary dimensions (not-a-number, infinities, zeros, huge values
// and all the rest) and a lifting-arm angle through the whole calculation, the valve events,
// the summary's texts and screen, the animation's screen and the results file.
//
// Input: 24 little-endian doubles for the dimensions in their file order, one for the angle
// in degrees, then one byte for the animation position; missing bytes read as zero.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/calculation.h"
#include "core/result_files.h"
#include "core/state.h"
#include "core/summary_lines.h"
#include "core/valve_events.h"
#include "displays/animation.h"
#include "displays/motion_diagram.h"
#include "fuzz_support.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

double read_double(const uint8_t* data, size_t size, size_t& next) {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b, ++next)
        if (next < size) bits |= static_cast<uint64_t>(data[next]) << (8 * b);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    start_fuzz_target("solver", argc, argv);
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    std::strcpy(s.current_record.name, "Fuzzed");
    size_t next = 0;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(s.current_record.dimensions, k) = read_double(data, size, next);
    double angle_deg = read_double(data, size, next);
    int animation_position = 1 + (next < size ? data[next] : 0) % (POSITION_COUNT - 1);

    try {
        calculate_and_centre(s, angle_deg);
        FUZZ_CHECK(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN) == FileResult::OK);
        ValveSummary summary = compute_valve_summary(s);
        FUZZ_CHECK(event_lines(s, summary).size() == 16);
        FUZZ_CHECK(calculated_value_lines(s).size() == 6);
        (void)lifting_arm_line(s);
        (void)failed_position_count(s);

        set_key_codes("\r"); // the summary reads one key
        show_summary_screen(s, summary);
        draw_animation_at(s, animation_position);
        set_line_style(SOLID_LINE, 0, NORM_WIDTH);
        put_valve_trailer(s);
        FUZZ_CHECK(write_valve_file(s, VALVE_FILE_NAME) == FileResult::OK);
    } catch (const ProgramEnded& end) {
        std::fprintf(stderr, "the program ended with status %d\n", end.status);
        fuzz_failure("the calculation and its displays never end the program");
    }
    return 0;
}
