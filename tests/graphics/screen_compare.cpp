// tests/graphics/screen_compare.cpp: golden-picture comparison for screens.
// Uses the platform's PNG reader and writer.
#include "graphics/screen_compare.h"

#include <cstdlib>
#include <filesystem>

#include "platform/graphics.h"
#include "platform/png_file.h"

std::vector<uint8_t> screen_rgb() {
    // Three bytes a pixel, 640 x 480 x 3 = 921600 in all; the conversion writes into this buffer,
    // so it must have its full size beforehand.
    std::vector<uint8_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
    convert_screen_rgb(rgb.data());
    return rgb;
}

::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                                         const std::string& name) {
    // Has to come first: the loop below indexes both pictures by the size of actual.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << name << ": sizes differ (" << actual.size() << " and "
                                             << expected.size() << " bytes)";
    std::vector<uint8_t> diff(actual.size());
    int differing = 0, first = -1;
    for (size_t p = 0; p < actual.size() / 3; ++p) {
        bool same = actual[3 * p] == expected[3 * p] && actual[3 * p + 1] == expected[3 * p + 1] &&
                    actual[3 * p + 2] == expected[3 * p + 2];
        // Remembers the pixel index, not the byte index; -1 means no difference so far. Index 1285
        // is reported as column 1285 % 640 = 5, row 1285 / 640 = 2.
        if (!same && first < 0) first = static_cast<int>(p);
        differing += !same;
        // Equal pixels become a dim grey taken from the red byte, between 40 and 255 / 4 + 40 =
        // 103, so that the full red of a difference stands out.
        uint8_t grey = static_cast<uint8_t>(expected[3 * p] / 4 + 40);
        diff[3 * p] = same ? grey : 255;
        diff[3 * p + 1] = same ? grey : 0;
        diff[3 * p + 2] = same ? grey : 0;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::string base = (std::filesystem::temp_directory_path() / name).string(), error;
    // Both pictures are written at the screen's size, so the buffers must hold 921600 bytes each.
    write_png_rgb(base + ".diff.png", SCREEN_WIDTH, SCREEN_HEIGHT, diff.data(), error);
    write_png_rgb(base + ".out.png", SCREEN_WIDTH, SCREEN_HEIGHT, actual.data(), error);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at column "
                                         << first % SCREEN_WIDTH << ", row " << first / SCREEN_WIDTH << "; see "
                                         << base << ".diff.png";
}

::testing::AssertionResult screen_matches_golden(const std::string& name) {
    std::string path = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/graphics/golden/" + name + ".png", error;
    std::vector<uint8_t> actual = screen_rgb();
    // Being set is enough, as the value is not read. In this mode nothing is compared: the test
    // succeeds once the picture is written.
    if (std::getenv("VALVEGEAR_UPDATE_GOLDEN")) {
        if (!write_png_rgb(path, SCREEN_WIDTH, SCREEN_HEIGHT, actual.data(), error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    int width = 0, height = 0;
    std::vector<uint8_t> expected;
    // A golden picture that cannot be read fails the test with the reader's message instead of
    // being created.
    if (!read_png_rgb(path, width, height, expected, error)) return ::testing::AssertionFailure() << error;
    return same_pictures(actual, expected, name);
}
