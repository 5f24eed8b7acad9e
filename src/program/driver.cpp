// program/driver.cpp: the program's outer loop, from the title screen to quit.
// Needs the platform back ends, the start screens and the engine loop.
#include "program/driver.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "displays/start_screens.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/key_script.h"
#include "program/engine_loop.h"
#include "records/dialogues.h"

namespace {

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
