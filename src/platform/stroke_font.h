// platform/stroke_font.h: the two stroked faces, embedded from the Hershey fonts at build time.
// Glyph points are in font units, y downward, with the baseline at 9 and capitals from -12.
#pragma once

#include <cstdint>

constexpr int STROKE_FIRST_CODE = 32;  // the first code with a glyph (blank)
constexpr int STROKE_GLYPH_COUNT = 96; // codes 32 to 127
constexpr int8_t STROKE_PEN_UP = -128; // a point pair of two of these lifts the pen

struct StrokeGlyph {
    int8_t left, right; // the advance runs from left to right
    uint16_t first;     // index of the first point pair
    uint16_t count;     // point pairs, pen lifts included
};

struct StrokeFace {
    const StrokeGlyph* glyphs; // STROKE_GLYPH_COUNT of them
    const int8_t* points;      // x, y pairs
};

extern const StrokeFace SMALL_STROKE_FACE; // a simple roman face
extern const StrokeFace SANS_STROKE_FACE;  // the simplex sans-serif face
