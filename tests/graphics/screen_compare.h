// tests/graphics/screen_compare.h: compares the screen with a golden PNG, or two RGB pictures.
// A mismatch writes a diff picture (differing pixels in red) and says how many pixels differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The screen as it would be shown, in R, G, B bytes.
std::vector<uint8_t> screen_rgb();

// Compares actual with expected (both 640x480 R, G, B); on a mismatch writes
// <temp>/<name>.diff.png and <temp>/<name>.out.png.
::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                         const std::string& name);

// Compares the screen with tests/graphics/golden/<name>.png.  With VALVEGEAR_UPDATE_GOLDEN set
// in the environment, writes the golden picture instead.
::testing::AssertionResult screen_matches_golden(const std::string& name);
