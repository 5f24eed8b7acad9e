// tests/platform/platform_state_test.cpp: the platform's state is one struct, and one reset puts
// all of it back as at the program's start.
#include <filesystem>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/platform_state.h"
#include "support/example_engines.h"

namespace fs = std::filesystem;

namespace {

TEST(PlatformState, OneResetBringsBackAFreshStart) {
    std::string dir = make_temp_dir();
    choose_headless_display(dir);
    set_key_codes("ab");
    set_window_module_path(dir + "/elsewhere.so");
    start_graphics(GRAPHICS_MODE_HIGH);
    set_colour(YELLOW);
    set_background_colour(BLUE);
    set_viewport(10, 10, 100, 100, false);
    bar(0, 0, 50, 50);
    console_out("\n\nxyz");
    EXPECT_EQ(screen_max_x, 639); // the graphics layer's extents live in the platform's state
    EXPECT_EQ(&screen_max_y, &platform_state.screen_max_y);

    reset_platform_state();
    const RasterScreen fresh{};
    const RasterScreen& r = platform_state.raster;
    EXPECT_FALSE(graphics_active());
    EXPECT_EQ(r.colour, fresh.colour);
    EXPECT_EQ(r.background, fresh.background);
    EXPECT_EQ(r.fill_colour, fresh.fill_colour);
    EXPECT_EQ(r.view_left, 0);
    EXPECT_EQ(r.view_bottom, SCREEN_HEIGHT - 1);
    EXPECT_TRUE(r.clip);
    for (int y = 0; y < SCREEN_HEIGHT; y += 7)
        for (int x = 0; x < SCREEN_WIDTH; x += 7)
            ASSERT_EQ(r.pixels[y][x], 0) << x << ", " << y;
    EXPECT_FALSE(platform_state.keys.scripted);
    EXPECT_EQ(platform_state.console.column, 0);
    EXPECT_EQ(platform_state.console.row, 0);
    EXPECT_EQ(screen_max_x, 0);
    EXPECT_EQ(screen_max_y, 0);
    EXPECT_TRUE(platform_state.window_module_path.empty());
    // the display is headless without pictures again: a finished run writes none
    current_display().before_key_wait();
    current_display().finish();
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

} // namespace
