// platform/raster.cpp: the shared rasteriser: lines, polygons, bars, circles, arcs and stroked text.
// Draws colour numbers into the in-memory screen; displays convert them for presentation.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/display.h"
#include "platform/stroke_font.h"

RasterScreen raster;

namespace {

// [SECTION] Pixels and lines

// A pixel in viewport coordinates, clipped to the viewport when clipping is on.
void plot(int x, int y, int colour) {
    x += raster.view_left;
    y += raster.view_top;
    if (raster.clip && (x < raster.view_left || x > raster.view_right || y < raster.view_top ||
                        y > raster.view_bottom))
        return;
    raster_plot_screen(x, y, colour);
}

// Bresenham from (x1, y1) to (x2, y2), both ends drawn.  The pattern bit for step i is bit
// 15 - (i mod 16), so 0xFF18 gives 8 on, 3 off, 2 on, 3 off from the first pixel.
void draw_line(int x1, int y1, int x2, int y2, int colour, uint16_t pattern) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if (pattern & (0x8000u >> (step & 15))) plot(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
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
    ++raster.serial;
}

uint16_t current_pattern() {
    return raster.line_style == USERBIT_LINE ? raster.line_pattern : 0xFFFF;
}

// A horizontal span in viewport coordinates, clipped once and then filled in one go.
void span(int x1, int x2, int y, int colour) {
    x1 += raster.view_left, x2 += raster.view_left, y += raster.view_top;
    int left = raster.clip ? raster.view_left : 0, right = raster.clip ? raster.view_right : SCREEN_WIDTH - 1;
    int top = raster.clip ? raster.view_top : 0, bottom = raster.clip ? raster.view_bottom : SCREEN_HEIGHT - 1;
    if (y < top || y > bottom) return;
    x1 = std::max(x1, left), x2 = std::min(x2, right);
    if (x1 <= x2) std::memset(&raster.pixels[y][x1], colour & 15, x2 - x1 + 1);
}

// [SECTION] Circles

// The points of the midpoint circle of the given radius, as offsets in all eight octants.
// Octant k holds the angles from OCTANT_FROM[k] to OCTANT_FROM[k] + 45 degrees
// (counter-clockwise from 3 o'clock, rows growing downward).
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

int round_px(double v) {
    return static_cast<int>(std::floor(v + 0.5));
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

int get_max_x() { return SCREEN_WIDTH - 1; }
int get_max_y() { return SCREEN_HEIGHT - 1; }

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
        std::memset(&raster.pixels[y][raster.view_left], 0, raster.view_right - raster.view_left + 1);
    raster.x = raster.y = 0;
    ++raster.serial;
}

void set_colour(int colour) { raster.colour = colour & 15; }
int get_colour() { return raster.colour; }

void set_background_colour(int colour) {
    raster.background = colour & 15;
    ++raster.serial;
}
int get_background_colour() { return raster.background; }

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

int get_x() { return raster.x; }
int get_y() { return raster.y; }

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
    int lo = std::max(top, -raster.view_top - 1), hi = std::min(bottom, SCREEN_HEIGHT - raster.view_top);
    for (int y = lo; y <= hi; ++y) span(left, right, y, colour);
    ++raster.serial;
}

// The interior by scan lines (a row meets an edge when it lies in [top, bottom) of the
// edge), then every edge in the fill colour so that the boundary pixels belong to the
// interior too, then the outline in the drawing colour and line style.
void fill_polygon(int count, const int* points) {
    if (count < 2) return;
    int fill = raster.fill_pattern == SOLID_FILL ? raster.fill_colour : 0;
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
            span(static_cast<int>(std::ceil(crossings[k])), static_cast<int>(std::floor(crossings[k + 1])),
                 y, fill);
    }
    uint16_t pattern = current_pattern();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            int j = (i + 1) % count;
            if (pass == 0)
                draw_line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], fill, 0xFFFF);
            else
                draw_line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], raster.colour,
                          pattern);
        }
    }
}

// NOTE: circles and arcs are always solid; the line pattern does not apply to them.
void circle(int x, int y, int radius) {
    if (radius < 0) return;
    circle_points(radius, [&](int, int dx, int dy) { plot(x + dx, y + dy, raster.colour); });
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
} // namespace

// The arc keeps those points of the circle whose angle, counter-clockwise from 3 o'clock
// with rows growing downward, lies from start_deg to end_deg (end taken past start).  Only
// octants the arc's ends cut through need the angle of each point.
void arc(int x, int y, int start_deg, int end_deg, int radius) {
    if (radius < 0) return;
    long start = ((start_deg % 360) + 360) % 360;
    long end = end_deg - (static_cast<long>(start_deg) - start);
    while (end < start) end += 360;
    if (end - start >= 360) {
        circle(x, y, radius);
        return;
    }
    Cover cover[8];
    for (int k = 0; k < 8; ++k) cover[k] = octant_cover(OCTANT_FROM[k], start, end);
    circle_points(radius, [&](int k, int dx, int dy) {
        if (cover[k] == Cover::NONE) return;
        if (cover[k] == Cover::PART) {
            double a = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
            if (a < 0) a += 360.0;
            if (!((a >= start && a <= end) || (a + 360.0 >= start && a + 360.0 <= end))) return;
        }
        plot(x + dx, y + dy, raster.colour);
    });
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
void out_text_xy(int x, int y, const char* text) {
    const StrokeFace& face = current_face();
    TextScale scale = current_scale();
    bool vertical = raster.direction == VERT_DIR;
    double length = vertical ? advance_units(text) * scale.x : 0;
    double pen = 0; // along the text, pixels
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const StrokeGlyph& g = glyph_of(face, *c);
        int last_x = 0, last_y = 0;
        for_each_stroke_point(face, g, [&](int px, int py, bool down) {
            double along = pen + (px - g.left) * scale.x, across = (py - CELL_TOP) * scale.y;
            int sx = vertical ? x + round_px(across) : x + round_px(along);
            int sy = vertical ? y + round_px(length - along) : y + round_px(across);
            if (down) draw_line(last_x, last_y, sx, sy, raster.colour, 0xFFFF);
            last_x = sx, last_y = sy;
        });
        pen += (g.right - g.left) * scale.x;
    }
    ++raster.serial;
}

// [SECTION] Presentation

namespace {
constexpr uint32_t PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Colour 0 shows the background colour; the others their own.
void current_palette(uint32_t (&shown)[16]) {
    for (int c = 0; c < 16; ++c) shown[c] = PALETTE[c];
    shown[0] = PALETTE[raster.background];
}
} // namespace

uint32_t palette_rgb(int colour) { return PALETTE[colour & 15]; }

void convert_screen_xrgb(uint32_t* out) {
    uint32_t shown[16];
    current_palette(shown);
    const uint8_t* p = &raster.pixels[0][0];
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) out[i] = shown[p[i]];
}

void convert_screen_indexed(uint8_t* out, uint32_t (&shown)[16]) {
    current_palette(shown);
    std::memcpy(out, &raster.pixels[0][0], SCREEN_WIDTH * SCREEN_HEIGHT);
}

void convert_screen_rgb(uint8_t* out) {
    uint32_t shown[16];
    current_palette(shown);
    const uint8_t* p = &raster.pixels[0][0];
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
        uint32_t c = shown[p[i]];
        out[3 * i] = static_cast<uint8_t>(c >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(c);
    }
}

// [SECTION] Start-up and displays

namespace {
std::unique_ptr<Display> display;
std::string open_message; // why the display could not be opened
} // namespace

Display& current_display() {
    if (!display) display = make_headless_display("");
    return *display;
}

void choose_window_display() { display = make_window_display(); }
void choose_headless_display(const std::string& shots_dir) { display = make_headless_display(shots_dir); }

int init_graphics(int driver, int mode) {
    if (driver != VGA || mode != VGAHI) {
        raster.result = GRAPHICS_INVALID_MODE;
        return raster.result;
    }
    if (!current_display().open(open_message)) {
        raster.result = GRAPHICS_NOT_DETECTED;
        return raster.result;
    }
    reset_raster();
    raster.active = true;
    raster.result = GRAPHICS_OK;
    console_screen_home();
    return raster.result;
}

int graphics_result() { return raster.result; }

std::string graphics_error_message(int result) {
    switch (result) {
    case GRAPHICS_OK: return "No error";
    case GRAPHICS_NOT_DETECTED:
        return "Graphics hardware not detected" + (open_message.empty() ? "" : ": " + open_message);
    case GRAPHICS_INVALID_MODE: return "Invalid graphics mode for selected driver";
    default: return "Graphics error (" + std::to_string(result) + ")";
    }
}

void close_graphics() {
    raster.active = false;
    current_display().show();
}

bool graphics_active() { return raster.active; }

void present_screen() { current_display().show(); }
