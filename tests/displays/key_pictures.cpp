// tests/displays/key_pictures.cpp: reads the key-wait pictures back as colour numbers.
#include "displays/key_pictures.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "platform/png_file.h"
#include "support/example_engines.h"
#include "support/picture_compare.h"

namespace {
// Turns screens into grids of palette numbers, so that a test can ask for the colour at a pixel
// instead of comparing RGB bytes. A picture read from a PNG file and the screen as it stands both
// pass through from_rgb, as three bytes a pixel, row by row. The folder start_pictured_graphics
// returns is the one the picture functions take, and pictures are numbered from 1, so number 1 is
// 0001.png.
ShownScreen from_rgb(const std::vector<uint8_t>& rgb) {
    ShownScreen s;
    // 255 lies outside the palette's 0..15, so a pixel with no exact palette match, or one beyond
    // the end of short data, counts as none of the colours.
    s.colour.assign(SCREEN_WIDTH * SCREEN_HEIGHT, 255);
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT && 3 * i + 2 < static_cast<int>(rgb.size());
         ++i) {
        const auto p = static_cast<size_t>(3 * i);
        uint32_t c = (uint32_t{rgb[p]} << 16) | (uint32_t{rgb[p + 1]} << 8) | rgb[p + 2];
        for (int k = 0; k < 16; ++k)
            if (palette_rgb(k) == c) {
                s.colour[static_cast<size_t>(i)] = static_cast<uint8_t>(k);
                break;
            }
    }
    return s;
}
} // namespace

int ShownScreen::at(int x, int y) const {
    // -1 equals no stored colour, so count can take a rectangle that runs over the screen's edge.
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return -1;
    return colour[static_cast<size_t>(y * SCREEN_WIDTH + x)];
}

int ShownScreen::count(int colour_number, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            n += at(x, y) == colour_number;
    return n;
}

int ShownScreen::count_inside(int colour_number, const Panel& panel) const {
    PixelPoint lower_left = panel_to_pixels(panel, 0, 0);
    PixelPoint upper_right = panel_to_pixels(panel, 1, 1);
    // Rows grow downwards, so the panel's upper edge has the smaller row. Corners at columns
    // 364..619 and rows 19..182 give 365..618 and 20..181.
    return count(colour_number, lower_left.column + 1, upper_right.row + 1, upper_right.column - 1,
                 lower_left.row - 1);
}

std::string start_pictured_graphics() {
    std::string dir = make_temp_dir();
    choose_headless_display(dir);
    start_graphics(GRAPHICS_MODE_HIGH);
    return dir;
}

ShownScreen key_picture(const std::string& dir, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d.png", n);
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    // A failed read marks the test as failed but does not stop it; from_rgb copes with however few
    // bytes there are.
    EXPECT_TRUE(read_png_rgb(dir + name, width, height, rgb, error)) << error;
    return from_rgb(rgb);
}

int key_picture_count(const std::string& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        n += entry.path().extension() == ".png";
    return n;
}

ShownScreen shown_now() {
    std::vector<uint8_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
    convert_screen_rgb(rgb.data());
    return from_rgb(rgb);
}

::testing::AssertionResult picture_matches_golden(const std::string& dir, int n,
                                                  const std::string& name) {
    char file[16];
    std::snprintf(file, sizeof file, "/%04d.png", n);
    std::string golden =
        std::string(VALVEGEAR_SOURCE_DIR) + "/tests/displays/golden/" + name + ".png";
    return png_matches_golden(dir + file, golden, name);
}

void stop_pictures() {
    choose_headless_display("");
}

Panel panel_at(double x, double y, double width, double height) {
    return Panel{x, y, width, height, 0, 0};
}
