// graphics/start_graphics.cpp: graphics start-up, the only place graphics are initialised.
// Needs the platform's drawing operations and the console for the failure message.
#include "graphics/start_graphics.h"

#include <string>

#include "platform/console.h"
#include "platform/graphics.h"

// NOTE: the two fonts and the one display driver are built into the program, so there is
// nothing to register before initialisation.
void start_graphics(int16_t mode) {
    init_graphics(VGA, mode);
    int result = graphics_result();
    if (result != GRAPHICS_OK) {
        std::string message = "Graphics error: " + graphics_error_message(result) + "\n";
        console_out(message.c_str());
        console_out("Press any key to halt:");
        read_key_if_terminal();
        end_program(1);
    }
    // The standard text style: small font, horizontal, user size 1/1 by 3/2.
    set_user_char_size(1, 1, 3, 2);
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    screen_max_x = static_cast<int16_t>(get_max_x());
    screen_max_y = static_cast<int16_t>(get_max_y());
    set_viewport(0, 0, screen_max_x, screen_max_y, true);
    clear_device();
}
