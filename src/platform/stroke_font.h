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

// Calls visit(x, y, connect) for each point of a glyph in font units, in order; connect tells
// whether a stroke runs to it from the point before (false after a pen lift).
template <typename Visit>
void for_each_stroke_point(const StrokeFace& face, const StrokeGlyph& glyph, Visit visit) {
    bool down = false;
    for (int k = 0; k < glyph.count; ++k) {
        int8_t px = face.points[2 * (glyph.first + k)], py = face.points[2 * (glyph.first + k) + 1];
        if (px == STROKE_PEN_UP) {
            down = false;
            continue;
        }
        visit(px, py, down);
        down = true;
    }
}

extern const StrokeFace SMALL_STROKE_FACE; // a simple roman face
extern const StrokeFace SANS_STROKE_FACE;  // the simplex sans-serif face
