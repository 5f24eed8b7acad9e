// platform/graphics.h: the drawing operations of the 640x480, 16-colour screen.
// One shared rasteriser holds the screen; a window or headless display shows it.
#pragma once

#include <cstdint>
#include <string>

// [SECTION] Screen, drivers and modes

constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int VGA = 9;   // the one display driver
constexpr int VGAHI = 2; // its 640x480, 16-colour mode

// Results of init_graphics and graphics_result.
constexpr int GRAPHICS_OK = 0;
constexpr int GRAPHICS_NOT_DETECTED = -2; // no display could be opened
constexpr int GRAPHICS_INVALID_MODE = -10;

// Colour numbers of the standard EGA/VGA default palette.
enum Colour {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE,
};

// Chooses the display that shows the screen: a window (SDL) or none (headless, with a
// PNG picture in shots_dir, if not empty, each time the program waits).  Headless is the
// default, so tests and benchmarks draw without a display.
void choose_window_display();
void choose_headless_display(const std::string& shots_dir);

// Fuzz targets only: while the screen is unseen, lines, fills, circles, arcs, stroked text and
// console text change no pixel (every drawing state still moves as it would), for runs of the
// program whose screen nobody looks at.
void set_screen_unseen(bool unseen);

// Opens the display (if not open) and resets every drawing state: colour 15, background 0,
// solid lines, solid fill in 15, small font horizontal at user size, full-screen viewport
// with clipping, cleared screen, current position (0, 0).  Returns GRAPHICS_OK or an error.
int init_graphics(int driver, int mode);
// The result of the last init_graphics.
int graphics_result();
// The message text for a result.
std::string graphics_error_message(int result);
// Back to text: the screen stays as it is but takes no more console text.
void close_graphics();
bool graphics_active();

int get_max_x(); // 639
int get_max_y(); // 479

// [SECTION] Viewport and clearing

// Coordinates of every drawing call are relative to the viewport's top-left corner.
void set_viewport(int left, int top, int right, int bottom, bool clip);
void clear_device();   // the whole screen to colour 0; current position (0, 0)
void clear_viewport(); // the viewport to colour 0; current position (0, 0)

// [SECTION] Colours and styles

void set_colour(int colour);
int get_colour();
// What colour 0 shows: every pixel of colour 0 changes at once.
void set_background_colour(int colour);
int get_background_colour();

constexpr int SOLID_LINE = 0;
constexpr int USERBIT_LINE = 4;
constexpr int NORM_WIDTH = 1;
// Solid lines, or a 16-bit pattern applied from its top bit down, restarted at the start of
// every line.  Patterns apply to lines, rectangles and polygon outlines, not to circles or arcs.
void set_line_style(int style, uint16_t pattern, int thickness);

constexpr int EMPTY_FILL = 0;
constexpr int SOLID_FILL = 1;
void set_fill_style(int pattern, int colour);

// [SECTION] Drawing

void move_to(int x, int y);
void line_to(int x, int y); // current colour and line style; the end becomes the position
int get_x();
int get_y();
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom); // outline, current line style
void bar(int left, int top, int right, int bottom);       // filled, no outline, both corners inside
// points holds count x, y pairs: interior in the fill style, outline in colour and line style.
void fill_polygon(int count, const int* points);
void circle(int x, int y, int radius);
// Counter-clockwise from 3 o'clock, start to end in whole degrees.
void arc(int x, int y, int start_deg, int end_deg, int radius);
void put_pixel(int x, int y, int colour);
int get_pixel(int x, int y); // colour number, 0 off the screen

// [SECTION] Text

constexpr int SMALL_FONT = 2;
constexpr int SANS_SERIF_FONT = 3;
constexpr int HORIZ_DIR = 0;
constexpr int VERT_DIR = 1; // reads upward
constexpr int USER_CHAR_SIZE = 0;

// size 0 takes the user factors of set_user_char_size; size n from 1 to 10 is n/4 of the
// font's standard size.
void set_text_style(int font, int direction, int size);
void set_user_char_size(int mult_x, int div_x, int mult_y, int div_y);
// Text with its top-left corner at (x, y); vertical text reads upward from the bottom of
// the box whose top-left corner is (x, y).
void out_text_xy(int x, int y, const char* text);
int text_width(const char* text);  // along the direction of writing, in pixels
int text_height(const char* text); // one line, across it

// [SECTION] Presentation

// Shows the screen now (the window; nothing headless).  Waiting for a key or a pause shows it too.
void present_screen();
// The screen as colour numbers, 640x480 row by row, and the colour each number shows as
// 0xRRGGBB (number 0 shows the background colour).
void convert_screen_indexed(uint8_t* out, uint32_t (&shown)[16]);
// The screen in palette colours, 640x480: 0xRRGGBB words, or R, G, B bytes.
void convert_screen_xrgb(uint32_t* out);
void convert_screen_rgb(uint8_t* out);
// The palette colour of a colour number as 0xRRGGBB.
uint32_t palette_rgb(int colour);
// The colours shown now for colour numbers 0 to 15 as 0xRRGGBB: colour 0 shows the background
// colour.
void shown_palette(uint32_t (&shown)[16]);
