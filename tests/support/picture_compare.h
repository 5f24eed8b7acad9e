// tests/support/picture_compare.h: compares pictures with golden PNGs, or with each other.
// A mismatch writes a diff picture (differing pixels in red) and says how many pixels differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// How far an anti-aliased picture may stray from its golden one: a pixel differs when one of
// its channels differs by more than channel, and at most pixels such pixels may differ.
struct PictureTolerance {
    int channel;
    long pixels;
};
constexpr PictureTolerance EXACT = {0, 0};
// The print pictures: their anti-aliasing may shift with the versions of Cairo and FreeType.
constexpr PictureTolerance ANTI_ALIASED = {64, 400};

// The screen as it would be shown, in R, G, B bytes.
std::vector<uint8_t> screen_rgb();

// Compares actual with expected (both width x height R, G, B, the screen's size unless given);
// on a mismatch writes <temp>/<name>.diff.png and <temp>/<name>.out.png.
::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected,
                                         const std::string& name);
::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected, int width,
                                         int height, const std::string& name,
                                         const PictureTolerance& tolerance = EXACT);

// Compares the picture of the PNG file at path with the golden PNG file, pixel by pixel (or
// within the tolerance). With VALVEGEAR_UPDATE_GOLDEN set in the environment, writes the
// golden picture instead.
::testing::AssertionResult png_matches_golden(const std::string& path,
                                              const std::string& golden_path,
                                              const std::string& name,
                                              const PictureTolerance& tolerance = EXACT);

// A PNG read as R, G, B bytes; false (with a test failure) when the file is no PNG.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
bool read_picture(const std::string& path, RgbPicture& picture);
// The colour of one pixel as 0xRRGGBB, and how many pixels are exactly a colour.
uint32_t pixel_at(const RgbPicture& picture, int column, int row);
long pixels_of_colour(const RgbPicture& picture, uint32_t rgb);

// Compares the screen with tests/graphics/golden/<name>.png, as png_matches_golden does.
::testing::AssertionResult screen_matches_golden(const std::string& name);
