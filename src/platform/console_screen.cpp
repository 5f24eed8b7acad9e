// platform/console_screen.cpp: console text drawn over the graphics screen in 8x16 cells.
// The bitmap font is made once from the small stroked face, so no font file is needed.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/raster.h"
#include "platform/stroke_font.h"

namespace {

constexpr int CELL_W = 8, CELL_H = 16;
constexpr int COLUMNS = SCREEN_WIDTH / CELL_W, ROWS = SCREEN_HEIGHT / CELL_H; // 80 by 30

// The font's cells, made once from the strokes: the same for the whole run.
struct ConsoleFont {
    bool built = false;                            // the bitmaps below are made
    uint8_t bitmaps[STROKE_GLYPH_COUNT][CELL_H]{}; // one byte a row, the top bit leftmost
};
ConsoleFont font;

// NOTE: in an 8x16 cell the font's M, whose middle strokes meet on the baseline, reads as a W
// ("EWPTY RECORD"): the console's M has them meet at mid-height instead.
constexpr int8_t CONSOLE_M_POINTS[] = {-8, 9, -8, -12, 0, -2, 8, -12, 8, 9};
constexpr StrokeGlyph CONSOLE_M_GLYPH = {-12, 12, 0, 5};
constexpr StrokeFace CONSOLE_M_FACE = {&CONSOLE_M_GLYPH, CONSOLE_M_POINTS};

void set_bit(uint8_t (&rows)[CELL_H], int x, int y) {
    if (x >= 0 && x < CELL_W && y >= 0 && y < CELL_H) rows[y] |= static_cast<uint8_t>(0x80 >> x);
}

// Strokes scaled into the cell: capitals from row 2 to the baseline at row 11, descenders
// to row 14, the glyph centred on column 3.5.
void build_bitmaps() {
    for (int g = 0; g < STROKE_GLYPH_COUNT; ++g) {
        const StrokeFace& face = g == 'M' - STROKE_FIRST_CODE ? CONSOLE_M_FACE : SMALL_STROKE_FACE;
        const StrokeGlyph& glyph = g == 'M' - STROKE_FIRST_CODE ? CONSOLE_M_GLYPH : face.glyphs[g];
        double middle = (glyph.left + glyph.right) / 2.0;
        double last_x = 0, last_y = 0;
        for_each_stroke_point(face, glyph, [&](int px, int py, bool down) {
            double x = 3.5 + (px - middle) * 0.3, y = 2.0 + (py + 12) * 0.43;
            if (down) {
                int steps = static_cast<int>(
                                std::ceil(std::max(std::fabs(x - last_x), std::fabs(y - last_y)))) +
                            1;
                for (int s = 0; s <= steps; ++s) {
                    double t = static_cast<double>(s) / steps;
                    set_bit(font.bitmaps[g],
                            static_cast<int>(std::floor(last_x + (x - last_x) * t)),
                            static_cast<int>(std::floor(last_y + (y - last_y) * t + 0.5)));
                }
            }
            last_x = x, last_y = y;
        });
    }
    font.built = true;
}

// NOTE: built for fuzzing, the cell's pixel loop carries no coverage hooks, as the rasteriser's
// do not: the text written shows what the keys reached. The sanitizers still watch it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif
// The cell is painted in colour 0; the ink is white, or blue when colour 0 shows a light colour.
void draw_cell(unsigned char code) {
    if (platform_state.screen_unseen) return;
    if (!font.built) build_bitmaps();
    int index = code - STROKE_FIRST_CODE;
    bool blank = index < 0 || index >= STROKE_GLYPH_COUNT - 1; // 127 has a block, not a glyph
    int b = raster.background;
    int ink = (b == LIGHTGRAY || b >= LIGHTGREEN) ? BLUE : WHITE;
    int x0 = platform_state.console.column * CELL_W, y0 = platform_state.console.row * CELL_H;
    for (int y = 0; y < CELL_H; ++y) {
        uint8_t bits = blank ? 0 : font.bitmaps[index][y];
        for (int x = 0; x < CELL_W; ++x)
            raster_plot_screen(x0 + x, y0 + y, (bits & (0x80 >> x)) ? ink : 0);
    }
}

// Everything moves up one line of cells; the bottom line becomes colour 0.
void scroll() {
    if (!platform_state.screen_unseen) {
        std::memmove(raster.pixels[0], raster.pixels[CELL_H],
                     sizeof raster.pixels - CELL_H * SCREEN_WIDTH);
        std::memset(raster.pixels[SCREEN_HEIGHT - CELL_H], 0, CELL_H * SCREEN_WIDTH);
    }
    platform_state.console.row = ROWS - 1;
}
#if defined(__clang__)
#pragma clang attribute pop
#endif

} // namespace

void console_screen_home() {
    platform_state.console.column = platform_state.console.row = 0;
}

void console_screen_write(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        switch (*c) {
        case '\n':
            platform_state.console.column = 0, ++platform_state.console.row;
            continue;
        case '\r':
            platform_state.console.column = 0;
            continue;
        case '\t':
            platform_state.console.column = (platform_state.console.column / 8 + 1) * 8;
            break;
        case '\b':
            if (platform_state.console.column > 0) --platform_state.console.column;
            continue;
        case '\a':
            continue;
        default:
            if (platform_state.console.row >= ROWS) scroll();
            draw_cell(*c);
            ++platform_state.console.column;
        }
        if (platform_state.console.column >= COLUMNS)
            platform_state.console.column = 0, ++platform_state.console.row;
    }
    ++raster.serial;
}
