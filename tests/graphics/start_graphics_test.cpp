// tests/graphics/start_graphics_test.cpp: every start-up, first or not, leaves the same state.
#include <vector>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/graphics.h"

namespace {

std::vector<int> pixels() {
    std::vector<int> all;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            all.push_back(get_pixel(x, y));
    return all;
}

// What a fresh screen draws for a fixed sequence: a line, a bar, a text.
std::vector<int> sample_drawing() {
    line(10, 10, 200, 10);
    bar(10, 20, 30, 40);
    out_text_xy(50, 50, "Engine 12");
    return pixels();
}

TEST(StartGraphics, RecordsTheExtents) {
    start_graphics(GRAPHICS_MODE_HIGH);
    EXPECT_EQ(screen_max_x, 639);
    EXPECT_EQ(screen_max_y, 479);
    EXPECT_EQ(graphics_result(), GRAPHICS_OK);
    EXPECT_TRUE(graphics_active());
}

TEST(StartGraphics, SecondCallResetsEveryState) {
    start_graphics(GRAPHICS_MODE_HIGH);
    std::vector<int> fresh = sample_drawing();

    // a screen that changed everything
    set_background_colour(LIGHTGRAY);
    set_colour(RED);
    set_line_style(USERBIT_LINE, 0xFF18, NORM_WIDTH);
    set_fill_style(SOLID_FILL, GREEN);
    set_text_style(SANS_SERIF_FONT, VERT_DIR, 5);
    set_user_char_size(3, 2, 9, 4);
    set_viewport(100, 100, 200, 200, false);
    move_to(50, 60);
    line(0, 0, 300, 300);

    start_graphics(GRAPHICS_MODE_HIGH);
    EXPECT_EQ(get_colour(), WHITE);
    EXPECT_EQ(get_background_colour(), BLACK);
    EXPECT_EQ(get_x(), 0);
    EXPECT_EQ(get_y(), 0);
    std::vector<int> cleared = pixels();
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), 640 * 480);
    EXPECT_EQ(sample_drawing(), fresh); // solid white line, white fill, small font at 1/1 by 3/2
    put_pixel(639, 479, YELLOW);        // the viewport is the whole screen again
    EXPECT_EQ(get_pixel(639, 479), YELLOW);
    uint32_t shown[640 * 480];
    convert_screen_xrgb(shown);
    EXPECT_EQ(shown[0], 0x000000u); // colour 0 shows black again
}

TEST(StartGraphics, TextIsTheSmallFontHalfAsTallAgain) {
    start_graphics(GRAPHICS_MODE_HIGH);
    int tall = text_height("Hg"), wide = text_width("Hg");
    set_user_char_size(1, 1, 1, 1);
    EXPECT_EQ(text_width("Hg"), wide);
    EXPECT_EQ(tall * 2, text_height("Hg") * 3);
    EXPECT_EQ(tall, 12); // one line of the review list, whose lines lie 12.9 pixels apart
}

TEST(StartGraphics, AnInvalidModeIsAnError) {
    EXPECT_NE(init_graphics(VGA, 5), GRAPHICS_OK);
    EXPECT_FALSE(graphics_error_message(graphics_result()).empty());
    EXPECT_EXIT(start_graphics(5), ::testing::ExitedWithCode(1), "");
}

} // namespace
