// tests/platform/raster_test.cpp: the rasteriser's pixels: patterns, fills, arcs, clipping,
// the background colour, stroked text and the fonts' fit to the screens laid out for them.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/state.h"
#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"

namespace {

class RasterTest : public ::testing::Test {
  protected:
    void SetUp() override { start_graphics(GRAPHICS_MODE_HIGH); }
    static int count_colour(int colour) {
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                n += get_pixel(x, y) == colour;
        return n;
    }
};

// 0xFF18 from the top bit: 8 on, 3 off, 2 on, 3 off, restarting at each line's first pixel.
bool centre_line_bit(int step) {
    return (0xFF18 >> (15 - step % 16)) & 1;
}

TEST_F(RasterTest, UserPatternLandsOnPixels) {
    set_line_style(USERBIT_LINE, 0xFF18, NORM_WIDTH);
    move_to(100, 50);
    line_to(140, 50);         // horizontal, left to right
    line(200, 300, 200, 260); // vertical, upward
    line(300, 100, 340, 120); // shallow slope: one step per column
    for (int i = 0; i <= 40; ++i) {
        EXPECT_EQ(get_pixel(100 + i, 50) == WHITE, centre_line_bit(i)) << i;
        EXPECT_EQ(get_pixel(200, 300 - i) == WHITE, centre_line_bit(i)) << i;
    }
    int shallow = 0;
    for (int x = 300; x <= 340; ++x)
        for (int y = 100; y <= 120; ++y)
            shallow += get_pixel(x, y) == WHITE;
    int expected = 0;
    for (int i = 0; i <= 40; ++i)
        expected += centre_line_bit(i);
    EXPECT_EQ(shallow, expected);
    EXPECT_EQ(get_x(), 140); // line_to moves the position; line does not
}

TEST_F(RasterTest, PatternAppliesToOutlinesButNotToCirclesOrArcs) {
    set_line_style(USERBIT_LINE, 0xFF18, NORM_WIDTH);
    rectangle(10, 10, 50, 30); // the corners belong to the next side too
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(get_pixel(10 + i, 10) == WHITE, centre_line_bit(i)) << i;

    set_fill_style(SOLID_FILL, BLUE);
    const int square[] = {100, 100, 140, 100, 140, 140, 100, 140};
    fill_polygon(4, square);
    for (int i = 1; i < 40; ++i) // the fill shows through the outline's gaps
        EXPECT_EQ(get_pixel(100 + i, 100), centre_line_bit(i) ? WHITE : BLUE) << i;
    EXPECT_EQ(get_pixel(120, 120), BLUE);
    EXPECT_EQ(get_pixel(99, 120), 0);
    EXPECT_EQ(get_pixel(141, 120), 0);

    clear_device();
    circle(320, 240, 30);
    int solid_circle = count_colour(WHITE);
    set_line_style(SOLID_LINE, 0xFFFF, NORM_WIDTH);
    clear_device();
    circle(320, 240, 30);
    EXPECT_EQ(count_colour(WHITE), solid_circle);
    arc(320, 240, 0, 90, 30);
    int solid_arc = count_colour(WHITE);
    set_line_style(USERBIT_LINE, 0xFF18, NORM_WIDTH);
    clear_device();
    circle(320, 240, 30);
    arc(320, 240, 0, 90, 30);
    EXPECT_EQ(count_colour(WHITE), solid_arc);
}

TEST_F(RasterTest, ArcsTurnCounterClockwiseFromThreeOClock) {
    struct Case {
        int start, end;
        int x, y;         // a pixel on the arc (offset from the centre)
        int out_x, out_y; // a pixel of the circle not on it
    } cases[] = {
        {0, 90, 40, 0, -40, 0},    // upper-right quarter
        {90, 180, 0, -40, 0, 40},  // upper-left
        {180, 270, -40, 0, 40, 0}, // lower-left
        {350, 10, 40, 0, 0, -40},  // across 3 o'clock
        {-10, 10, 40, 0, -40, 0},  // a negative start
        {260, 285, 0, 40, 40, 0},  // straight down lies inside
        {0, 360, -40, 0, 99, 99},  // a whole circle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        clear_device();
        arc(320, 240, c.start, c.end, 40);
        EXPECT_EQ(get_pixel(320 + c.x, 240 + c.y), WHITE);
        if (c.out_x != 99) {
            EXPECT_EQ(get_pixel(320 + c.out_x, 240 + c.out_y), 0);
        }
    }
}

TEST_F(RasterTest, BarIsFilledWithoutOutline) {
    set_colour(YELLOW);
    set_fill_style(SOLID_FILL, GREEN);
    bar(30, 40, 10, 20);
    EXPECT_EQ(count_colour(GREEN), 21 * 21);
    EXPECT_EQ(count_colour(YELLOW), 0);
}

TEST_F(RasterTest, DrawingIsClippedToTheScreen) {
    line(-30000, 240, 30000, 240);
    EXPECT_EQ(count_colour(WHITE), 640);
    clear_device();
    circle(0, 0, 20000);
    set_fill_style(SOLID_FILL, RED);
    const int huge[] = {-32768, -32768, 32767, -32768, 32767, 32767, -32768, 32767};
    fill_polygon(4, huge);
    EXPECT_EQ(count_colour(RED), 640 * 480);
    out_text_xy(630, 470, "off the edge");
    out_text_xy(-32768, -32768, "far off");
}

// An unseen screen keeps every pixel through lines, fills, circles, arcs and text, while the
// current position and colour still move; seen again, the same calls draw.
TEST_F(RasterTest, UnseenScreenKeepsItsPixelsAndTheDrawingStateMoves) {
    auto draw_everything = [] {
        const int corners[8] = {10, 10, 200, 30, 150, 220, 20, 180};
        move_to(5, 5);
        line_to(600, 400);
        bar(300, 300, 380, 360);
        fill_polygon(4, corners);
        circle(320, 240, 50);
        arc(100, 400, 0, 270, 40);
        out_text_xy(400, 100, "Valve gear");
        set_colour(YELLOW);
    };
    set_screen_unseen(true);
    draw_everything();
    set_screen_unseen(false);
    EXPECT_EQ(count_colour(BLACK), 640 * 480);
    EXPECT_EQ(get_x(), 600);
    EXPECT_EQ(get_y(), 400);
    EXPECT_EQ(get_colour(), YELLOW);
    set_colour(WHITE);
    draw_everything();
    EXPECT_GT(count_colour(WHITE), 1000);
}

TEST_F(RasterTest, BackgroundColourRecoloursColourZeroAtOnce) {
    put_pixel(5, 5, BLUE);
    std::vector<uint32_t> shown(640 * 480);
    convert_screen_xrgb(shown.data());
    EXPECT_EQ(shown[0], 0x000000u);
    EXPECT_EQ(shown[5 * 640 + 5], 0x0000AAu);
    set_background_colour(LIGHTGRAY);
    convert_screen_xrgb(shown.data());
    EXPECT_EQ(shown[0], 0xAAAAAAu);
    EXPECT_EQ(shown[640 * 480 - 1], 0xAAAAAAu);
    EXPECT_EQ(shown[5 * 640 + 5], 0x0000AAu);
    EXPECT_EQ(get_pixel(0, 0), 0); // the screen keeps colour numbers
    const uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(palette_rgb(c), palette[c]) << c;
}

TEST_F(RasterTest, VerticalTextReadsUpward) {
    set_text_style(SMALL_FONT, VERT_DIR, USER_CHAR_SIZE);
    const char* text = "V    ";
    int length = text_width(text), across = text_height(text);
    out_text_xy(100, 100, text);
    int top = 480, bottom = -1, left = 640, right = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (get_pixel(x, y)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // the V, written first, stands at the bottom of the box; its top faces left
    EXPECT_GE(left, 100);
    EXPECT_LE(right, 100 + across);
    EXPECT_GT(top, 100 + length - text_width("V"));
    EXPECT_LE(bottom, 100 + length);
}

TEST_F(RasterTest, SizeNumbersScaleByQuarters) {
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 4);
    int four = text_width("Tormane Valvegear");
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 2);
    EXPECT_NEAR(text_width("Tormane Valvegear") * 2, four, 1);
    set_user_char_size(1, 1, 1, 1); // no effect at a size number
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 4);
    EXPECT_EQ(text_width("Tormane Valvegear"), four);
}

// The screens were laid out for the fonts' sizes: each text must end before the next thing.
TEST_F(RasterTest, TextsFitWhereTheScreensPutThem) {
    // review list: label at world x 0.05, value at 0.9 of a panel at 0.15, width 0.7
    Panel list{0.15, 0.05, 0.7, 0.9, WHITE, LIGHTBLUE};
    int value_column = panel_to_pixels(list, 0.9, 0.5).column;
    int label_column = panel_to_pixels(list, 0.05, 0.5).column;
    char line[TEXT_BUFFER_SIZE];
    for (int i = 0; i < DIMENSION_COUNT; ++i) {
        std::snprintf(line, sizeof line, "%d   %s", i, DIMENSIONS[i].label);
        EXPECT_LT(label_column + text_width(line), value_column - 2) << line;
        EXPECT_LE(text_height(line), 0.03 * 0.9 * 479 - 0.5); // 24 lines 12.9 pixels apart
    }
    EXPECT_LT(value_column + text_width("123.456"), panel_to_pixels(list, 1.0, 0.5).column);

    // title: sans-serif size 4 at (0.07, 0.6) of the title panel
    Panel title{0.2, 0.5, 0.6, 0.25, WHITE, RED};
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 4);
    PixelPoint at = panel_to_pixels(title, 0.07, 0.6);
    EXPECT_LT(at.column + text_width("Tormane Valvegear"),
              panel_to_pixels(title, 1.0, 0.0).column - 10);
    EXPECT_LT(at.row + text_height("Tormane Valvegear"), panel_to_pixels(title, 0.0, 0.0).row);
    set_text_style(SANS_SERIF_FONT, HORIZ_DIR, 3);
    EXPECT_LT(screen_to_pixels(0.8, 0.1).column + text_width("valvegear"), 639);
    EXPECT_LT(screen_to_pixels(0.8, 0.1).row + text_height("valvegear"), 479);

    // summary engine list at 15/16 by 4/3 in a panel 0.49 wide
    set_text_style(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    set_user_char_size(15, 16, 4, 3);
    Panel engine{0.03, 0.03, 0.49, 0.85, BLUE, WHITE};
    int right = panel_to_pixels(engine, 1.0, 0.0).column;
    for (int i = 0; i < DIMENSION_COUNT; ++i) {
        std::snprintf(line, sizeof line, "%s %-5.3f", DIMENSIONS[i].label, 123.456);
        EXPECT_LT(panel_to_pixels(engine, 0.05, 0.0).column + text_width(line), right) << line;
    }
}

} // namespace
