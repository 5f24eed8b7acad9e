// fuzz/fuzz_solver.cpp: 24 arbitrary dimensions (not-a-number, infinities, zeros, huge values
// and all the rest) and a lifting-arm angle through the calculation, the valve events, the
// summary's texts and screen, the animation's screen and the result files.
//
// Input: 24 little-endian doubles for the dimensions in their file order, one for the angle
// in degrees, one byte for the animation position, three bytes for crank positions; missing
// bytes read as zero. A hash of all the bytes chooses one input in four for the whole run, so
// that the share stays whatever the corpus holds (most mutations keep most bytes).
// - A whole run: the 180 positions, the result files, the summary and the animation; then
//   each chosen position solved again after the start of a fresh calculation must give the
//   run's points and passes to the last bit, since every position starts from the same guess.
// - Otherwise only the chosen positions are solved, after the start of a calculation, and the
//   animation drawn at them. A whole run of a gear whose valve iteration never settles costs
//   180 times its bound of passes; the positions show the solver's faults at a small part of
//   that, and the whole runs keep coming for what needs every position.
// The animation draws the step before its position and the position itself, the figure erased
// and drawn again as in a run, rather than every step from the first: each step is the same
// drawing at another position, and the input chooses which.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/result_files.h"
#include "core/solver.h"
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
// A row of points, bit for bit; where the input holds a not-a-number, two not-a-numbers match
// whatever their payloads.
// NOTE: from finite dimensions every not-a-number is the processor's one default, so the bits
// must agree. A not-a-number dimension's payload travels on, and where two meet the result
// carries either's: the compiler may take a sum's operands either way round, in the plain
// solver as in the side-by-side one.
bool same_points(const double* a, const double* b, bool payloads_free) {
    for (int k = 0; k < POINT_COUNT; ++k) {
        if (std::memcmp(&a[k], &b[k], sizeof a[k]) == 0) continue;
        if (!(payloads_free && std::isnan(a[k]) && std::isnan(b[k]))) return false;
    }
    return true;
}

constexpr int CHOSEN_POSITIONS = 3;

struct Input {
    double dimensions[DIMENSION_COUNT];
    double angle_deg;
    int animation_position; // 1 to 179
    bool whole_run;
    int positions[CHOSEN_POSITIONS]; // 0 to 179
    bool has_nan;                    // a dimension or the angle is not a number
};

Input read_input(const uint8_t* data, size_t size) {
    size_t next = 0;
    auto byte = [&]() -> uint8_t { return next < size ? data[next++] : (++next, uint8_t{0}); };
    auto number = [&]() {
        uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= static_cast<uint64_t>(byte()) << (8 * b);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    Input in{};
    for (double& d : in.dimensions)
        d = number();
    in.angle_deg = number();
    in.has_nan = std::isnan(in.angle_deg);
    for (double d : in.dimensions)
        in.has_nan = in.has_nan || std::isnan(d);
    in.animation_position = 1 + byte() % (POSITION_COUNT - 1);
    for (int& p : in.positions)
        p = byte() % POSITION_COUNT;
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t k = 0; k < size; ++k)
        hash = (hash ^ data[k]) * 16777619u;
    in.whole_run = (hash >> 13) % 4 == 0;
    return in;
}

std::unique_ptr<MechanismState> fresh_state(const Input& in) {
    auto state = std::make_unique<MechanismState>();
    std::strcpy(state->current_record.name, "Fuzzed");
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(state->current_record.dimensions, k) = in.dimensions[k];
    return state;
}

// What a calculation does before its run: mid gear, the angle and its direction, position 0.
void start_calculation(MechanismState& s, double angle_deg) {
    s.position_index = 0;
    s.mid_gear_angle = compute_mid_gear(s);
    s.lifting_arm_angle_deg = angle_deg;
    s.lifting_arm_angle = radians_by_factor(angle_deg);
    s.crank_direction = direction_for_angle(s.lifting_arm_angle);
    solve_crank_position(s, s.crank_direction);
}

void solve_position(MechanismState& s, int position) {
    s.position_index = static_cast<int16_t>(position);
    solve_crank_position(s, s.crank_direction);
}

// The animation's screen set up, then the steps at position - 1 (when there is one) and position.
void draw_animation_steps(const MechanismState& s, int position) {
    AnimationRun run = start_animation(s);
    if (position > 1) {
        run.position = static_cast<int16_t>(position - 1);
        animation_step(s, run);
    }
    run.position = static_cast<int16_t>(position);
    animation_step(s, run);
}

void run_whole(MechanismState& s, const Input& in) {
    calculate_and_centre(s, in.angle_deg);
    FUZZ_CHECK(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN) == FileResult::OK);
    ValveSummary summary = compute_valve_summary(s);
    FUZZ_CHECK(event_lines(s, summary).size() == 16);
    FUZZ_CHECK(calculated_value_lines(s).size() == 6);
    (void)lifting_arm_line(s);
    (void)failed_position_count(s);

    set_key_codes("\r"); // the summary reads one key
    show_summary_screen(s, summary);
    draw_animation_steps(s, in.animation_position);
    set_line_style(SOLID_LINE, 0, NORM_WIDTH);
    put_valve_trailer(s);
    FUZZ_CHECK(write_valve_file(s, VALVE_FILE_NAME) == FileResult::OK);

    // NOTE: a member that cannot be placed keeps what its row held, so each row is solved as
    // often as in the run: position 0 twice (the start and the run), every other once.
    auto alone = fresh_state(in);
    start_calculation(*alone, in.angle_deg);
    bool solved[POSITION_COUNT] = {};
    for (int p : in.positions) {
        if (solved[p]) continue;
        solved[p] = true;
        solve_position(*alone, p);
        FUZZ_CHECK(same_points(alone->point_x[p], s.point_x[p], in.has_nan));
        FUZZ_CHECK(same_points(alone->point_y[p], s.point_y[p], in.has_nan));
        FUZZ_CHECK(alone->run_report.valve_passes[p] == s.run_report.valve_passes[p]);
    }
}

void run_positions(MechanismState& s, const Input& in) {
    start_calculation(s, in.angle_deg);
    for (int p : in.positions)
        solve_position(s, p);
    draw_animation_steps(s, in.animation_position);
    set_line_style(SOLID_LINE, 0, NORM_WIDTH);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    start_fuzz_target("solver", argc, argv);
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in = read_input(data, size);
    auto state = fresh_state(in);
    try {
        if (in.whole_run)
            run_whole(*state, in);
        else
            run_positions(*state, in);
    } catch (const ProgramEnded& end) {
        std::fprintf(stderr, "the program ended with status %d\n", end.status);
        fuzz_failure("the calculation and its displays never end the program");
    }
    return 0;
}
