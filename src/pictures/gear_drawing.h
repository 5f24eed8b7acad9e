// pictures/gear_drawing.h: the scale drawing of the gear at one crank position, in the engine's
// own coordinates, as lines, circles, arcs and paths on four layers; its sheets and its files.
#pragma once

#include <string>
#include <vector>

#include "core/run_tables.h"
#include "pictures/picture_file.h"

// [SECTION] The drawing, in engine units

enum DrawingLayer { LAYER_FRAME, LAYER_RODS, LAYER_PINS, LAYER_PATHS, LAYER_DIMENSIONS };
constexpr int DRAWING_LAYER_COUNT = 5;
// frame, rods, pins, paths, dimensions (the members' names and lengths)
extern const char* const DRAWING_LAYER_NAMES[DRAWING_LAYER_COUNT];

// Sizes on the paper, whatever the scale: the lettering (9 pt and a little over) and the
// radius of a pin's circle, small enough that a die slip of a millimetre shows beside it.
constexpr double DRAWING_TEXT_MM = 3.2;
constexpr double DRAWING_PIN_MM = 0.6;

struct DrawingLine {
    GearPoint a, b;
    DrawingLayer layer;
    bool centre_line; // drawn dash-dot: the line of stroke and the valve spindle's line
};
struct DrawingCircle {
    GearPoint centre;
    double radius;
    DrawingLayer layer;
};
// Counter-clockwise from start to end, degrees from +x (as DXF has it).
struct DrawingArc {
    GearPoint centre;
    double radius, start_deg, end_deg;
    DrawingLayer layer;
};
// The path of one point over a revolution, as straight pieces between the positions.
struct DrawingPath {
    std::string name;
    uint32_t rgb;
    std::vector<double> dash; // paper millimetres on, off, ...; empty for a full line
    std::vector<std::vector<GearPoint>> runs; // closed round the revolution where unbroken
};
// The name of a fixed point, set beside it where it keeps clearest of the members.
struct DrawingLabel {
    GearPoint at;     // the point named
    double clearance; // engine units from the point to the label's nearest corner
    std::string text;
};

// The length of a member between two pin centres, drawn parallel to it at offset engine units
// to the left of a to b, with its value as text.
struct DrawingDimension {
    GearPoint a, b;
    double offset;
    double value; // engine units, the distance from a to b
    std::string text;
};
// A member's name, set along it from a towards b at its middle, on its right of a to b.
struct DrawingName {
    GearPoint a, b;
    std::string text;
};

struct GearDrawing {
    std::vector<DrawingLine> lines;
    std::vector<DrawingCircle> circles;
    std::vector<DrawingArc> arcs;
    std::vector<DrawingPath> paths; // on the paths layer
    std::vector<DrawingLabel> labels;
    std::vector<DrawingDimension> dimensions; // on the dimensions layer
    std::vector<DrawingName> names;           // the same
    double pin_radius;
    double mm_per_unit;  // the scale it was set out for: pins and lettering keep their paper size
    GearPoint low, high; // the extent of everything drawn
};

// Every member at crank position (0 to 179), named and dimensioned, pins as circles of their
// paper size at mm_per_unit, lengths written with decimals places; with_paths adds the paths of
// the die block, the radius-rod joint and the lever foot. A member with a point that is not a
// number is left out.
GearDrawing gear_drawing(const RunTables& run, int position, bool with_paths, double mm_per_unit,
                         int decimals);

// [SECTION] Sheets

// The standard pages a drawing may take, smallest first (landscape sizes, millimetres).
struct PaperSize {
    const char* name;
    double width_mm, height_mm;
};
constexpr int PAPER_COUNT = 5;
extern const PaperSize PAPER_SIZES[PAPER_COUNT]; // A4, A3, A2, A1, A0

// Where the drawing goes: one sheet of a standard size, or (a PDF too large for A0) tiles of
// A4 that join into one, or (a picture too large for A0) a sheet of its own size.
struct DrawingSheet {
    std::string paper;               // "A3 landscape", "A4 portrait", "" for its own size
    double width_mm, height_mm;      // the whole sheet
    double mm_per_unit;              // paper per engine unit: the scale times the unit
    double origin_x_mm, origin_y_mm; // the axle centre, from the sheet's top-left corner
    int tile_columns = 1, tile_rows = 1;
    double text_scale = 1; // the lettering enlarged, where a PNG shows the sheet less sharp
};

// The sheet for a drawing at mm_per_unit; tiles only when tiles_allowed.
DrawingSheet plan_sheet(const GearDrawing& drawing, double mm_per_unit, bool tiles_allowed);

// The most a drawing is made on: A4 tiles of a PDF, and a side of a sheet of its own size.
constexpr double MAX_DRAWING_TILES = 1000;
constexpr double MAX_SHEET_SIDE_MM = 10000;
// False with the reason, naming the scale, when the drawing at mm_per_unit would need more:
// a scale that large (or a length that long) makes thousands of pages or an empty picture.
bool sheet_within_bounds(const GearDrawing& drawing, double mm_per_unit, bool tiles_allowed,
                         const std::string& scale, std::string& error);

// The largest coordinate written into a DXF, in engine units: dxflib writes every number
// into a fixed buffer, and no engine comes near it.
constexpr double MAX_DXF_COORDINATE = 1e9;

// What the title block says.
struct TitleBlock {
    std::string engine;
    std::string lifting_arm; // "20 deg from mid gear"
    std::string mid_gear;    // "12.3 deg below the horizontal"
    std::string position;    // "30 of 180 (crank angle 60 deg)"
    std::string scale;       // "1:1"
    std::string units;       // "in", "mm", or "engine units, drawn as mm"
};

// The drawing as the bytes of a PDF (tiles as its pages), SVG or PNG file; false with a
// message.
bool drawing_picture_bytes(PictureKind kind, const GearDrawing& drawing, const DrawingSheet& sheet,
                           const TitleBlock& title, std::vector<unsigned char>& bytes,
                           std::string& error);

// What a drawing's file is to hold: its kind (PDF, SVG, PNG or DXF), the crank position, the
// paths or not, the paper per engine unit, the DXF's unit code, the title block and the decimal
// places of the lengths.
struct DrawingRequest {
    PictureKind kind;
    int position;
    bool paths;
    double mm_per_unit;
    int dxf_units;
    TitleBlock title;
    int decimals = 2;
    bool fit_page = false; // a PNG at 1:1: reduced to fit A3 when larger (png_reduction)
};

// A PNG is a picture for a screen: one asked at 1:1 of a drawing larger than A3 is drawn at the
// first usual reduction (1:2, 1:2.5, 1:4, 1:5, 1:8, 1:10, ...) at which it fits A3, named in
// the title block. The divisor, 1 when it fits as it is.
double png_reduction(const RunTables& run, const DrawingRequest& request);
// The PNG's pixels per millimetre of the sheet, and the height of its lettering in pixels
// (the lettering grows where a sheet larger than A1 is drawn less sharp).
double png_pixels_per_mm(const DrawingSheet& sheet);
double png_text_pixels(const DrawingSheet& sheet);
// The sheet of a PNG: no tiles, and the lettering grown where the sheet is drawn less sharp.
DrawingSheet png_sheet(const GearDrawing& drawing, double mm_per_unit);

// The drawing of run that request asks for as the bytes of its file: a DXF in engine units, or
// a sheet (PDF tiles when too large for A0); false with a message.
bool drawing_file_bytes(const RunTables& run, const DrawingRequest& request,
                        std::vector<unsigned char>& bytes, std::string& error);

// The members, paths, names and dimensions in page millimetres, the axle centre at
// (origin_x_mm, origin_y_mm) and mm_per_unit of paper to the engine unit: the drawing alone,
// for a page that has a frame of its own.
void draw_gear_in_mm(cairo_t* cr, const GearDrawing& drawing, double origin_x_mm,
                     double origin_y_mm, double mm_per_unit);

// [SECTION] DXF (gear_dxf.cpp)

// The drawing in engine units as the bytes of a DXF file: lines, circles and arcs on the four
// layers; insunits is the DXF unit code (0 none, 1 inches, 4 millimetres). False with a message.
bool drawing_dxf_bytes(const GearDrawing& drawing, int insunits, std::vector<unsigned char>& bytes,
                       std::string& error);
