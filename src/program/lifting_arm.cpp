// program/lifting_arm.cpp: the lifting-arm setting before an engine's calculation.
// Needs the mid-gear construction, the solver, panels and number entry.
#include "program/lifting_arm.h"

#include "core/calculation.h"
#include "core/mid_gear.h"
#include "core/solver.h"
#include "core/state.h"
#include "graphics/field_entry.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {
Panel prompt_panel;

void fill_prompt_panel() { fill_panel(prompt_panel, 0.15, 0.6, 0.7, 0.35, WHITE, RED); }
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
