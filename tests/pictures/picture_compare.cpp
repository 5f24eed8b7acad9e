// tests/pictures/picture_compare.cpp: golden comparison of anti-aliased pictures.
// Uses the platform's PNG reader and writer.
#include "pictures/picture_compare.h"

#include <cstdlib>
#include <filesystem>

#include "platform/png_file.h"

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
// bool. The result is returned as well, so that a caller can stop before it touches the pixels.
bool read_picture(const std::string& path, RgbPicture& picture) {
    std::string error;
    bool read = read_png_rgb(path, picture.width, picture.height, picture.rgb, error);
    EXPECT_TRUE(read) << error;
    return read;
}

namespace {
// The bytes are promoted to int, so a difference may be negative and needs abs. The bound itself
// still matches: 100 against 164 is equal enough, 100 against 165 differs.
bool pixel_differs(const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > CHANNEL_TOLERANCE) return true;
    return false;
}
} // namespace

::testing::AssertionResult picture_matches_golden(const std::string& path,
                                                  const std::string& golden_path,
                                                  const std::string& name, long max_differing) {
    // Only the variable's presence counts, not its value. This returns before any comparison, so a
    // golden of another size can be replaced too.
    if (std::getenv("VALVEGEAR_UPDATE_GOLDEN")) {
        std::filesystem::copy_file(path, golden_path,
                                   std::filesystem::copy_options::overwrite_existing);
        return ::testing::AssertionSuccess();
    }
    RgbPicture actual, expected;
    if (!read_picture(path, actual) || !read_picture(golden_path, expected))
        return ::testing::AssertionFailure() << name << ": unreadable picture";
    // The loop below indexes both buffers with one p, so it needs equal sizes; with other widths
    // the same p would also be another place in the picture.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << name << ": " << actual.width << "x" << actual.height << " pixels, the golden "
               << expected.width << "x" << expected.height;
    std::vector<uint8_t> diff(actual.rgb.size());
    long differing = 0;
    for (size_t p = 0; p < actual.rgb.size() / 3; ++p) {
        bool differs = pixel_differs(&actual.rgb[3 * p], &expected.rgb[3 * p]);
        differing += differs;
        // A matching pixel becomes a pale grey made from the golden's red channel: 0 gives 160 and
        // 255 gives 223, so the pure red of a differing pixel stands out.
        uint8_t faded = static_cast<uint8_t>(expected.rgb[3 * p] / 4 + 160);
        diff[3 * p] = differs ? 255 : faded;
        diff[3 * p + 1] = differs ? 0 : faded;
        diff[3 * p + 2] = differs ? 0 : faded;
    }
    if (differing <= max_differing) return ::testing::AssertionSuccess();
    std::string base = (std::filesystem::temp_directory_path() / name).string(), error;
    write_png_rgb(base + ".diff.png", actual.width, actual.height, diff.data(), error);
    std::filesystem::copy_file(path, base + ".out.png",
                               std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ (at most "
                                         << max_differing << " may); see " << base << ".diff.png";
}

long pixels_of_colour(const RgbPicture& picture, uint32_t rgb) {
    long count = 0;
    // p is the offset of a pixel's red byte. At width 640, p = 1923 is pixel 641, hence column 1
    // of row 1. An empty picture never enters the loop, so its zero width divides nothing.
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += 3)
        count += pixel_at(picture, static_cast<int>(p / 3 % picture.width),
                          static_cast<int>(p / 3 / picture.width)) == rgb;
    return count;
}

uint32_t pixel_at(const RgbPicture& picture, int column, int row) {
    // Column and row must lie inside the picture; nothing checks them here. Widening the row first
    // keeps the product out of int.
    size_t p = 3 * (static_cast<size_t>(row) * picture.width + column);
    return static_cast<uint32_t>(picture.rgb[p]) << 16 | picture.rgb[p + 1] << 8 |
           picture.rgb[p + 2];
}
