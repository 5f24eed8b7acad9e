// platform/raster.h: the in-memory screen shared by the rasteriser, console text and displays.
// Inside platform/ only (and tests that look at pixels); the rest of the program uses graphics.h.
#pragma once

#include <cstdint>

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
    int fill_colour = WHITE;
    int x = 0, y = 0;                            // current position, viewport-relative
    int view_left = 0, view_top = 0;             // viewport, screen pixels, inclusive
    int view_right = SCREEN_WIDTH - 1, view_bottom = SCREEN_HEIGHT - 1;
    bool clip = true;                            // clip to the viewport, else to the screen
    int font = SMALL_FONT;
    int direction = HORIZ_DIR;
    int char_size = USER_CHAR_SIZE;              // 0: the user factors below
    int mult_x = 1, div_x = 1, mult_y = 3, div_y = 2;
    uint64_t serial = 0;                         // counts changes of the picture
};
extern RasterScreen raster;

// Resets every state to that of a fresh start-up and clears the screen.
void reset_raster();

// A pixel in screen coordinates, clipped to the screen only.
inline void raster_plot_screen(int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT)
        raster.pixels[y][x] = static_cast<uint8_t>(colour & 15);
}

// The screen in 0xRRGGBB words, as convert_screen_xrgb, by the portable way on every processor.
void convert_screen_xrgb_by_pairs(uint32_t* out);

// Console text over the screen: an 8x16 cell grid, 80 by 30, with a cursor that wraps and scrolls.
void console_screen_write(const char* text);
void console_screen_home(); // cursor to the top-left cell
