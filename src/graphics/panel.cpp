// graphics/panel.cpp: the one mapping from world points and screen fractions to pixels, and
// the thin drawing operations over it: one conversion, then one platform call.
#include "graphics/panel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "graphics/start_graphics.h"
#include "platform/graphics.h"

bool to_pixel(double product, int16_t& pixel) {
    pixel = 0;
    if (std::isnan(product)) return false;
    // NOTE: the comparisons happen in double, so the conversion below is always in range.
    if (product >= 32767.0) {
        pixel = 32767;
    } else if (product <= -32768.0) {
        pixel = -32768;
    } else {
        pixel = static_cast<int16_t>(std::trunc(product));
    }
    return true;
}

namespace {

PixelPoint pixel_point(double column_product, double row_product) {
    PixelPoint p{};
    bool c = to_pixel(column_product, p.column);
    bool r = to_pixel(row_product, p.row);
    p.defined = c && r;
    return p;
}

// The pixel radius: the horizontal extent and the panel's horizontal scale only, so a
// circle stays round whatever the panel's proportions.
bool radius_pixels(const Panel& panel, double r, int16_t& radius) {
    return to_pixel(screen_max_x * panel.width * r, radius);
}

// Whole degrees for an arc angle, truncated toward zero.
bool whole_degrees(double angle, int16_t& degrees) {
    return to_pixel(angle, degrees);
}

// Formats into the bounded buffer and draws it at p; returns the characters kept.
int print_at(PixelPoint p, const char* format, va_list values) {
    char text[TEXT_BUFFER_SIZE];
    int wanted = std::vsnprintf(text, sizeof text, format, values);
    if (wanted < 0) {
        text[0] = '\0';
        wanted = 0;
    }
    if (p.defined) out_text_xy(p.column, p.row, text);
    return wanted < TEXT_BUFFER_SIZE ? wanted : TEXT_BUFFER_SIZE - 1;
}

} // namespace

PixelPoint panel_to_pixels(const Panel& panel, double wx, double wy) {
    return pixel_point(screen_max_x * (panel.width * wx + panel.x),
                       screen_max_y * ((1 - panel.y) - panel.height * wy));
}

PixelPoint screen_to_pixels(double fx, double fy) {
    return pixel_point(screen_max_x * fx, screen_max_y * (1 - fy));
}

void fill_panel(Panel& panel, double x, double y, double width, double height,
                int16_t border_colour, int16_t fill_colour) {
    panel = Panel{x, y, width, height, border_colour, fill_colour};
    int16_t left, right, top, bottom;
    // every corner is converted, even after one that is not a number
    bool defined = to_pixel(screen_max_x * x, left);
    defined &= to_pixel(screen_max_x * (x + width), right);
    defined &= to_pixel(screen_max_y * ((1 - y) - height), top);
    defined &= to_pixel(screen_max_y * (1 - y), bottom);
    set_colour(border_colour);
    set_fill_style(SOLID_FILL, fill_colour);
    if (!defined) return;
    const int corners[8] = {left, top, right, top, right, bottom, left, bottom};
    fill_polygon(4, corners);
}

void frame_panel(const Panel& panel, int16_t colour) {
    int16_t left, top, right, bottom;
    bool defined = to_pixel(screen_max_x * (panel.x + FRAME_INSET), left);
    defined &= to_pixel(screen_max_y * ((1 - panel.y) - FRAME_INSET), top);
    defined &= to_pixel(screen_max_x * ((panel.width + panel.x) - FRAME_INSET), right);
    defined &= to_pixel(screen_max_y * (((1 - panel.y) - panel.height) + FRAME_INSET), bottom);
    set_colour(colour);
    if (defined) rectangle(left, top, right, bottom);
}

void panel_move_to(const Panel& panel, double wx, double wy) {
    PixelPoint p = panel_to_pixels(panel, wx, wy);
    if (p.defined) move_to(p.column, p.row);
}

void panel_line_to(const Panel& panel, double wx, double wy) {
    PixelPoint p = panel_to_pixels(panel, wx, wy);
    if (p.defined) line_to(p.column, p.row);
}

void panel_bar(const Panel& panel, double wx, double wy, double dx, double dy, int16_t colour) {
    set_fill_style(SOLID_FILL, colour);
    PixelPoint a = panel_to_pixels(panel, wx, wy);
    PixelPoint b = panel_to_pixels(panel, wx + dx, wy + dy);
    if (a.defined && b.defined) bar(a.column, a.row, b.column, b.row);
}

void panel_circle(const Panel& panel, double wx, double wy, double r) {
    PixelPoint p = panel_to_pixels(panel, wx, wy);
    int16_t radius;
    if (radius_pixels(panel, r, radius) && p.defined) circle(p.column, p.row, radius);
}

void panel_arc(const Panel& panel, double wx, double wy, double start, double end, double r) {
    PixelPoint p = panel_to_pixels(panel, wx, wy);
    int16_t radius, from, to;
    bool defined = radius_pixels(panel, r, radius);
    defined &= whole_degrees(start, from);
    defined &= whole_degrees(end, to);
    if (defined && p.defined) arc(p.column, p.row, from, to, radius);
}

int panel_printf(const Panel& panel, double wx, double wy, const char* format, ...) {
    va_list values;
    va_start(values, format);
    int n = print_at(panel_to_pixels(panel, wx, wy), format, values);
    va_end(values);
    return n;
}

int screen_printf(double fx, double fy, const char* format, ...) {
    va_list values;
    va_start(values, format);
    int n = print_at(screen_to_pixels(fx, fy), format, values);
    va_end(values);
    return n;
}
