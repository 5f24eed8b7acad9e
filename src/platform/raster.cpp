// platform/raster.cpp: the shared rasteriser: lines, polygons, bars, circles, arcs and stroked
// text. Draws colour numbers into the in-memory screen; displays convert them for presentation.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/display.h"

// NOTE: built for fuzzing, the pixel and stroke loops carry no coverage hooks: no input steers
// them past what the drawing calls themselves show, and the hooks cost more than the loops.
// The sanitizers still watch them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("coverage"))), apply_to = function)
#endif
#include "platform/stroke_font.h"

namespace {

// [SECTION] Pixels and lines

// The screen rectangle that drawing may touch: the viewport when clipping is on, else the screen.
struct ClipBox {
    int left, top, right, bottom; // screen pixels, inclusive
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

ClipBox clip_box() {
    if (raster.clip)
        return {raster.view_left, raster.view_top, raster.view_right, raster.view_bottom};
    return {0, 0, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1};
}

// A pixel in viewport coordinates, clipped to the viewport when clipping is on.
void plot(int x, int y, int colour) {
    x += raster.view_left;
    y += raster.view_top;
    if (raster.clip && (x < raster.view_left || x > raster.view_right || y < raster.view_top ||
                        y > raster.view_bottom))
        return;
    raster_plot_screen(x, y, colour);
}

// Bresenham from (x1, y1) to (x2, y2) in viewport coordinates, both ends drawn, each pixel clipped.
// The pattern bit for step i is bit 15 - (i mod 16), so 0xFF18 gives 8 on, 3 off, 2 on, 3 off
// from the first pixel.
// NOTE: the longer axis moves at every step, so only the steps whose coordinate on it lies in the
// clip box can draw: the walk starts at the first of them, its error term and shorter coordinate
// worked out in closed form (after i steps the shorter axis has moved (2 i n + m) / (2 m) times,
// m and n the longer and shorter extents), and ends after the last. A line from far off the
// screen costs no more than one across it.
void bresenham_clipped(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const bool x_major = dx >= -dy;
    const int64_t m = x_major ? dx : -dy, n = x_major ? -dy : dx;
    ClipBox box = clip_box();
    int lo = x_major ? box.left - raster.view_left : box.top - raster.view_top;
    int hi = x_major ? box.right - raster.view_left : box.bottom - raster.view_top;
    int start = x_major ? x1 : y1, toward = x_major ? sx : sy;
    int64_t first = toward > 0 ? lo - start : start - hi;
    int64_t last = std::min<int64_t>(toward > 0 ? hi - start : start - lo, m);
    first = std::max<int64_t>(first, 0);
    if (first > last) return;
    const int64_t moved = m == 0 ? 0 : (2 * first * n + m) / (2 * m); // shorter-axis moves
    int err =
        static_cast<int>(dx + dy + (x_major ? first * dy + moved * dx : first * dx + moved * dy));
    x1 += sx * static_cast<int>(x_major ? first : moved);
    y1 += sy * static_cast<int>(x_major ? moved : first);
    for (int step = static_cast<int>(first);; ++step) {
        if (pattern & (0x8000u >> (step & 15))) plot(x1, y1, colour);
        if (step == last) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// Steps from pixel p on, as bresenham_clipped takes them, with no tests: the longer axis moves
// at every one of the steps (major), the other as well (minor) when the error term says so.
// NOTE: the term is kept doubled and both of its next values are ready before the comparison
// picks one, so that a step waits on one selection only.
template <bool x_major, bool solid>
void bresenham_steps(uint8_t* p, int steps, int dx, int dy, int major, int minor, uint8_t colour,
                     uint16_t pattern) {
    int e = 2 * (dx + dy);
    const int alone = 2 * (x_major ? dy : dx), together = 2 * (dx + dy);
    for (int step = 0;; ++step) {
        if (solid || (pattern & (0x8000u >> (step & 15)))) *p = colour;
        if (step == steps) break;
        bool both = x_major ? e <= dx : e >= dy;
        e = both ? e + together : e + alone;
        p += both ? major + minor : major;
    }
}

// The same steps from screen pixel (x1, y1) to (x2, y2), both inside the clip box: every pixel
// of the line lies in the box the two ends span, so none needs a test.  Solid rows are one memset.
// NOTE: in bresenham_clipped the longer axis moves at every one of max(dx, |dy|) steps.
void bresenham_inside(int x1, int y1, int x2, int y2, uint8_t colour, uint16_t pattern) {
    if (y1 == y2 && pattern == 0xFFFF) {
        std::memset(&raster.pixels[y1][std::min(x1, x2)], colour,
                    static_cast<size_t>(std::abs(x2 - x1)) + 1);
        return;
    }
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? SCREEN_WIDTH : -SCREEN_WIDTH;
    uint8_t* p = &raster.pixels[y1][x1];
    bool solid = pattern == 0xFFFF;
    if (dx >= -dy) {
        if (solid)
            bresenham_steps<true, true>(p, dx, dx, dy, sx, sy, colour, pattern);
        else
            bresenham_steps<true, false>(p, dx, dx, dy, sx, sy, colour, pattern);
    } else {
        if (solid)
            bresenham_steps<false, true>(p, -dy, dx, dy, sy, sx, colour, pattern);
        else
            bresenham_steps<false, false>(p, -dy, dx, dy, sy, sx, colour, pattern);
    }
}

void draw_line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    if (platform_state.screen_unseen) return;
    ClipBox box = clip_box();
    int left = raster.view_left, top = raster.view_top;
    if (box.contains(x1 + left, y1 + top) && box.contains(x2 + left, y2 + top))
        bresenham_inside(x1 + left, y1 + top, x2 + left, y2 + top,
                         static_cast<uint8_t>(colour & 15), pattern);
    else
        bresenham_clipped(x1, y1, x2, y2, colour, pattern);
    ++raster.serial;
}

uint16_t current_pattern() {
    return raster.line_style == USERBIT_LINE ? raster.line_pattern : 0xFFFF;
}

// A horizontal span in viewport coordinates, clipped once and then filled in one go.
void span(int x1, int x2, int y, int colour) {
    if (platform_state.screen_unseen) return;
    x1 += raster.view_left, x2 += raster.view_left, y += raster.view_top;
    ClipBox box = clip_box();
    if (y < box.top || y > box.bottom) return;
    x1 = std::max(x1, box.left), x2 = std::min(x2, box.right);
    if (x1 <= x2) std::memset(&raster.pixels[y][x1], colour & 15, static_cast<size_t>(x2 - x1 + 1));
}

// [SECTION] Circles

// The points of the midpoint circle of the given radius, as offsets in all eight octants.
// Octant k holds the angles from OCTANT_FROM[k] to OCTANT_FROM[k] + 45 degrees
// (counter-clockwise from 3 o'clock, rows growing downward).  Step i of every octant is the
// point (x_i, i) of octant 0 turned or mirrored into it.
constexpr int OCTANT_FROM[8] = {315, 270, 225, 180, 135, 90, 45, 0};

template <typename Visit> void circle_points(int radius, Visit visit) {
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        visit(0, x, y), visit(1, y, x), visit(2, -y, x), visit(3, -x, y);
        visit(4, -x, -y), visit(5, -y, -x), visit(6, y, -x), visit(7, x, -y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

// The x of each step of the midpoint circle (its y is the step's number).
const std::vector<int>& circle_steps(int radius) {
    static std::vector<int> xs;
    xs.clear();
    circle_points(radius, [](int k, int x, int) {
        if (k == 0) xs.push_back(x);
    });
    return xs;
}

// Step i's offset in octant k, as circle_points visits it.
struct Offset {
    int dx, dy;
};
Offset octant_offset(int k, int x, int y) {
    switch (k) {
    case 0:
        return {x, y};
    case 1:
        return {y, x};
    case 2:
        return {-y, x};
    case 3:
        return {-x, y};
    case 4:
        return {-x, -y};
    case 5:
        return {-y, -x};
    case 6:
        return {y, -x};
    default:
        return {x, -y};
    }
}

// Plots circle offsets from a centre in viewport coordinates: without tests when the circle's
// box lies inside the clip box, else each pixel clipped.
struct CirclePlotter {
    int cx, cy;  // the centre, screen pixels
    bool inside; // the whole box of the circle is inside the clip box
    uint8_t colour;

    CirclePlotter(int x, int y, int radius, int c)
        : cx(x + raster.view_left), cy(y + raster.view_top), colour(static_cast<uint8_t>(c & 15)) {
        ClipBox box = clip_box();
        inside = box.contains(cx - radius, cy - radius) && box.contains(cx + radius, cy + radius);
    }
    void operator()(int dx, int dy) const {
        if (inside)
            raster.pixels[cy + dy][cx + dx] = colour;
        else
            plot(cx - raster.view_left + dx, cy - raster.view_top + dy, colour);
    }
};

// [SECTION] Stroked text

struct TextScale {
    double x, y; // pixels per font unit
};

// NOTE: the standard sizes were chosen so that the screens fit as laid out: the small font
// at user size 1/1 by 3/2 gives a 12-pixel line, the sans-serif font at size 4 a 45-pixel one.
constexpr double SMALL_UNIT_X = 0.32, SMALL_UNIT_Y = 0.27;
constexpr double SANS_UNIT_X = 1.05, SANS_UNIT_Y = 1.5;
constexpr int CELL_TOP = -14;   // font units: two above the capitals
constexpr int CELL_HEIGHT = 30; // down to the bottom of the descenders

const StrokeFace& current_face() {
    return raster.font == SANS_SERIF_FONT ? SANS_STROKE_FACE : SMALL_STROKE_FACE;
}

TextScale current_scale() {
    bool sans = raster.font == SANS_SERIF_FONT;
    double ux = sans ? SANS_UNIT_X : SMALL_UNIT_X, uy = sans ? SANS_UNIT_Y : SMALL_UNIT_Y;
    if (raster.char_size == USER_CHAR_SIZE)
        return {ux * raster.mult_x / raster.div_x, uy * raster.mult_y / raster.div_y};
    return {ux * raster.char_size / 4.0, uy * raster.char_size / 4.0};
}

// A code without a glyph (a tab, codes from 128) takes the place of a blank.
const StrokeGlyph& glyph_of(const StrokeFace& face, unsigned char code) {
    int index = code - STROKE_FIRST_CODE;
    if (index < 0 || index >= STROKE_GLYPH_COUNT) index = 0;
    return face.glyphs[index];
}

double advance_units(const char* text) {
    const StrokeFace& face = current_face();
    double units = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const StrokeGlyph& g = glyph_of(face, *c);
        units += g.right - g.left;
    }
    return units;
}

// floor(v + 0.5).  NOTE: within the int range the truncation, one lower when it rounded up, is
// that floor, in a few instructions instead of the library's general one.
int round_px(double v) {
    double h = v + 0.5;
    if (!(h > -2147483648.0 && h < 2147483647.0)) return static_cast<int>(std::floor(h));
    int whole = static_cast<int>(h); // toward zero
    return whole - (static_cast<double>(whole) > h ? 1 : 0);
}

} // namespace

// [SECTION] State

void reset_raster() {
    std::memset(raster.pixels, 0, sizeof raster.pixels);
    raster.colour = WHITE;
    raster.background = BLACK;
    raster.line_style = SOLID_LINE;
    raster.line_pattern = 0xFFFF;
    raster.fill_pattern = SOLID_FILL;
    raster.fill_colour = WHITE;
    raster.x = raster.y = 0;
    raster.view_left = raster.view_top = 0;
    raster.view_right = SCREEN_WIDTH - 1;
    raster.view_bottom = SCREEN_HEIGHT - 1;
    raster.clip = true;
    raster.font = SMALL_FONT;
    raster.direction = HORIZ_DIR;
    raster.char_size = USER_CHAR_SIZE;
    raster.mult_x = 1, raster.div_x = 1, raster.mult_y = 3, raster.div_y = 2;
    ++raster.serial;
}

int get_max_x() {
    return SCREEN_WIDTH - 1;
}
int get_max_y() {
    return SCREEN_HEIGHT - 1;
}

void set_viewport(int left, int top, int right, int bottom, bool clip) {
    raster.view_left = std::clamp(left, 0, SCREEN_WIDTH - 1);
    raster.view_top = std::clamp(top, 0, SCREEN_HEIGHT - 1);
    raster.view_right = std::clamp(right, raster.view_left, SCREEN_WIDTH - 1);
    raster.view_bottom = std::clamp(bottom, raster.view_top, SCREEN_HEIGHT - 1);
    raster.clip = clip;
    raster.x = raster.y = 0;
}

void clear_device() {
    std::memset(raster.pixels, 0, sizeof raster.pixels);
    raster.x = raster.y = 0;
    ++raster.serial;
}

void clear_viewport() {
    for (int y = raster.view_top; y <= raster.view_bottom; ++y)
        std::memset(&raster.pixels[y][raster.view_left], 0,
                    static_cast<size_t>(raster.view_right - raster.view_left + 1));
    raster.x = raster.y = 0;
    ++raster.serial;
}

void set_colour(int colour) {
    raster.colour = colour & 15;
}
int get_colour() {
    return raster.colour;
}

void set_background_colour(int colour) {
    raster.background = colour & 15;
    ++raster.serial;
}
int get_background_colour() {
    return raster.background;
}

void set_line_style(int style, uint16_t pattern, int) {
    raster.line_style = style == USERBIT_LINE ? USERBIT_LINE : SOLID_LINE;
    raster.line_pattern = pattern;
}

void set_fill_style(int pattern, int colour) {
    raster.fill_pattern = pattern == EMPTY_FILL ? EMPTY_FILL : SOLID_FILL;
    raster.fill_colour = colour & 15;
}

// [SECTION] Drawing

void move_to(int x, int y) {
    raster.x = x;
    raster.y = y;
}

void line_to(int x, int y) {
    draw_line(raster.x, raster.y, x, y, raster.colour, current_pattern());
    raster.x = x;
    raster.y = y;
}

int get_x() {
    return raster.x;
}
int get_y() {
    return raster.y;
}

void line(int x1, int y1, int x2, int y2) {
    draw_line(x1, y1, x2, y2, raster.colour, current_pattern());
}

void rectangle(int left, int top, int right, int bottom) {
    uint16_t pattern = current_pattern();
    draw_line(left, top, right, top, raster.colour, pattern);
    draw_line(right, top, right, bottom, raster.colour, pattern);
    draw_line(right, bottom, left, bottom, raster.colour, pattern);
    draw_line(left, bottom, left, top, raster.colour, pattern);
}

void bar(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    int colour = raster.fill_pattern == SOLID_FILL ? raster.fill_colour : 0;
    int lo = std::max(top, -raster.view_top - 1),
        hi = std::min(bottom, SCREEN_HEIGHT - raster.view_top);
    for (int y = lo; y <= hi; ++y)
        span(left, right, y, colour);
    ++raster.serial;
}

namespace {

// Whether four points are the corners of a rectangle with level and upright sides, in order.
bool upright_rectangle(int count, const int* p) {
    if (count != 4) return false;
    bool level_first = p[1] == p[3] && p[2] == p[4] && p[5] == p[7] && p[6] == p[0];
    bool upright_first = p[0] == p[2] && p[3] == p[5] && p[4] == p[6] && p[7] == p[1];
    return level_first || upright_first;
}

// The interior by scan lines (a row meets an edge when it lies in [top, bottom) of the edge),
// then every edge in the fill colour so that the boundary pixels belong to the interior too.
void fill_interior(int count, const int* points, int fill) {
    int top = points[1], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    top = std::max(top, -raster.view_top - 1);
    bottom = std::min(bottom, SCREEN_HEIGHT - raster.view_top);
    std::vector<double> crossings;
    for (int y = top; y <= bottom; ++y) {
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            int j = (i + 1) % count;
            double x1 = points[2 * i], y1 = points[2 * i + 1];
            double x2 = points[2 * j], y2 = points[2 * j + 1];
            if (y1 == y2) continue;
            if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
            if (y < y1 || y >= y2) continue;
            crossings.push_back(x1 + (y - y1) * (x2 - x1) / (y2 - y1));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            span(static_cast<int>(std::ceil(crossings[k])),
                 static_cast<int>(std::floor(crossings[k + 1])), y, fill);
    }
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        draw_line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], fill, 0xFFFF);
    }
}

// An upright rectangle's interior and edges together are every pixel of its box: solid rows.
void fill_rectangle(const int* p, int fill) {
    int left = std::min(p[0], p[4]), right = std::max(p[0], p[4]);
    int top = std::max(std::min(p[1], p[5]), -raster.view_top);
    int bottom = std::min(std::max(p[1], p[5]), SCREEN_HEIGHT - 1 - raster.view_top);
    for (int y = top; y <= bottom; ++y)
        span(left, right, y, fill);
    ++raster.serial;
}

} // namespace

// The interior in the fill style, then the outline in the drawing colour and line style.
void fill_polygon(int count, const int* points) {
    if (count < 2) return;
    int fill = raster.fill_pattern == SOLID_FILL ? raster.fill_colour : 0;
    if (upright_rectangle(count, points))
        fill_rectangle(points, fill);
    else
        fill_interior(count, points, fill);
    uint16_t pattern = current_pattern();
    for (int i = 0; i < count; ++i) {
        int j = (i + 1) % count;
        draw_line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], raster.colour,
                  pattern);
    }
}

// NOTE: circles and arcs are always solid; the line pattern does not apply to them.
void circle(int x, int y, int radius) {
    if (radius < 0 || platform_state.screen_unseen) return;
    CirclePlotter plot_at(x, y, radius, raster.colour);
    circle_points(radius, [&](int, int dx, int dy) { plot_at(dx, dy); });
    ++raster.serial;
}

namespace {
enum class Cover { NONE, PART, ALL };

// How much of the angles from `from` to `from` + 45 (also taken one turn on) lie in [start, end].
Cover octant_cover(int from, long start, long end) {
    bool all = false, some = false;
    for (long lo : {static_cast<long>(from), from + 360L}) {
        all = all || (lo >= start && lo + 45 <= end);
        some = some || (lo <= end && lo + 45 >= start);
    }
    return all ? Cover::ALL : some ? Cover::PART : Cover::NONE;
}

// The angle of an offset in degrees, counter-clockwise from 3 o'clock with rows growing
// downward, from 0 up to 360.  NOTE: (r, 0) gives -0.0, which stays as it is.
double offset_angle(Offset o) {
    double a = std::atan2(-static_cast<double>(o.dy), static_cast<double>(o.dx)) * 180.0 /
               std::numbers::pi;
    if (a < 0) a += 360.0;
    return a;
}

// The four comparisons that decide whether an angle lies on the arc, as bits.
unsigned arc_tests(double a, long start_deg, long end_deg) {
    const double start = static_cast<double>(start_deg), end = static_cast<double>(end_deg);
    return (a >= start ? 1u : 0u) | (a <= end ? 2u : 0u) | (a + 360.0 >= start ? 4u : 0u) |
           (a + 360.0 <= end ? 8u : 0u);
}

bool on_arc(unsigned tests) {
    return (tests & 3u) == 3u || (tests & 12u) == 12u;
}

// An arc's ends as directions, for telling on which side of one of them a point lies.
struct ArcEnds {
    long start, end;    // whole degrees, end past start
    bool ready = false; // the directions below are worked out
    double start_cos = 0, start_sin = 0, end_cos = 0, end_sin = 0;
};

// Whether a point of an arc's octant passes one of the four tests, where the octant's angles
// reach across that test's end.  The point's direction against the end's decides when it is
// clear; only a point within a hair of the end needs its angle.
// NOTE: the angle as computed errs by under 1e-12 degrees, the sides below by under 1e-15 of
// the radius: where the cross product clears 1e-9 of the radius the two cannot disagree.
bool passes(Offset o, unsigned bit, ArcEnds& ends) {
    if (!ends.ready) {
        constexpr double RAD = std::numbers::pi / 180.0;
        const double start = static_cast<double>(ends.start), end = static_cast<double>(ends.end);
        ends.start_cos = std::cos(start * RAD), ends.start_sin = std::sin(start * RAD);
        ends.end_cos = std::cos(end * RAD), ends.end_sin = std::sin(end * RAD);
        ends.ready = true;
    }
    // (u, v): the point with y upward; the same directions serve the ends a turn back
    double u = o.dx, v = -static_cast<double>(o.dy);
    bool from_start = bit == 1u || bit == 4u;
    double cross =
        from_start ? v * ends.start_cos - u * ends.start_sin : v * ends.end_cos - u * ends.end_sin;
    double hair = 1e-9 * (std::fabs(u) + std::fabs(v));
    if (cross > hair) return from_start;   // past the end, counter-clockwise
    if (cross < -hair) return !from_start; // short of it
    return (arc_tests(offset_angle(o), ends.start, ends.end) & bit) != 0;
}

// Plots the steps [first, last] of octant k that lie on the arc.  Within an octant the angle
// moves one way from step to step, so each of the four comparisons changes at most once:
// bisection finds where, and a run between two changes is on the arc or off it as a whole.
void plot_part_octant(int k, const std::vector<int>& xs, int first, int last, ArcEnds& ends,
                      const CirclePlotter& plot_at) {
    auto offset = [&](int i) { return octant_offset(k, xs[static_cast<size_t>(i)], i); };
    unsigned at_first = arc_tests(offset_angle(offset(first)), ends.start, ends.end);
    unsigned at_last = arc_tests(offset_angle(offset(last)), ends.start, ends.end);
    struct Cut {
        int step; // the first step with the bit changed
        unsigned bit;
    } cuts[5];
    int n = 0;
    for (unsigned bit = 1; bit <= 8; bit <<= 1) {
        if ((at_first & bit) == (at_last & bit)) continue;
        int lo = first, hi = last; // the bit is as at first at lo, as at last at hi
        while (hi - lo > 1) {
            int mid = lo + (hi - lo) / 2;
            (passes(offset(mid), bit, ends) == ((at_first & bit) != 0) ? lo : hi) = mid;
        }
        int c = n++;
        for (; c > 0 && cuts[c - 1].step > hi; --c)
            cuts[c] = cuts[c - 1]; // kept in order
        cuts[c] = {hi, bit};
    }
    cuts[n++] = {last + 1, 0u};
    unsigned tests = at_first;
    for (int c = 0, from = first; c < n; tests ^= cuts[c].bit, from = cuts[c++].step) {
        if (from >= cuts[c].step || !on_arc(tests)) continue;
        for (int i = from; i < cuts[c].step; ++i) {
            Offset o = offset(i);
            plot_at(o.dx, o.dy);
        }
    }
}
} // namespace

// The arc keeps those points of the circle whose angle, counter-clockwise from 3 o'clock
// with rows growing downward, lies from start_deg to end_deg (end taken past start).  Only
// octants the arc's ends cut through need the angles of their points.
void arc(int x, int y, int start_deg, int end_deg, int radius) {
    if (radius < 0 || platform_state.screen_unseen) return;
    long start = ((start_deg % 360) + 360) % 360;
    long end = end_deg - (static_cast<long>(start_deg) - start);
    while (end < start)
        end += 360;
    if (end - start >= 360) {
        circle(x, y, radius);
        return;
    }
    const std::vector<int>& xs = circle_steps(radius);
    int last = static_cast<int>(xs.size()) - 1;
    ArcEnds ends{start, end};
    CirclePlotter plot_at(x, y, radius, raster.colour);
    for (int k = 0; k < 8; ++k) {
        Cover cover = octant_cover(OCTANT_FROM[k], start, end);
        if (cover == Cover::NONE) continue;
        int first = 0;
        if (cover == Cover::PART && k == 0) {
            // NOTE: octant 0's first step lies at 0 degrees, apart from the rest near 360
            Offset o = octant_offset(0, xs[0], 0);
            if (on_arc(arc_tests(offset_angle(o), start, end))) plot_at(o.dx, o.dy);
            first = 1;
        }
        if (first > last) continue;
        if (cover == Cover::PART) {
            plot_part_octant(k, xs, first, last, ends, plot_at);
            continue;
        }
        for (int i = 0; i <= last; ++i) {
            Offset o = octant_offset(k, xs[static_cast<size_t>(i)], i);
            plot_at(o.dx, o.dy);
        }
    }
    ++raster.serial;
}

void put_pixel(int x, int y, int colour) {
    plot(x, y, colour);
    ++raster.serial;
}

int get_pixel(int x, int y) {
    x += raster.view_left;
    y += raster.view_top;
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT) return 0;
    return raster.pixels[y][x];
}

// [SECTION] Text

void set_text_style(int font, int direction, int size) {
    raster.font = font == SANS_SERIF_FONT ? SANS_SERIF_FONT : SMALL_FONT;
    raster.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    raster.char_size = std::clamp(size, 0, 10);
}

void set_user_char_size(int mult_x, int div_x, int mult_y, int div_y) {
    if (mult_x <= 0 || div_x <= 0 || mult_y <= 0 || div_y <= 0) return;
    raster.mult_x = mult_x, raster.div_x = div_x, raster.mult_y = mult_y, raster.div_y = div_y;
}

int text_width(const char* text) {
    return round_px(advance_units(text) * current_scale().x);
}

int text_height(const char*) {
    return round_px(CELL_HEIGHT * current_scale().y);
}

// Each stroke is a solid line between glyph points rounded to pixels.  Horizontal: font x to
// the right, font y downward from the cell top.  Vertical: the same turned a quarter
// counter-clockwise, so the text runs upward and its first glyph sits at the box's bottom.
// NOTE: all the points of the text are placed first, then the strokes drawn: the roundings of
// many points then overlap in the processor instead of waiting one by one between two lines.
namespace {

// The pixel offset across the text of each font y a glyph point may have, for one scale: the
// same for every point of that y, so worked out once per scale instead of once per point.
struct AcrossTable {
    static constexpr int LOW = -64, COUNT = 128; // font y from LOW to LOW + COUNT - 1
    double scale_y = -1;                         // the scale the offsets are for
    int pixels[COUNT];
};

int across_pixels(AcrossTable& table, int py, double scale_y) {
    if (table.scale_y != scale_y) {
        for (int i = 0; i < AcrossTable::COUNT; ++i)
            table.pixels[i] = round_px((AcrossTable::LOW + i - CELL_TOP) * scale_y);
        table.scale_y = scale_y;
    }
    int i = py - AcrossTable::LOW;
    return i >= 0 && i < AcrossTable::COUNT ? table.pixels[i] : round_px((py - CELL_TOP) * scale_y);
}

} // namespace

void out_text_xy(int x, int y, const char* text) {
    struct Vertex {
        int x, y;
        bool down; // a stroke runs to it from the vertex before
    };
    static std::vector<Vertex> vertices;
    static AcrossTable across;
    if (platform_state.screen_unseen) return;
    vertices.clear();
    const StrokeFace& face = current_face();
    TextScale scale = current_scale();
    bool vertical = raster.direction == VERT_DIR;
    double length = vertical ? advance_units(text) * scale.x : 0;
    double pen = 0; // along the text, pixels
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const StrokeGlyph& g = glyph_of(face, *c);
        for_each_stroke_point(face, g, [&](int px, int py, bool down) {
            double along = pen + (px - g.left) * scale.x;
            int a = across_pixels(across, py, scale.y);
            int sx = vertical ? x + a : x + round_px(along);
            int sy = vertical ? y + round_px(length - along) : y + a;
            vertices.push_back({sx, sy, down});
        });
        pen += (g.right - g.left) * scale.x;
    }
    for (size_t i = 1; i < vertices.size(); ++i)
        if (vertices[i].down)
            draw_line(vertices[i - 1].x, vertices[i - 1].y, vertices[i].x, vertices[i].y,
                      raster.colour, 0xFFFF);
    ++raster.serial;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif

// [SECTION] Start-up and displays

Display& current_display() {
    if (!platform_state.display) platform_state.display = make_headless_display("");
    return *platform_state.display;
}

void choose_window_display() {
    platform_state.display = make_window_display();
}
void choose_headless_display(const std::string& shots_dir) {
    platform_state.display = make_headless_display(shots_dir);
}
void set_screen_unseen(bool unseen) {
    platform_state.screen_unseen = unseen;
}

int init_graphics(int driver, int mode) {
    if (driver != VGA || mode != VGAHI) {
        raster.result = GRAPHICS_INVALID_MODE;
        return raster.result;
    }
    if (!current_display().open(platform_state.display_message)) {
        raster.result = GRAPHICS_NOT_DETECTED;
        return raster.result;
    }
    reset_raster();
    raster.active = true;
    raster.result = GRAPHICS_OK;
    console_screen_home();
    return raster.result;
}

int graphics_result() {
    return raster.result;
}

std::string graphics_error_message(int result) {
    switch (result) {
    case GRAPHICS_OK:
        return "No error";
    case GRAPHICS_NOT_DETECTED:
        return "Graphics hardware not detected" + (platform_state.display_message.empty()
                                                       ? ""
                                                       : ": " + platform_state.display_message);
    case GRAPHICS_INVALID_MODE:
        return "Invalid graphics mode for selected driver";
    default:
        return "Graphics error (" + std::to_string(result) + ")";
    }
}

void close_graphics() {
    raster.active = false;
    current_display().show();
}

bool graphics_active() {
    return raster.active;
}

void present_screen() {
    current_display().show();
}
