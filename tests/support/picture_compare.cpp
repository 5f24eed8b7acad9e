// tests/support/picture_compare.cpp: golden-picture comparison for screens and PNG files.
// Uses the platform's PNG reader and writer.
#include "support/picture_compare.h"

#include <cstdlib>
#include <filesystem>

#include "platform/graphics.h"
#include "platform/png_file.h"

namespace {
// Compares a picture with the golden PNG file, or writes that file when asked to.
::testing::AssertionResult matches_golden(const std::vector<uint8_t>& actual, int width, int height,
                                          const std::string& golden_path, const std::string& name,
                                          const PictureTolerance& tolerance) {
    std::string error;
    // Being set is enough, even to an empty value. The golden file is then overwritten without a
    // comparison, so the test passes whatever the picture shows.
    if (std::getenv("VALVEGEAR_UPDATE_GOLDEN")) {
        if (!write_png_rgb(golden_path, width, height, actual.data(), error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
    int golden_width = 0, golden_height = 0;
    std::vector<uint8_t> expected;
    if (!read_png_rgb(golden_path, golden_width, golden_height, expected, error))
        return ::testing::AssertionFailure() << error;
    // Checked here because same_pictures takes a single width and height for both pictures. A
    // 20x10 and a 10x20 picture have equally many bytes and would pass its size check.
    if (golden_width != width || golden_height != height)
        return ::testing::AssertionFailure()
               << name << ": the picture is " << width << "x" << height << ", the golden one "
               << golden_width << "x" << golden_height;
    return same_pictures(actual, expected, width, height, name, tolerance);
}

// The limit is inclusive and applies to each channel separately. With channel 64, values 100 and
// 164 still match, while 100 and 165 do not. The bytes are promoted to int before the subtraction,
// so a negative difference is handled by abs.
bool same_pixel(const uint8_t* a, const uint8_t* b, int channel) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > channel) return false;
    return true;
}
} // namespace

std::vector<uint8_t> screen_rgb() {
    // Three bytes per pixel, the layout that same_pictures and the PNG functions work on.
    std::vector<uint8_t> rgb(SCREEN_WIDTH * SCREEN_HEIGHT * 3);
    convert_screen_rgb(rgb.data());
    return rgb;
}

::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected,
                                         const std::string& name) {
    // Leaves the tolerance at its default, EXACT, so one channel off by one in one pixel is a
    // mismatch.
    return same_pictures(actual, expected, SCREEN_WIDTH, SCREEN_HEIGHT, name);
}

::testing::AssertionResult same_pictures(const std::vector<uint8_t>& actual,
                                         const std::vector<uint8_t>& expected, int width,
                                         int height, const std::string& name,
                                         const PictureTolerance& tolerance) {
    // Widened before multiplying, so that the product is not computed in int.
    size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // The loop below indexes both pictures by the size of actual, so unequal sizes have to be
    // turned away first.
    if (actual.size() != size || expected.size() != size)
        return ::testing::AssertionFailure()
               << name << ": sizes differ (" << actual.size() << " and " << expected.size()
               << " bytes, " << size << " expected)";
    std::vector<uint8_t> diff(actual.size());
    int differing = 0, first = -1;
    // One pass counts the differing pixels, remembers the first and paints the diff picture,
    // though that is written out just when the comparison fails.
    for (size_t p = 0; p < actual.size() / 3; ++p) {
        bool same = same_pixel(&actual[3 * p], &expected[3 * p], tolerance.channel);
        if (!same && first < 0) first = static_cast<int>(p);
        differing += !same;
        // Matching pixels become a dark grey taken from the expected red channel: 0 gives 40 and
        // 255 gives 63 + 40 = 103. The picture stays recognisable while the full red of differing
        // pixels stands out.
        uint8_t grey = static_cast<uint8_t>(expected[3 * p] / 4 + 40);
        diff[3 * p] = same ? grey : 255;
        diff[3 * p + 1] = same ? grey : 0;
        diff[3 * p + 2] = same ? grey : 0;
    }
    // The limit is inclusive: with ANTI_ALIASED 400 differing pixels pass and 401 fail. Beyond
    // this line at least one pixel differs, so first is no longer -1.
    if (differing <= tolerance.pixels) return ::testing::AssertionSuccess();
    // The name becomes part of the file names, so two comparisons sharing a name overwrite each
    // other's pictures.
    std::string base = (std::filesystem::temp_directory_path() / name).string(), error;
    // The results of both writes are ignored, as the mismatch is reported either way.
    write_png_rgb(base + ".diff.png", width, height, diff.data(), error);
    write_png_rgb(base + ".out.png", width, height, actual.data(), error);
    // Column and row count from 0 at the start of the data: in a picture 100 wide, pixel 250 is at
    // column 50, row 2.
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ, the first at column " << first % width
           << ", row " << first / width << "; see " << base << ".diff.png";
}

::testing::AssertionResult png_matches_golden(const std::string& path,
                                              const std::string& golden_path,
                                              const std::string& name,
                                              const PictureTolerance& tolerance) {
    int width = 0, height = 0;
    std::vector<uint8_t> actual;
    std::string error;
    if (!read_png_rgb(path, width, height, actual, error))
        return ::testing::AssertionFailure() << error;
    return matches_golden(actual, width, height, golden_path, name, tolerance);
}

bool read_picture(const std::string& path, RgbPicture& picture) {
    std::string error;
    bool read = read_png_rgb(path, picture.width, picture.height, picture.rgb, error);
    // EXPECT_TRUE records the failure without leaving the function, so the caller has to look at
    // the result before using the picture.
    EXPECT_TRUE(read) << error;
    return read;
}

// Column and row must lie inside the picture, as nothing checks them here. In a picture 10 wide,
// column 3 of row 2 starts at byte 3 * (2 * 10 + 3) = 69; bytes 12, 34, 56 in hex there give
// 0x123456.
uint32_t pixel_at(const RgbPicture& picture, int column, int row) {
    size_t p = 3 * (static_cast<size_t>(row) * static_cast<size_t>(picture.width) +
                    static_cast<size_t>(column));
    return static_cast<uint32_t>(picture.rgb[p]) << 16 |
           static_cast<uint32_t>(picture.rgb[p + 1]) << 8 | picture.rgb[p + 2];
}

// pixel_at leaves the top byte zero, so a colour given with bits above 0xFFFFFF matches no pixel.
long pixels_of_colour(const RgbPicture& picture, uint32_t rgb) {
    long count = 0;
    for (int row = 0; row < picture.height; ++row)
        for (int column = 0; column < picture.width; ++column)
            count += pixel_at(picture, column, row) == rgb;
    return count;
}

::testing::AssertionResult screen_matches_golden(const std::string& name) {
    // The golden files lie in the source tree, so an update run changes the sources themselves.
    std::string path =
        std::string(VALVEGEAR_SOURCE_DIR) + "/tests/graphics/golden/" + name + ".png";
    return matches_golden(screen_rgb(), SCREEN_WIDTH, SCREEN_HEIGHT, path, name, EXACT);
}
