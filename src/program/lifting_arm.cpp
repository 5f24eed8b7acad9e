// program/lifting_arm.cpp: the lifting-arm setting before an engine's calculation and its
// adjustment afterwards. Needs the mid-gear construction, the solver, panels and number entry.
#include "program/lifting_arm.h"

#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/result_files.h"
#include "core/solver.h"
#include "core/state.h"
#include "graphics/field_entry.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {
Panel prompt_panel;
Panel lifting_arm_panel;

void fill_prompt_panel() {
    fill_panel(prompt_panel, 0.15, 0.6, 0.7, 0.35, WHITE, RED);
}

// A results table that was not written must not pass for success.
[[noreturn]] void results_file_failed(FileResult result) {
    console_out(result == FileResult::OPEN_FAILED ? "Cannot open Results file\n"
                                                  : "Cannot write Results file\n");
    end_program(1);
}
} // namespace

void set_lifting_arm(MechanismState& s) {
    s.mid_gear_angle = compute_mid_gear(s);
    clear_device();
    fill_prompt_panel();
    panel_printf(prompt_panel, 0.1, 0.8, "Mid-gear Lifting arm angle (to horizontal)");
    panel_printf(prompt_panel, 0.1, 0.7, "(positive downwards)  %6.1f degrees",
                 s.mid_gear_angle_deg);
    panel_printf(prompt_panel, 0.1, 0.5, "Enter lifting arm angle (Relative to mid-gear) deg");
    enter_number_field(prompt_panel, 0.9, 0.5, s.lifting_arm_angle_deg); // Enter keeps the last
    s.lifting_arm_angle = radians_by_factor(s.lifting_arm_angle_deg);
    s.crank_direction = direction_for_angle(s.lifting_arm_angle); // -1 above mid gear
    solve_crank_position(s, s.crank_direction);
    fill_prompt_panel();
    panel_printf(prompt_panel, 0.1, 0.6, "This corresponds to a die deflection of %5.3f",
                 s.die_deflection);
    panel_printf(prompt_panel, 0.1, 0.5, "with engine on dead centres. Any key to continue");
    read_key();
}

void adjust_lifting_arm(MechanismState& s) {
    Panel& p = lifting_arm_panel;
    fill_panel(p, 0.1, 0.3, 0.8, 0.3, WHITE, RED);
    panel_printf(p, 0.05, 0.8, "Enter new lifting arm angle (+ve downwards)");
    enter_number_field(p, 0.95, 0.8, s.lifting_arm_angle_deg);
    s.lifting_arm_angle = radians_by_factor(s.lifting_arm_angle_deg);
    int16_t direction = direction_for_angle(s.lifting_arm_angle); // crank_direction is kept
    s.position_index = 0;
    solve_crank_position(s, direction);
    panel_printf(p, 0.05, 0.6, "This corresponds to a die deflection %5.3f", s.die_deflection);
    panel_printf(p, 0.05, 0.4, "with engine on dead centres. Any key to continue");
    read_key();
    run_crank_positions(s, direction);
    centre_valve_travel(s, false); // by the valve_centre of the driver's run
    FileResult written = write_results_file(s, RESULTS_FILE_NAME, ResultsRows::ADJUSTMENT);
    if (written != FileResult::OK) results_file_failed(written);
}
