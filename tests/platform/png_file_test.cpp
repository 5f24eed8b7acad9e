// tests/platform/png_file_test.cpp: the screen's pictures are 4-bit palette PNGs whose pixels read
// back as the colours shown; odd widths keep their last column.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "platform/png_file.h"
#include "support/example_engines.h"

namespace fs = std::filesystem;

namespace {

// The bit depth and colour type of the header, bytes 24 and 25 of the file.
std::pair<int, int> depth_and_type(const std::string& path) {
    std::string bytes = read_file_bytes(path);
    // Byte 25 exists only from a size of 26 up; the pair for a shorter file equals no expected
    // one, so the comparison fails.
    if (bytes.size() < 26) return {-1, -1};
    return {static_cast<unsigned char>(bytes[24]), static_cast<unsigned char>(bytes[25])};
}

TEST(PngFile, PaletteRowsOfOddWidthReadBackExactly) {
    std::string dir = make_temp_dir(), path = dir + "/odd.png";
    const uint32_t palette[16] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203,
                                  0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x111111, 0x222222,
                                  0x333333, 0x444444, 0x555555, 0xFEDCBA};
    const int width = 5, height = 3;
    // Five pixels of 4 bits take two and a half bytes, so each row ends in a half-used byte. The
    // last column holds 4, 11 and 9, none of them zero, so losing it would show. The palette's
    // entries all differ, so a wrong index cannot pass.
    const uint8_t colours[width * height] = {0, 1, 2, 3, 4, 15, 14, 13, 12, 11, 5, 6, 7, 8, 9};
    std::string error;
    ASSERT_TRUE(write_png_palette(path, width, height, colours, palette, error)) << error;
    EXPECT_EQ(depth_and_type(path), std::make_pair(4, 3)); // 4 bits, palette
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb(path, w, h, rgb, error)) << error;
    // These stop the test on a wrong size, since the loop indexes rgb by the expected one.
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (int i = 0; i < width * height; ++i) {
        const auto p = static_cast<size_t>(3 * i);
        // Packs three bytes as the palette does: 0x10, 0x20, 0x30 become 0x102030.
        uint32_t shown = static_cast<uint32_t>(rgb[p] << 16 | rgb[p + 1] << 8 | rgb[p + 2]);
        EXPECT_EQ(shown, palette[colours[i]]) << i;
    }
    fs::remove_all(dir);
}

TEST(PngFile, ScreenPictureShowsColourZeroAsTheBackground) {
    start_graphics(GRAPHICS_MODE_HIGH);
    put_pixel(639, 479, YELLOW);
    put_pixel(1, 0, BLACK); // colour 0 drawn is colour 0 still
    // Set after the drawing, so pixels already on the screen must take the new background too.
    set_background_colour(BLUE);
    std::string dir = make_temp_dir(), path = dir + "/screen.png", error;
    ASSERT_TRUE(write_screen_picture(path, error)) << error;
    EXPECT_EQ(depth_and_type(path), std::make_pair(4, 3));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(read_png_rgb(path, w, h, rgb, error)) << error;
    ASSERT_EQ(rgb.size(), 640u * 480 * 3);
    const uint8_t blue[3] = {0x00, 0x00, 0xAA}, yellow[3] = {0xFF, 0xFF, 0x55};
    // An untouched pixel, the one drawn in colour 0, and the left neighbour of the yellow corner,
    // pixel 307198.
    for (int i : {0, 1, 640 * 480 - 2})
        EXPECT_TRUE(std::equal(blue, blue + 3, &rgb[static_cast<size_t>(3 * i)])) << i;
    EXPECT_TRUE(std::equal(yellow, yellow + 3, &rgb[3 * (640 * 480 - 1)]));
    EXPECT_FALSE(write_screen_picture(dir + "/no/such/folder.png", error));
    // rfind from position 0 finds only a prefix, so the reason after the colon may vary.
    EXPECT_EQ(error.rfind("cannot write " + dir + "/no/such/folder.png: ", 0), 0u) << error;
    fs::remove_all(dir);
}

} // namespace
