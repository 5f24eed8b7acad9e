// program/driver.cpp: the program's outer loop, from the title screen to quit.
// Needs the platform back ends, the dialogues, the lifting-arm setting and the menu.
#include "program/driver.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/key_script.h"
#include "program/engine_loop.h"
#include "records/dialogues.h"

namespace {

constexpr int TITLE_DELAY_MS = 5000;
constexpr int PLEASE_WAIT_DELAY_MS = 2000;

Panel title_panel; // lives for the whole run

// The headless run: keys from the script, pictures into shots_dir.  False after a message.
bool choose_headless(const InteractiveOptions& options) {
    std::string codes, error;
    if (!load_key_script(options.keys_path, codes, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
    if (!options.shots_dir.empty()) {
        std::error_code failure;
        std::filesystem::create_directories(options.shots_dir, failure);
        if (!std::filesystem::is_directory(options.shots_dir)) {
            std::fprintf(stderr, "valvegear: cannot make the picture folder %s: %s\n",
                         options.shots_dir.c_str(), failure.message().c_str());
            return false;
        }
    }
    choose_headless_display(options.shots_dir);
    set_key_codes(codes);
    return true;
}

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

int run_interactive(const InteractiveOptions& options) {
    if (options.headless) {
        if (!choose_headless(options)) return 2;
    } else {
        choose_window_display();
    }
    start_graphics(GRAPHICS_MODE_HIGH);
    show_title_screen();
    // one state and one session for the whole run: everything carries over between engines
    static MechanismState state;
    static Session session;
    run_engines(state, session);
}
