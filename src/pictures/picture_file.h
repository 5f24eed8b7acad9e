// pictures/picture_file.h: one Cairo drawing as the bytes of a PNG, SVG or PDF file, and the
// text helpers every print picture shares. Needs Cairo with its PNG, SVG and PDF surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// NOTE: Cairo's own names for its two handles, so that the commands, which build the records
// of pictures/ but never draw them, compile without Cairo.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// [SECTION] Kinds of file

enum class PictureKind { NONE, PNG, SVG, PDF, DXF, GIF };

// [SECTION] A drawing on its way to a file

// How the units of the drawing reach the file: PNG pixels per unit, and the unit written into
// the SVG's width and height (user units for a plot, points for a drawing at true size).
struct PictureUnits {
    double png_pixels_per_unit = 1;
    bool svg_in_points = false;
};

// The surface of one picture (PDF: of its pages) and the bytes its vector surface has written.
struct PictureDocument {
    PictureKind kind = PictureKind::NONE;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::vector<unsigned char> bytes;
    std::string title;       // valid UTF-8: the PDF's title and the SVG's <title>
    std::string description; // the PDF's subject and the SVG's <desc>, if any
    PictureDocument() = default;
    PictureDocument(const PictureDocument&) = delete;
    PictureDocument& operator=(const PictureDocument&) = delete;
    ~PictureDocument(); // frees the context and the surface
};

// Starts a white page of width x height units of kind PNG, SVG or PDF; false with a message
// when Cairo cannot make the surface (a PNG too large, for one).
bool begin_picture(PictureDocument& doc, PictureKind kind, double width, double height,
                   const PictureUnits& units, const std::string& title, std::string& error);
// What the picture shows, in words: what its axes are and in what units.
void describe_picture(PictureDocument& doc, const std::string& description);
// PDF only: ends the page and starts another of the given size.
void next_pdf_page(PictureDocument& doc, double width, double height);
// Finishes the drawing and hands over the bytes of its file (the commands write them); false
// with a message. The document cannot be drawn on afterwards.
bool finish_picture_bytes(PictureDocument& doc, std::vector<unsigned char>& bytes,
                          std::string& error);

// [SECTION] Colours, lines and text

// A colour as 0xRRGGBB.
void set_rgb(cairo_t* cr, uint32_t rgb);

struct LineStyle {
    uint32_t rgb = 0x000000;
    double width = 1;
    std::vector<double> dash; // on, off, ... in drawing units; empty for solid
};
void set_cairo_line(cairo_t* cr, const LineStyle& style);

// A stored name or label as valid UTF-8 for Cairo: well-formed UTF-8 stays, other bytes read
// as Latin-1, control characters become '?'.
std::string picture_text(const std::string& text);
// The same escaped for XML text.
std::string xml_text(const std::string& text);

enum TextWeight { TEXT_NORMAL, TEXT_BOLD };

// Text of size (em, drawing units) with its reference point at (x, y): align_x 0 at its left,
// 0.5 at its centre, 1 at its right; the reference height is the middle of a capital letter.
// angle_deg turns it counter-clockwise about the reference point (90 reads upward).
void draw_text(cairo_t* cr, double x, double y, const std::string& text, double size,
               double align_x, TextWeight weight = TEXT_NORMAL, double angle_deg = 0);
// The advance width of the text at that size, in drawing units.
double picture_text_width(cairo_t* cr, const std::string& text, double size,
                          TextWeight weight = TEXT_NORMAL);
