// displays/start_screens.cpp: the title screen and the "please wait" screen.
// Needs the panels and the console's delay.
#include "displays/start_screens.h"

#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {
constexpr int TITLE_DELAY_MS = 5000;
constexpr int PLEASE_WAIT_DELAY_MS = 2000;

Panel title_panel; // lives for the whole run
} // namespace

void show_title_screen() {
    set_user_char_size(1, 1, 3, 2);
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 4);
    clear_device();
    fill_panel(title_panel, 0.2, 0.5, 0.6, 0.25, WHITE, RED);
    set_colour(YELLOW);
    panel_printf(title_panel, 0.07, 0.6, "Tormane Valvegear");
    set_colour(GREEN);
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 3);
    screen_printf(0.05, 0.1, "Version C-3.1");
    screen_printf(0.8, 0.1, "valvegear");
    delay_ms(TITLE_DELAY_MS); // no key is read
}

void show_please_wait() {
    clear_device();
    set_background_colour(LIGHTGRAY);
    set_colour(WHITE);
    screen_printf(0.3, 0.5, " Calculation proceeding  -  please wait ");
    delay_ms(PLEASE_WAIT_DELAY_MS);
}
