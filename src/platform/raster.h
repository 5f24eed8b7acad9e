// platform/raster.h: the in-memory screen shared by the rasteriser, console text and displays.
// Inside platform/ only (and tests that look at pixels); the rest of the program uses graphics.h.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "platform/platform_state.h"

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
