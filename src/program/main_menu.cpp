// program/main_menu.cpp: the menu that ties the displays and the dialogues together.
// Needs the summary, the animation and the dialogues.
#include "program/main_menu.h"

#include "core/state.h"
#include "core/valve_events.h"
#include "displays/animation.h"
#include "displays/menu_screen.h"
#include "displays/motion_diagram.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/lifting_arm.h"
#include "records/dialogues.h"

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
            close_record_file(session);
            return;
        case '6':
            s.quit_requested = 1;
            close_record_file(session);
            return;
        default:
            break;
        }
    }
}
