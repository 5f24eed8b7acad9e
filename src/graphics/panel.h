// graphics/panel.h: panels placed in screen fractions, and drawing at their world points.
// Needs screen_max_x and screen_max_y from start_graphics and the platform's drawing operations.
#pragma once

#include <cstdint>

// A rectangle in fractions of the screen (y upward from the bottom); its world coordinates
// run from (0, 0) at the lower-left to (1, 1) at the upper-right corner.  Set by fill_panel.
struct Panel {
    double x;              // left edge, fraction of the screen width
    double y;              // bottom edge, fraction of the screen height from the bottom
    double width;          // fraction of the screen width; also the world x scale
    double height;         // fraction of the screen height; also the world y scale
    int16_t border_colour; // outline, and the colour of text after painting
    int16_t fill_colour;   // interior; field entry erases with it
};

constexpr double FRAME_INSET = 0.01;  // of the screen extent, on every side
constexpr int TEXT_BUFFER_SIZE = 140; // formatted text: at most 139 characters and the zero

// A pixel point; defined is false when a coordinate was not a number (nothing is drawn then).
struct PixelPoint {
    int16_t column;
    int16_t row;
    bool defined;
};

// NOTE: every conversion of a product to a pixel truncates toward zero (-3.195 -> -3, never
// floor) and saturates to the 16-bit range; false (pixel 0) for not-a-number.
bool to_pixel(double product, int16_t& pixel);

// The pixel point of a world point: column = trunc(max_x (width wx + x)),
// row = trunc(max_y ((1 - y) - height wy)).
PixelPoint panel_to_pixels(const Panel& panel, double wx, double wy);
// The pixel point of a screen fraction: column = trunc(max_x fx), row = trunc(max_y (1 - fy)).
PixelPoint screen_to_pixels(double fx, double fy);

// Stores the six fields, then paints the panel: solid fill_colour inside, border_colour outline
// in the current line style.  Leaves the drawing colour at border_colour, the fill at fill_colour.
void fill_panel(Panel& panel, double x, double y, double width, double height,
                int16_t border_colour, int16_t fill_colour);
// A rectangle outline in colour, FRAME_INSET inside the panel's edges; leaves colour as drawing
// colour.
void frame_panel(const Panel& panel, int16_t colour);
void panel_move_to(const Panel& panel, double wx, double wy);
void panel_line_to(const Panel& panel, double wx, double wy);
// Solid colour, no outline, between (wx, wy) and (wx + dx, wy + dy); the drawing colour is kept.
void panel_bar(const Panel& panel, double wx, double wy, double dx, double dy, int16_t colour);
// Radius trunc(max_x width r) pixels: in units of the panel's width.
void panel_circle(const Panel& panel, double wx, double wy, double r);
// Counter-clockwise from 3 o'clock, start to end truncated to whole degrees; radius as a circle's.
void panel_arc(const Panel& panel, double wx, double wy, double start, double end, double r);
// printf-formatted text, its top-left corner at the world point, in the current colour and
// text style.  Longer text than 139 characters is cut.  Returns the characters drawn.
int panel_printf(const Panel& panel, double wx, double wy, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The same at a point in screen fractions.
int screen_printf(double fx, double fy, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
