// tests/support/picture_compare.h: compares pictures with golden PNGs, or with each other.
// A mismatch writes a diff picture (differing pixels in red) and says how many pixels differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The screen as it would be shown, in R, G, B bytes.
std::vector<uint8_t> screen_rgb();

// Compares actual with expected (both width x height R, G, B, the screen's size unless given);
// on a mismatch writes <temp>/<name>.diff.png and <temp>/<name>.out.png.
::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected,
                                         const std::string& name);
::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected, int width,
                                         int height, const std::string& name);

// Compares the picture of the PNG file at path with the golden PNG file, pixel by pixel.
// With VALVEGEAR_UPDATE_GOLDEN set in the environment, writes the golden picture instead.
::testing::AssertionResult png_matches_golden(const std::string& path,
                                              const std::string& golden_path,
                                              const std::string& name);

// Compares the screen with tests/graphics/golden/<name>.png, as png_matches_golden does.
::testing::AssertionResult screen_matches_golden(const std::string& name);
