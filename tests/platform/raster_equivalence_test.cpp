// tests/platform/raster_equivalence_test.cpp: the rasteriser's fast paths (lines without clip
// tests, solid rows, arcs without an angle per point, filled rectangles, the conversion for
// presentation) against a model that does every pixel the plain way: one clip test and, on an
// arc, one angle per pixel; one palette look-up per pixel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/start_graphics.h"
#include "platform/graphics.h"
#include "platform/raster.h"

namespace {

// The model: its own screen, the viewport and clipping of the rasteriser under test.
struct Model {
    uint8_t pixels[SCREEN_HEIGHT][SCREEN_WIDTH]{};
    int left = 0, top = 0, right = SCREEN_WIDTH - 1, bottom = SCREEN_HEIGHT - 1;
    bool clip = true;

    void plot(int x, int y, int colour) {
        x += left, y += top;
        if (clip && (x < left || x > right || y < top || y > bottom)) return;
        if (x >= 0 && y >= 0 && x < SCREEN_WIDTH && y < SCREEN_HEIGHT)
            pixels[y][x] = static_cast<uint8_t>(colour & 15);
    }

    void line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
        int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        for (int step = 0;; ++step) {
            if (pattern & (0x8000u >> (step & 15))) plot(x1, y1, colour);
            if (x1 == x2 && y1 == y2) break;
            int e2 = 2 * err;
            if (e2 >= dy) err += dy, x1 += sx;
            if (e2 <= dx) err += dx, y1 += sy;
        }
    }

    void polygon(int count, const int* p, int fill, int colour, uint16_t pattern) {
        int lo = p[1], hi = p[1];
        for (int i = 1; i < count; ++i)
            lo = std::min(lo, p[2 * i + 1]), hi = std::max(hi, p[2 * i + 1]);
        for (int y = std::max(lo, -top - 1); y <= std::min(hi, SCREEN_HEIGHT - top); ++y) {
            std::vector<double> xs;
            for (int i = 0; i < count; ++i) {
                int j = (i + 1) % count;
                double x1 = p[2 * i], y1 = p[2 * i + 1], x2 = p[2 * j], y2 = p[2 * j + 1];
                if (y1 == y2) continue;
                if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
                if (y >= y1 && y < y2) xs.push_back(x1 + (y - y1) * (x2 - x1) / (y2 - y1));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) { // every x that can reach the screen
                int from = std::max(static_cast<int>(std::ceil(xs[k])), -left - 1);
                int to = std::min(static_cast<int>(std::floor(xs[k + 1])), SCREEN_WIDTH - left);
                for (int x = from; x <= to; ++x)
                    plot(x, y, fill);
            }
        }
        for (int i = 0; i < count; ++i) {
            int j = (i + 1) % count;
            line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], fill, 0xFFFF);
        }
        for (int i = 0; i < count; ++i) {
            int j = (i + 1) % count;
            line(p[2 * i], p[2 * i + 1], p[2 * j], p[2 * j + 1], colour, pattern);
        }
    }

    // Every point of the midpoint circle; in an octant that the arc's ends cut through, the
    // angle of each point decides.
    void arc(int cx, int cy, int start_deg, int end_deg, int radius, int colour, bool whole) {
        long start = ((start_deg % 360) + 360) % 360;
        long end = end_deg - (static_cast<long>(start_deg) - start);
        while (end < start)
            end += 360;
        whole = whole || end - start >= 360;
        const int octant_from[8] = {315, 270, 225, 180, 135, 90, 45, 0};
        auto visit = [&](int k, int dx, int dy) {
            bool all = whole, some = whole;
            for (long lo : {static_cast<long>(octant_from[k]), octant_from[k] + 360L}) {
                all = all || (lo >= start && lo + 45 <= end);
                some = some || (lo <= end && lo + 45 >= start);
            }
            if (!some) return;
            double a = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * 180.0 /
                       std::numbers::pi;
            if (a < 0) a += 360.0;
            const double s = static_cast<double>(start), e = static_cast<double>(end);
            if (all || (a >= s && a <= e) || (a + 360.0 >= s && a + 360.0 <= e))
                plot(cx + dx, cy + dy, colour);
        };
        int x = radius, y = 0, err = 1 - radius;
        while (x >= y) {
            visit(0, x, y), visit(1, y, x), visit(2, -y, x), visit(3, -x, y);
            visit(4, -x, -y), visit(5, -y, -x), visit(6, y, -x), visit(7, x, -y);
            ++y;
            if (err < 0)
                err += 2 * y + 1;
            else
                --x, err += 2 * (y - x) + 1;
        }
    }
};

class RasterEquivalence : public ::testing::Test {
  protected:
    void SetUp() override { start_graphics(GRAPHICS_MODE_HIGH); }

    // A viewport (sometimes the whole screen, clipping on or off) for both.
    void choose_viewport() {
        int l = pick(-20, 500), t = pick(-20, 400);
        if (pick(0, 3) == 0) l = t = -1;
        int r = l < 0 ? 639 : pick(l, 660), b = l < 0 ? 479 : pick(t, 500);
        bool clip = pick(0, 4) != 0;
        set_viewport(l, t, r, b, clip);
        model.left = std::clamp(l, 0, 639), model.top = std::clamp(t, 0, 479);
        model.right = std::clamp(r, model.left, 639), model.bottom = std::clamp(b, model.top, 479);
        model.clip = clip;
    }

    // Mostly on the screen, sometimes off it, now and then far off.
    int coordinate(int size) {
        int odds = pick(0, 99);
        return odds == 0   ? pick(-40000, 40000)
               : odds < 10 ? pick(-3000, 3000)
                           : pick(-60, size + 60);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    ::testing::AssertionResult same_screens() {
        if (std::memcmp(raster.pixels, model.pixels, sizeof model.pixels) == 0)
            return ::testing::AssertionSuccess();
        int differing = 0, first = -1;
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
            if ((&raster.pixels[0][0])[i] != (&model.pixels[0][0])[i]) {
                if (first < 0) first = i;
                ++differing;
            }
        if (differing == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << differing << " pixels differ, the first at column " << first % SCREEN_WIDTH
               << ", row " << first / SCREEN_WIDTH;
    }

    std::mt19937 random{20261224};
    Model model;
};

TEST_F(RasterEquivalence, LinesAndRectanglesMatchThePlainDrawing) {
    const uint16_t patterns[] = {0xFFFF, 0xFF18, 0x8001, 0x0F0F};
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        choose_viewport();
        for (int n = 0; n < 8; ++n) {
            int colour = pick(0, 15);
            uint16_t pattern = patterns[pick(0, 3)];
            set_colour(colour);
            set_line_style(pattern == 0xFFFF ? SOLID_LINE : USERBIT_LINE, pattern, NORM_WIDTH);
            int x1 = coordinate(640), y1 = coordinate(480);
            int x2 = pick(0, 2) == 0 ? x1 : coordinate(640),
                y2 = pick(0, 2) == 0 ? y1 : coordinate(480);
            line(x1, y1, x2, y2);
            model.line(x1, y1, x2, y2, colour, pattern);
            int fill = pick(0, 15);
            set_fill_style(pick(0, 5) == 0 ? EMPTY_FILL : SOLID_FILL, fill);
            if (raster.fill_pattern == EMPTY_FILL) fill = 0;
            const int box[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
            const int upright[8] = {x1, y1, x1, y2, x2, y2, x2, y1};
            const int quad[8] = {x1, y1, x2, y1 + 7, x2 - 5, y2, coordinate(640), coordinate(480)};
            const int* corners = n % 3 == 0 ? box : n % 3 == 1 ? upright : quad;
            fill_polygon(4, corners);
            model.polygon(4, corners, fill, colour, pattern);
        }
        ASSERT_TRUE(same_screens());
    }
}

// Lines whose ends lie as far off as a pixel coordinate goes, through the viewport or past it:
// a walk that skips the steps off the clip box must land on the same pixels with the same
// pattern phase, at both ends and at either side of each corner.
TEST_F(RasterEquivalence, LinesFromFarOffMatchThePlainDrawing) {
    const uint16_t patterns[] = {0xFFFF, 0xFF18, 0x8001, 0xF00F};
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        choose_viewport();
        for (int n = 0; n < 6; ++n) {
            int colour = pick(1, 15);
            uint16_t pattern = patterns[pick(0, 3)];
            set_colour(colour);
            set_line_style(pattern == 0xFFFF ? SOLID_LINE : USERBIT_LINE, pattern, NORM_WIDTH);
            // one end far off, the other beyond a point near the screen on the same line
            int cx = pick(-5, 645), cy = pick(-5, 485);
            int fx = pick(-32768, 32767),
                fy = pick(0, 3) == 0 ? cy + pick(-3, 3) : pick(-32768, 32767);
            int x2 = std::clamp(2 * cx - fx + pick(-2, 2), -32768, 32767);
            int y2 = std::clamp(2 * cy - fy + pick(-2, 2), -32768, 32767);
            if (n % 2 == 1) std::swap(fx, x2), std::swap(fy, y2);
            line(fx, fy, x2, y2);
            model.line(fx, fy, x2, y2, colour, pattern);
        }
        ASSERT_TRUE(same_screens());
    }
}

TEST_F(RasterEquivalence, ArcsAndCirclesMatchAnAnglePerPixel) {
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        choose_viewport();
        for (int n = 0; n < 8; ++n) {
            int colour = pick(1, 15);
            set_colour(colour);
            int x = coordinate(640), y = coordinate(480);
            int radius = pick(0, 4) == 0   ? pick(0, 3)
                         : pick(0, 9) == 0 ? pick(300, 3000)
                                           : pick(4, 300);
            // whole degrees, often at an octant's edge, sometimes turned more than once
            int start = pick(0, 2) == 0 ? 45 * pick(-16, 16) : pick(-800, 800);
            int end = pick(0, 2) == 0 ? 45 * pick(-16, 16) : start + pick(-400, 400);
            if (n == 7) {
                circle(x, y, radius);
                model.arc(x, y, 0, 0, radius, colour, true);
            } else {
                arc(x, y, start, end, radius);
                model.arc(x, y, start, end, radius, colour, false);
            }
        }
        ASSERT_TRUE(same_screens());
    }
}

// Every colour at every place within sixteen pixels, under two backgrounds, both ways of
// converting.
TEST_F(RasterEquivalence, ConversionLooksEveryPixelUpInThePalette) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            raster.pixels[y][x] = static_cast<uint8_t>((x + y / 16) % 16);
    std::vector<uint32_t> fast(SCREEN_WIDTH * SCREEN_HEIGHT), pairs(fast.size());
    for (int background : {BLACK, LIGHTGRAY}) {
        set_background_colour(background);
        convert_screen_xrgb(fast.data());
        convert_screen_xrgb_by_pairs(pairs.data());
        for (size_t i = 0; i < fast.size(); ++i) {
            int colour = (&raster.pixels[0][0])[i];
            uint32_t expected = palette_rgb(colour == 0 ? background : colour);
            ASSERT_EQ(fast[i], expected) << i;
            ASSERT_EQ(pairs[i], expected) << i;
        }
    }
}

} // namespace
