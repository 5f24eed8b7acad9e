// tests/graphics/panel_test.cpp: the panel mapping, its pixels and the mended faults:
// saturating conversions, not-a-number calls skipped, the bounded text buffer.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"

namespace {

// NaN is unequal to everything, itself included, so a stored one has to be checked with isnan, not
// by comparison.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override { start_graphics(GRAPHICS_MODE_HIGH); }

    static int count_colour(int colour) {
        int n = 0;
        for (int y = 0; y <= 479; ++y)
            for (int x = 0; x <= 639; ++x)
                n += get_pixel(x, y) == colour;
        return n;
    }
    // Counts pixels of a colour other than 0, so anything drawn in colour 0 goes unnoticed.
    static int count_drawn() { return SCREEN_WIDTH * SCREEN_HEIGHT - count_colour(0); }
};

// The fractions start at the lower-left corner of the screen, while pixel rows count from the top.
// All four pixel edges belong to the panel.
struct PanelCase {
    double x, y, width, height;
    int left, right, top, bottom;
};

TEST_F(PanelTest, FillPanelPaintsTheTruncatedCorners) {
    // Second case: left 0.15 x 639 = 95.85, right 0.85 x 639 = 543.15, top (1 - 0.71) x 479 =
    // 138.91 and bottom 0.99 x 479 = 474.21, each cut to a whole pixel.
    const PanelCase cases[] = {
        {0.2, 0.5, 0.6, 0.25, 127, 511, 119, 239}, // 127.8, 511.2, 119.75, 239.5
        {0.15, 0.01, 0.7, 0.7, 95, 543, 138, 474},
        {0.0, 0.0, 1.0, 1.0, 0, 639, 0, 479},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.x);
        // The cases share one screen, and count_drawn() below must see only the current panel.
        clear_device();
        Panel panel{};
        fill_panel(panel, c.x, c.y, c.width, c.height, WHITE, RED);
        EXPECT_EQ(panel.x, c.x);
        EXPECT_EQ(panel.border_colour, WHITE);
        EXPECT_EQ(panel.fill_colour, RED);
        for (int x : {c.left, (c.left + c.right) / 2, c.right}) {
            EXPECT_EQ(get_pixel(x, c.top), WHITE) << x;
            EXPECT_EQ(get_pixel(x, c.bottom), WHITE) << x;
            // A panel that touches the edge of the screen has no pixel beyond it to look at.
            if (c.top > 0) {
                EXPECT_EQ(get_pixel(x, c.top - 1), 0) << x;
            }
            if (c.bottom < 479) {
                EXPECT_EQ(get_pixel(x, c.bottom + 1), 0) << x;
            }
        }
        EXPECT_EQ(get_pixel(c.left + 1, c.top + 1), RED);
        EXPECT_EQ(get_pixel(c.right - 1, c.bottom - 1), RED);
        if (c.left > 0) {
            EXPECT_EQ(get_pixel(c.left - 1, (c.top + c.bottom) / 2), 0);
        }
        if (c.right < 639) {
            EXPECT_EQ(get_pixel(c.right + 1, (c.top + c.bottom) / 2), 0);
        }
        // Both edges count, hence the + 1: the first case covers 385 x 121 = 46585 pixels.
        // Equality with the drawn count rules out stray pixels as well as gaps.
        int area = (c.right - c.left + 1) * (c.bottom - c.top + 1);
        EXPECT_EQ(count_drawn(), area);
        // the state left for the caller: border colour drawing, solid fill in the fill colour
        EXPECT_EQ(get_colour(), WHITE);
    }
}

TEST_F(PanelTest, PointsMapByTruncation) {
    Panel title{};
    fill_panel(title, 0.2, 0.5, 0.6, 0.25, WHITE, RED);
    // The title origin works out as (0.2 + 0.6 x 0.07) x 639 = 154.64 and (1 - 0.5 - 0.25 x 0.6) x
    // 479 = 167.65. Rounding instead of truncating would move it to 155,168.
    struct Case {
        double wx, wy;
        int column, row;
    } cases[] = {
        {0.07, 0.6, 154, 167}, // the title's text origin
        {0.0, 0.0, 127, 239},  // lower-left corner
        {1.0, 1.0, 511, 119},  // upper-right corner
        {-0.1, 1.2, 89, 95},   // outside the panel, mapped linearly: 89.46, 95.8
        {-0.5, 0.0, -63, 239}, // a negative product truncates toward zero: -63.9 -> -63
    };
    for (const Case& c : cases) {
        PixelPoint p = panel_to_pixels(title, c.wx, c.wy);
        EXPECT_TRUE(p.defined);
        EXPECT_EQ(p.column, c.column) << c.wx << "," << c.wy;
        EXPECT_EQ(p.row, c.row) << c.wx << "," << c.wy;
    }
    // Without a panel the fractions apply to the screen itself: 0.05 x 639 = 31.95 and 0.9 x 479 =
    // 431.1.
    PixelPoint s = screen_to_pixels(0.05, 0.1);
    EXPECT_EQ(s.column, 31);
    EXPECT_EQ(s.row, 431);
}

TEST(PixelConversion, TruncatesTowardZeroAndSaturates) {
    // Converting a double that does not fit to int16_t is undefined in C++, so the limits are
    // checked from both sides: -32767.5 still truncates to -32767, while -32768.5 and beyond stay
    // at -32768.
    struct Case {
        double product;
        int16_t pixel;
    } cases[] = {
        {-3.195, -3},
        {3.9, 3},
        {-0.9, 0},
        {127.8, 127},
        {32766.9, 32766},
        {32767.0, 32767},
        {1e300, 32767},
        {-1e300, -32768},
        {-32768.5, -32768},
        {-32767.5, -32767},
        {std::numeric_limits<double>::infinity(), 32767},
        {-std::numeric_limits<double>::infinity(), -32768},
    };
    for (const Case& c : cases) {
        // Starts at 1, a value no case expects, so a result of 0 must have been written by
        // to_pixel().
        int16_t pixel = 1;
        EXPECT_TRUE(to_pixel(c.product, pixel)) << c.product;
        EXPECT_EQ(pixel, c.pixel) << c.product;
    }
    int16_t pixel = 1;
    // NaN has no nearest pixel: the call reports false, yet still sets the pixel to 0 rather than
    // leaving it as it was.
    EXPECT_FALSE(to_pixel(NaN, pixel));
    EXPECT_EQ(pixel, 0);
}

TEST_F(PanelTest, FrameIsInsetByOnePercent) {
    Panel title{};
    fill_panel(title, 0.2, 0.5, 0.6, 0.25, WHITE, RED);
    // The inset is 0.01 of the screen, not of the panel: the left side is at 0.21 x 639 = 134.19,
    // where one percent of the panel's width would give 0.206 x 639 = 131.63. The top is at 0.26 x
    // 479 = 124.54.
    frame_panel(title, YELLOW);
    EXPECT_EQ(get_colour(), YELLOW);
    for (auto [x, y] :
         {std::pair{134, 124}, {504, 124}, {134, 234}, {504, 234}, {300, 124}, {134, 180}})
        EXPECT_EQ(get_pixel(x, y), YELLOW) << x << "," << y;
    EXPECT_EQ(get_pixel(133, 180), RED);
    EXPECT_EQ(get_pixel(505, 180), RED);
    EXPECT_EQ(get_pixel(300, 123), RED);
    EXPECT_EQ(get_pixel(300, 235), RED);
    // The upright sides leave out the corner rows already counted in the horizontal ones: 2 x 371
    // + 2 x 109 = 960.
    EXPECT_EQ(count_colour(YELLOW), 2 * (504 - 134 + 1) + 2 * (234 - 124 - 1));
}

TEST_F(PanelTest, CircleRadiusUsesTheWidthScale) {
    Panel schematic{};
    fill_panel(schematic, 0.15, 0.01, 0.7, 0.7, LIGHTGRAY, WHITE);
    set_colour(BLUE);
    panel_circle(schematic, 0.5, 0.5, 0.05); // 0.7 x 0.05 x 639 = 22.365
    PixelPoint c = panel_to_pixels(schematic, 0.5, 0.5);
    EXPECT_EQ(get_pixel(c.column + 22, c.row), BLUE);
    EXPECT_EQ(get_pixel(c.column - 22, c.row), BLUE);
    // The same 22 pixels hold vertically. Scaling by the height would give 0.7 x 0.05 x 479 =
    // 16.77 and an ellipse.
    EXPECT_EQ(get_pixel(c.column, c.row - 22), BLUE);
    EXPECT_EQ(get_pixel(c.column, c.row + 22), BLUE);
    EXPECT_EQ(get_pixel(c.column + 23, c.row), WHITE);
    EXPECT_EQ(get_pixel(c.column + 21, c.row), WHITE);
}

TEST_F(PanelTest, TextOriginIsTheTopLeftCorner) {
    // panel_printf at (0.07, 0.6) of the title panel draws what the platform draws at 154,167
    Panel title{};
    set_colour(YELLOW);
    // The panel is filled in by hand, not by fill_panel(), so nothing but the text reaches the
    // screen.
    title = Panel{0.2, 0.5, 0.6, 0.25, WHITE, RED};
    EXPECT_EQ(panel_printf(title, 0.07, 0.6, "Tormane %s", "Valvegear"), 17);
    auto printed = std::vector<int>();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            printed.push_back(get_pixel(x, y));
    clear_device();
    out_text_xy(154, 167, "Tormane Valvegear");
    int differing = 0;
    size_t i = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differing += get_pixel(x, y) != printed[i++];
    EXPECT_EQ(differing, 0);
    // Two blank screens would also be equal, so this makes sure that text was drawn at all.
    EXPECT_GT(count_colour(YELLOW), 100);
    // nothing above or left of the origin
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (get_pixel(x, y)) {
                ASSERT_TRUE(x >= 154 && y >= 167) << x << "," << y;
            }

    clear_device();
    EXPECT_EQ(screen_printf(0.05, 0.1, "Version C-3.1"), 13);
    // Both start just past the screen, so if nothing is drawn the upper limits below fail.
    int min_x = 640, min_y = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (get_pixel(x, y)) min_x = std::min(min_x, x), min_y = std::min(min_y, y);
    // The origin is 31,431. The few pixels of slack allow for a first glyph that does not touch
    // its own corner.
    EXPECT_GE(min_x, 31);
    EXPECT_LE(min_x, 33);
    EXPECT_GE(min_y, 431);
    EXPECT_LE(min_y, 434);
}

TEST_F(PanelTest, OverlongTextIsCutAtTheBuffer) {
    Panel panel{0.0, 0.0, 1.0, 1.0, WHITE, BLACK};
    // 1e300 in a "%6.3f" field is 305 characters: cut to 139
    EXPECT_EQ(panel_printf(panel, 0.0, 0.5, "%6.3f", 1e300), TEXT_BUFFER_SIZE - 1);
    EXPECT_EQ(screen_printf(0.0, 0.5, "%6.3f (default)", -1e300), TEXT_BUFFER_SIZE - 1);
    // 139 characters are the most that fit beside the closing zero. One more must give the same
    // return value, which is the length kept and not the length asked for.
    std::string exact(139, 'x');
    EXPECT_EQ(panel_printf(panel, 0.0, 0.5, "%s", exact.c_str()), 139);
    EXPECT_EQ(panel_printf(panel, 0.0, 0.5, "%s", (exact + "y").c_str()), 139);
    EXPECT_EQ(panel_printf(panel, 0.0, 0.5, "%s", ""), 0);
    // what is drawn is the first 139 characters
    clear_device();
    screen_printf(0.0, 0.9, "%s%s", exact.c_str(), "ABCDEFG");
    // Keeps a copy of the cut text's screen, row by row, before it is cleared for the reference
    // drawing.
    std::vector<uint8_t> cut(640 * 480);
    for (int i = 0; i < 640 * 480; ++i)
        cut[static_cast<size_t>(i)] = static_cast<uint8_t>(get_pixel(i % 640, i / 640));
    clear_device();
    PixelPoint p = screen_to_pixels(0.0, 0.9);
    out_text_xy(p.column, p.row, exact.c_str());
    for (int i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(cut[static_cast<size_t>(i)], get_pixel(i % 640, i / 640)) << i;
}

TEST_F(PanelTest, NotANumberSkipsTheDrawingCall) {
    Panel panel{0.1, 0.1, 0.8, 0.8, WHITE, BLUE};
    set_colour(YELLOW);
    // Moving draws nothing; it gives a known position that the skipped calls below must leave
    // alone.
    panel_move_to(panel, 0.5, 0.5);
    int x = get_x(), y = get_y();
    panel_move_to(panel, NaN, 0.5);
    EXPECT_EQ(get_x(), x);
    EXPECT_EQ(get_y(), y);
    // From here each call has NaN in a single argument, so every such argument is tested on its
    // own.
    panel_line_to(panel, 0.7, NaN);
    panel_circle(panel, 0.5, 0.5, NaN);
    panel_circle(panel, NaN, 0.5, 0.1);
    panel_arc(panel, 0.5, 0.5, NaN, 90.0, 0.1);
    panel_arc(panel, 0.5, 0.5, 0.0, NaN, 0.1);
    panel_arc(panel, 0.5, NaN, 0.0, 90.0, 0.1);
    panel_bar(panel, 0.1, 0.1, NaN, 0.2, GREEN);
    frame_panel(Panel{NaN, 0.1, 0.5, 0.5, WHITE, BLUE}, RED);
    // Only the drawing is skipped: the panel still stores the values it was given, NaN included.
    Panel stored{};
    fill_panel(stored, 0.1, NaN, 0.5, 0.5, WHITE, BLUE);
    EXPECT_EQ(stored.x, 0.1);
    EXPECT_TRUE(std::isnan(stored.y));
    // The text is formatted before the position matters, so its length is returned although
    // nothing appears.
    EXPECT_EQ(panel_printf(panel, NaN, 0.5, "%s", "abc"), 3);
    EXPECT_EQ(count_drawn(), 0);
    EXPECT_EQ(get_x(), x);
    EXPECT_EQ(get_y(), y);
}

TEST_F(PanelTest, HugeValuesSaturateAndClip) {
    Panel panel{0.1, 0.1, 0.8, 0.8, WHITE, BLUE};
    set_colour(YELLOW);
    panel_move_to(panel, 0.5, 0.5);
    panel_line_to(panel, 1e300, 0.5); // to column 32767: a line to the screen's right edge
    PixelPoint c = panel_to_pixels(panel, 0.5, 0.5);
    EXPECT_EQ(get_pixel(639, c.row), YELLOW);
    EXPECT_EQ(get_pixel(c.column, c.row), YELLOW);
    // The position keeps the saturated column; only the pixels are clipped to the screen.
    EXPECT_EQ(get_x(), 32767);
    panel_line_to(panel, -1e300, -1e300);
    panel_circle(panel, 0.5, 0.5, 1e300);
    panel_arc(panel, 0.5, 0.5, -1e300, 1e300, 1e6);
    // The near corner saturates at the low end and the far one, -1e300 + 2e300 = 1e300, at the
    // high end, so the bar spans the screen and paints over the lines before it.
    panel_bar(panel, -1e300, -1e300, 2e300, 2e300, GREEN);
    EXPECT_EQ(count_colour(GREEN), 640 * 480); // the bar covers the whole screen
}

TEST_F(PanelTest, BarCoversBothCornersInEitherOrderAndKeepsTheColour) {
    Panel panel{0.0, 0.0, 1.0, 1.0, WHITE, BLUE};
    set_colour(MAGENTA);
    panel_bar(panel, 0.5, 0.5, 0.1, 0.1, CYAN);
    // A negative width and height put the second corner to the left of and below the first.
    panel_bar(panel, 0.3, 0.3, -0.1, -0.1, GREEN);
    EXPECT_EQ(get_colour(), MAGENTA);
    PixelPoint a = panel_to_pixels(panel, 0.5, 0.5), b = panel_to_pixels(panel, 0.6, 0.6);
    EXPECT_EQ(get_pixel(a.column, a.row), CYAN);
    EXPECT_EQ(get_pixel(b.column, b.row), CYAN);
    // Columns 319 to 383 and rows 191 to 239 give 65 x 49 = 3185 pixels.
    EXPECT_EQ(count_colour(CYAN), (b.column - a.column + 1) * (a.row - b.row + 1));
    PixelPoint c = panel_to_pixels(panel, 0.3, 0.3), d = panel_to_pixels(panel, 0.2, 0.2);
    EXPECT_EQ(count_colour(GREEN), (c.column - d.column + 1) * (d.row - c.row + 1));
}

TEST_F(PanelTest, ArcRunsCounterClockwiseInWholeDegrees) {
    Panel panel{0.0, 0.0, 1.0, 1.0, WHITE, BLUE};
    set_colour(WHITE);
    // The angles are truncated as well: 0.9 becomes 0 and 90.7 becomes 90.
    panel_arc(panel, 0.5, 0.5, 0.9, 90.7, 0.05); // 0 to 90 degrees: the upper-right quarter
    PixelPoint c = panel_to_pixels(panel, 0.5, 0.5);
    int r = static_cast<int>(639 * 0.05);
    EXPECT_EQ(get_pixel(c.column + r, c.row), WHITE);
    EXPECT_EQ(get_pixel(c.column, c.row - r), WHITE);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (get_pixel(x, y)) {
                // Rows grow downwards, so the upper-right quarter has columns from the centre on
                // and rows up to it.
                ASSERT_TRUE(x >= c.column && y <= c.row) << x << "," << y;
            }
}

} // namespace
