// pictures/gear_drawing.h: the scale drawing of the gear at one crank position, in the engine's
// own coordinates, as lines, circles, arcs and paths on four layers; its sheets and its files.
#pragma once

#include <string>
#include <vector>

#include "core/run_tables.h"
#include "pictures/picture_file.h"

// [SECTION] The drawing, in engine units

enum DrawingLayer { LAYER_FRAME, LAYER_RODS, LAYER_PINS, LAYER_PATHS };
constexpr int DRAWING_LAYER_COUNT = 4;
extern const char* const DRAWING_LAYER_NAMES[DRAWING_LAYER_COUNT]; // frame, rods, pins, paths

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
    std::vector<std::vector<GearPoint>> runs; // closed round the revolution where unbroken
};
// The name of a fixed point, set beside it where it keeps clearest of the members.
struct DrawingLabel {
    GearPoint at;     // the point named
    double clearance; // engine units from the point to the label's nearest corner
    std::string text;
};

struct GearDrawing {
    std::vector<DrawingLine> lines;
    std::vector<DrawingCircle> circles;
    std::vector<DrawingArc> arcs;
    std::vector<DrawingPath> paths; // on the paths layer
    std::vector<DrawingLabel> labels;
    double pin_radius;
    GearPoint low, high; // the extent of everything drawn
};

// Every member at crank position (0 to 179), pins as circles; with_paths adds the paths of the
// die block, the radius-rod joint and the lever foot. A member with a point that is not a
// number is left out.
GearDrawing gear_drawing(const RunTables& run, int position, bool with_paths);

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
// paths or not, the paper per engine unit, the DXF's unit code and the title block.
struct DrawingRequest {
    PictureKind kind;
    int position;
    bool paths;
    double mm_per_unit;
    int dxf_units;
    TitleBlock title;
};

// The drawing of run that request asks for as the bytes of its file: a DXF in engine units, or
// a sheet (PDF tiles when too large for A0); false with a message.
bool drawing_file_bytes(const RunTables& run, const DrawingRequest& request,
                        std::vector<unsigned char>& bytes, std::string& error);

// The paths, members and fixed points' names in page millimetres, the axle centre at
// (origin_x_mm, origin_y_mm) and mm_per_unit of paper to the engine unit: the drawing alone,
// for a page that has a frame of its own.
void draw_gear_in_mm(cairo_t* cr, const GearDrawing& drawing, double origin_x_mm,
                     double origin_y_mm, double mm_per_unit);

// [SECTION] DXF (gear_dxf.cpp)

// The drawing in engine units as the bytes of a DXF file: lines, circles and arcs on the four
// layers; insunits is the DXF unit code (0 none, 1 inches, 4 millimetres). False with a message.
bool drawing_dxf_bytes(const GearDrawing& drawing, int insunits, std::vector<unsigned char>& bytes,
                       std::string& error);
