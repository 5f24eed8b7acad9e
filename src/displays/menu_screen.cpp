// displays/menu_screen.cpp: the six-choice menu as it waits for a key, and its blanking.
// Needs the panels.
#include "displays/menu_screen.h"

#include "graphics/panel.h"
#include "platform/graphics.h"

namespace {
// Filled by both the drawing and the blanking, which share its place on the screen.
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

void blank_menu() {
    // The place must match draw_menu's, 0.05 to 0.35 across and 0.6 to 0.95 up, or a strip of the
    // menu stays visible.
    fill_panel(menu_panel, 0.05, 0.6, 0.3, 0.35, LIGHTGRAY, LIGHTGRAY);
}

void prepare_menu_screen() {
    clear_device();
    // The same light grey as blank_menu's two colours, so the blanked area merges with the screen.
    set_background_colour(LIGHTGRAY);
    draw_menu();
    blank_menu();
}
