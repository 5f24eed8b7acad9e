// platform/platform_state.h: all the platform keeps from call to call, in one struct: the screen
// and its drawing state, the display, the key source, the console cursor, the screen's extents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/display.h"
#include "platform/graphics.h"

// Every drawing state of the screen, in one place.
struct RasterScreen {
    uint8_t pixels[SCREEN_HEIGHT][SCREEN_WIDTH]; // colour numbers 0 to 15, row by row
    bool active = false;                         // graphics started and not closed
    int result = GRAPHICS_OK;                    // of the last init_graphics
    int colour = WHITE;                          // drawing colour
    int background = BLACK;                      // the colour that colour 0 shows
    int line_style = SOLID_LINE;                 // SOLID_LINE or USERBIT_LINE
    uint16_t line_pattern = 0xFFFF;              // the user pattern, top bit first
    int fill_pattern = SOLID_FILL;               // SOLID_FILL or EMPTY_FILL
    int fill_colour = WHITE;                     // the colour of solid fills
    int x = 0, y = 0;                            // current position, viewport-relative
    int view_left = 0, view_top = 0;             // viewport, screen pixels, inclusive
    int view_right = SCREEN_WIDTH - 1, view_bottom = SCREEN_HEIGHT - 1; // its other corner
    bool clip = true;                                 // clip to the viewport, else to the screen
    int font = SMALL_FONT;                            // SMALL_FONT or SANS_SERIF_FONT
    int direction = HORIZ_DIR;                        // HORIZ_DIR or VERT_DIR (reads upward)
    int char_size = USER_CHAR_SIZE;                   // 0: the user factors below
    int mult_x = 1, div_x = 1, mult_y = 3, div_y = 2; // user size: width and height factors
    uint64_t serial = 0;                              // counts changes of the picture
};

// Where read_key takes its keys: a set sequence, else the display's window, else the terminal.
struct KeySource {
    bool scripted = false;    // keys come from codes, not the display or the terminal
    std::string codes;        // the scripted key codes
    size_t next = 0;          // index of the next scripted code
    bool second_half = false; // the last code was the 0 of an extended key
};

// The text cursor of console text over the screen, in 8x16 cells.
struct ConsoleCursor {
    int column = 0, row = 0;
};

struct PlatformState {
    RasterScreen raster;               // the screen and every drawing state
    std::unique_ptr<Display> display;  // shows the screen; headless without pictures until chosen
    std::string display_message;       // why the display last failed to open ("" when it did not)
    std::string window_module_path;    // where to load the window module from; "" to look for it
    std::string picture_module_path;   // where to load the picture module from; "" to look for it
    KeySource keys;                    // where read_key takes its keys
    ConsoleCursor console;             // where console text goes next
    int16_t screen_max_x = 0;          // largest pixel column (639); 0 until the first start-up
    int16_t screen_max_y = 0;          // largest pixel row (479); 0 until the first start-up
    EndProgramHook end_hook = nullptr; // fuzz targets only: see set_end_program_hook
    bool screen_unseen = false;        // fuzz targets only: see set_screen_unseen
};

// The one platform state of the program.
// NOTE: the screen's pixels have no initialiser of their own: zero as all static storage is,
// they are not written over at start-up, so a run that never draws never touches them.
extern PlatformState platform_state;
// The screen, as the rasteriser, the console text and the displays name it.
inline RasterScreen& raster = platform_state.raster;

// Everything back as at the program's start: a blank screen with graphics not started, the
// headless display without pictures, keys from the terminal, the cursor home, the extents 0.
void reset_platform_state();
