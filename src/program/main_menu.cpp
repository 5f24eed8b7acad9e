// program/main_menu.cpp: the menu that ties the displays and the dialogues together.
// Needs the summary, the animation and the dialogues.
#include "program/main_menu.h"

#include "core/state.h"
#include "core/valve_events.h"
#include "displays/animation.h"
#include "displays/motion_diagram.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/dialogues.h"

namespace {
Panel menu_panel;
} // namespace

void draw_menu() {
    Panel& p = menu_panel;
    fill_panel(p, 0.05, 0.6, 0.3, 0.35, WHITE, GREEN);
    frame_panel(p, WHITE);
    panel_printf(p, 0.1, 0.9, "Enter choice: 1 --- 6");
    panel_printf(p, 0.1, 0.8, "1.  Animation");
    panel_printf(p, 0.1, 0.7, "2.  Summary of results");
    panel_printf(p, 0.1, 0.6, "3.  Adjust lifting arm");
    panel_printf(p, 0.1, 0.5, "4.  Save or Delete record");
    panel_printf(p, 0.1, 0.4, "5.  Modify this, or select");
    panel_printf(p, 0.1, 0.3, "    another engine?");
    panel_printf(p, 0.1, 0.15, "6.  Quit");
}

// The menu area takes the background colour before a display draws over the screen.
void blank_menu() { fill_panel(menu_panel, 0.05, 0.6, 0.3, 0.35, LIGHTGRAY, LIGHTGRAY); }

void show_summary(MechanismState& s) {
    ValveSummary summary = compute_valve_summary(s);
    show_summary_screen(s, summary);
}

void main_menu(MechanismState& s, Session& session) {
    s.quit_requested = 0;
    set_background_colour(LIGHTGRAY);
    for (;;) {
        draw_menu(); // before every key, an ignored one too
        switch (read_key()) {
        case '1':
            blank_menu();
            s.position_index = run_animation(s); // where the animation would have gone on
            break;
        case '2':
            blank_menu();
            show_summary(s);
            break;
        case '3':
            adjust_lifting_arm(s);
            clear_device();
            break;
        case '4':
            maintain_record(s, session);
            clear_device();
            break;
        case '5':
            s.quit_requested = 0;
            close_record_file();
            return;
        case '6':
            s.quit_requested = 1;
            close_record_file();
            return;
        default:
            break;
        }
    }
}
