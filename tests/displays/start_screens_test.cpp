// tests/displays/start_screens_test.cpp: the title and "please wait" screens, pixel for pixel.
#include <gtest/gtest.h>

#include "displays/start_screens.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "support/picture_compare.h"

namespace {

// Draws each start screen and compares all of it with a stored picture; the single pixel and
// colour checks before that name a wrong colour directly.
TEST(TitleScreen, MatchesItsPicture) {
    start_graphics(GRAPHICS_MODE_HIGH);
    show_title_screen();
    EXPECT_EQ(get_pixel(127, 119), WHITE); // the title panel's corner
    EXPECT_EQ(get_pixel(300, 130), RED);
    EXPECT_TRUE(screen_matches_golden("title"));
}

TEST(PleaseWaitScreen, MatchesItsPicture) {
    start_graphics(GRAPHICS_MODE_HIGH);
    show_title_screen();
    // The title is drawn first so that anything left of it would show up in the please-wait
    // picture.
    start_graphics(GRAPHICS_MODE_HIGH);
    show_please_wait();
    EXPECT_EQ(get_background_colour(), LIGHTGRAY);
    EXPECT_EQ(get_colour(), WHITE);
    EXPECT_TRUE(screen_matches_golden("please_wait"));
}

} // namespace
