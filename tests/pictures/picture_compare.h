// tests/pictures/picture_compare.h: compares anti-aliased pictures with golden PNGs, within a
// tolerance; a mismatch writes a diff picture (differing pixels in red) and says how many differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A PNG read as R, G, B bytes.
struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
// False (with a failure) when the file is no PNG.
bool read_picture(const std::string& path, RgbPicture& picture);

// A pixel differs when one of its channels differs by more than CHANNEL_TOLERANCE; the pictures
// match when they have the same size and at most max_differing pixels differ. On a mismatch
// writes <temp>/<name>.diff.png and <temp>/<name>.out.png. With VALVEGEAR_UPDATE_GOLDEN set in
// the environment, copies the picture over the golden one instead.
constexpr int CHANNEL_TOLERANCE = 64;
::testing::AssertionResult picture_matches_golden(const std::string& path,
                                                  const std::string& golden_path,
                                                  const std::string& name,
                                                  long max_differing = 400);

// How many pixels are exactly this colour (0xRRGGBB).
long pixels_of_colour(const RgbPicture& picture, uint32_t rgb);
// The colour of one pixel as 0xRRGGBB.
uint32_t pixel_at(const RgbPicture& picture, int column, int row);
