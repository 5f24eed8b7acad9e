// displays/motion_diagram.cpp: the valve-against-piston diagram and the summary screen.
// Needs the tables of the last run, the summary computed from them and the panel operations.
#include "displays/motion_diagram.h"

#include <string>

#include "core/state.h"
#include "core/summary_lines.h"
#include "core/valve_events.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

Panel diagram_panel;       // the diagram itself, top right
Panel summary_title_panel; // " SUMMARY  Any Key for MENU"
Panel events_panel;        // the valve events of both cylinder ends
Panel engine_panel;        // name, lifting arm, dimensions and calculated values

// Text sizes of the small font: titles, the dimension list, everything else.
void title_size() {
    set_user_char_size(3, 2, 9, 4);
}
void list_size() {
    set_user_char_size(15, 16, 4, 3);
}
void normal_size() {
    set_user_char_size(1, 1, 3, 2);
}

// The panel with its labels and the grid: tenths of the stroke, mid travel and the laps.
void draw_empty_diagram() {
    fill_panel(diagram_panel, 0.57, 0.62, 0.40, 0.34, BLUE, CYAN);
    set_text_style(SMALL_FONT, VERT_DIR, USER_CHAR_SIZE);
    panel_printf(diagram_panel, -0.08, 0.70, "Valve motion");
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    panel_printf(diagram_panel, 0.40, -0.03, "Piston motion");
    panel_printf(diagram_panel, 0.01, 0.02, "Crank end");
    panel_printf(diagram_panel, 0.80, 0.02, "Head end");
    for (int i = 0; i <= 10; ++i) {
        panel_move_to(diagram_panel, 0.10 + 0.08 * i, 1);
        panel_line_to(diagram_panel, 0.10 + 0.08 * i, 0);
    }
    // NOTE: the lap lines mark S / (6 S) = 1/6 of the height whatever the engine, so they
    // are drawn there even for a zero steam lap, where only the curve has no scale.
    for (double y : {0.5, 0.5 + 1.0 / 6, 0.5 - 1.0 / 6}) {
        panel_move_to(diagram_panel, 1, y);
        panel_line_to(diagram_panel, 0, y);
    }
}

// The curve of valve against piston over positions 0 to 179, left out when the diagram has
// no scale.  Not closed back to position 0.
void draw_motion_curve(const MechanismState& s) {
    double wx, wy;
    if (!motion_point(s, 0, wx, wy)) return;
    panel_move_to(diagram_panel, wx, wy);
    for (int i = 0; i < POSITION_COUNT; ++i) {
        motion_point(s, i, wx, wy);
        panel_line_to(diagram_panel, wx, wy);
    }
}

void draw_summary_title() {
    fill_panel(summary_title_panel, 0.05, 0.90, 0.45, 0.07, WHITE, RED);
    title_size();
    panel_printf(summary_title_panel, 0.10, 0.90, " SUMMARY  Any Key for MENU");
}

// The sixteen lines of the events table, in red; "none" for an event not found.
void draw_events(const MechanismState& s, const ValveSummary& summary) {
    fill_panel(events_panel, 0.57, 0.03, 0.40, 0.52, RED, WHITE);
    title_size();
    panel_printf(events_panel, 0.05, 0.98, "     VALVE  EVENTS");
    normal_size();
    for (const SummaryLine& line : event_lines(s, summary))
        panel_printf(events_panel, 0.05, line.y, "%s", line.text.c_str());
}

// Name, lifting arm and the 24 dimensions in blue (the edit copy), then the calculated
// values of the gear in red.
void draw_engine(const MechanismState& s) {
    fill_panel(engine_panel, 0.03, 0.03, 0.49, 0.85, BLUE, WHITE);
    title_size();
    panel_printf(engine_panel, 0.05, 0.995, "  ENGINE: %s", s.current_record.name);
    list_size();
    panel_printf(engine_panel, 0.05, 0.94, "%s", lifting_arm_line(s).c_str());
    for (int i = 0; i < DIMENSION_COUNT; ++i)
        panel_printf(engine_panel, 0.05, 0.90 - 0.028 * i, "%s %-5.3f", DIMENSIONS[i].label,
                     dimension(s.edit_dimensions, i));
    set_colour(RED);
    for (const SummaryLine& line : calculated_value_lines(s))
        panel_printf(engine_panel, 0.05, line.y, "%s", line.text.c_str());
}

} // namespace

bool motion_point(const MechanismState& s, int i, double& wx, double& wy) {
    const DimensionSet& d = s.current_record.dimensions;
    if (d.stroke == 0 || d.steam_lap == 0) return false;
    wx = 0.5 + 0.8 * s.piston_travel[i] / d.stroke;
    wy = 0.5 + s.valve_travel[i] / (6 * d.steam_lap);
    return true;
}

int read_key_press() {
    int code = read_key();
    if (code == 0) read_key(); // the second code of an extended key
    return code;
}

void show_empty_motion_diagram() {
    set_background_colour(LIGHTGRAY);
    draw_empty_diagram();
}

void draw_summary_screen(const MechanismState& s, const ValveSummary& summary) {
    show_empty_motion_diagram();
    draw_summary_title();
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    normal_size();
    set_colour(WHITE);
    draw_motion_curve(s);
    draw_events(s, summary);
    draw_engine(s);
    normal_size();
}

void draw_motion_diagram_scale(const MechanismState& s) {
    const DimensionSet& d = s.current_record.dimensions;
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    normal_size();
    set_colour(BLUE);
    // above the panel's top edge, clear of every curve the panel holds
    panel_printf(diagram_panel, 0.0, 1.08, "Grid: piston %.4g a line, laps at +/-%.4g",
                 d.stroke / 10, d.steam_lap);
}

void show_summary_screen(const MechanismState& s, const ValveSummary& summary) {
    draw_summary_screen(s, summary);
    read_key(); // exactly one code: an extended key's second one goes to the menu
    clear_viewport();
}
