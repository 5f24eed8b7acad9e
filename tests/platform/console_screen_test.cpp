// tests/platform/console_screen_test.cpp: console text over the graphics screen: 8x16 cells,
// a cursor that wraps after 80 columns and scrolls after 30 lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "support/picture_compare.h"

namespace {

// The 8x16 cell at a column and row of text.
std::vector<int> cell(int column, int row) {
    std::vector<int> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back(get_pixel(column * 8 + x, row * 16 + y));
    return pixels;
}

// The cell of one character written at the home position of a fresh screen.
std::vector<int> glyph(const char* c) {
    start_graphics(GRAPHICS_MODE_HIGH);
    console_err(c);
    return cell(0, 0);
}

bool blank(const std::vector<int>& pixels) {
    for (int p : pixels)
        if (p) return false;
    return true;
}

TEST(ConsoleScreen, TextShowsAtTheCursor) {
    std::vector<int> a = glyph("A"), b = glyph("B"), blank_cell = glyph(" ");
    EXPECT_FALSE(blank(a));
    EXPECT_NE(a, b);
    EXPECT_TRUE(blank(blank_cell));
    start_graphics(GRAPHICS_MODE_HIGH);
    console_out("\n\n   AB");
    EXPECT_EQ(cell(3, 2), a);
    EXPECT_EQ(cell(4, 2), b);
    EXPECT_TRUE(blank(cell(0, 0)));
}

TEST(ConsoleScreen, WrapsAfterEightyColumns) {
    std::vector<int> a = glyph("A"), b = glyph("B");
    start_graphics(GRAPHICS_MODE_HIGH);
    console_out((std::string(80, 'A') + "B").c_str());
    EXPECT_EQ(cell(79, 0), a);
    EXPECT_EQ(cell(0, 1), b);
}

TEST(ConsoleScreen, ScrollsAfterThirtyLines) {
    std::vector<int> b = glyph("B"), c = glyph("C");
    start_graphics(GRAPHICS_MODE_HIGH);
    console_out(("A\nB" + std::string(29, '\n') + "C").c_str());
    EXPECT_EQ(cell(0, 0), b); // A went off the top
    EXPECT_EQ(cell(0, 29), c);
    EXPECT_TRUE(blank(cell(0, 28)));
}

TEST(ConsoleScreen, ClearEmptiesTheScreenAndHomesTheCursor) {
    std::vector<int> a = glyph("A");
    start_graphics(GRAPHICS_MODE_HIGH);
    bar(0, 0, 639, 479);
    console_out("xyz\nxyz");
    console_clear();
    console_out("A");
    EXPECT_EQ(cell(0, 0), a);
    EXPECT_TRUE(blank(cell(1, 1)));
    EXPECT_TRUE(blank(cell(79, 29)));
}

TEST(ConsoleScreen, NothingIsDrawnWhenGraphicsAreClosed) {
    start_graphics(GRAPHICS_MODE_HIGH);
    close_graphics();
    console_out("A");
    EXPECT_TRUE(blank(cell(0, 0)));
}

// Every glyph of the console font, and the message that once read "EWPTY RECORD".
TEST(ConsoleScreen, FontMatchesItsGoldenPicture) {
    start_graphics(GRAPHICS_MODE_HIGH);
    console_out("\n\n\n    EMPTY RECORD - returning to system \n\n");
    std::string all;
    for (int code = 32; code < 128; ++code) {
        all += static_cast<char>(code);
        if (code % 32 == 31) all += '\n';
    }
    console_out(all.c_str());
    console_out("\nMW MW NMN WMW mw\n");
    EXPECT_TRUE(screen_matches_golden("console_font"));
}

// The M's middle strokes meet above the baseline, so its lowest rows show the two legs only;
// the W's meet at the baseline between them.
TEST(ConsoleScreen, CapitalMIsNotAW) {
    std::vector<int> m = glyph("M"), w = glyph("W");
    auto inked_columns = [](const std::vector<int>& cell, int row) {
        std::string columns;
        for (int x = 0; x < 8; ++x)
            columns += cell[static_cast<size_t>(row * 8 + x)] ? '#' : '.';
        return columns;
    };
    std::string legs = inked_columns(m, 2); // the capitals' top row: the legs and nothing between
    EXPECT_EQ(legs, ".#...#..");
    for (int row = 8; row <= 11; ++row)
        EXPECT_EQ(inked_columns(m, row), legs) << row;
    EXPECT_NE(inked_columns(w, 11), legs);
}

} // namespace
