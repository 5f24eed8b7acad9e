// pictures/drawing_sheet.cpp: puts the scale drawing on the smallest standard sheet that holds
// it, or on A4 tiles, with its frame and title block, and draws it with Cairo in millimetres.
// Needs the drawing of gear_drawing.cpp and the surfaces of picture_file.cpp.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/angles.h"
#include "pictures/gear_drawing.h"

const PaperSize PAPER_SIZES[PAPER_COUNT] = {
    {"A4", 297, 210}, {"A3", 420, 297}, {"A2", 594, 420}, {"A1", 841, 594}, {"A0", 1189, 841},
};

namespace {
// [SECTION] Sizes on the paper, millimetres

constexpr double MM_TO_PT = 72 / 25.4;
constexpr double MARGIN = 10;   // from the paper's edge to the frame
constexpr double PAD = 8;       // from the frame to the drawing
constexpr double TITLE_W = 120; // the title block, at the frame's bottom right
constexpr double TITLE_ROW = 6;
constexpr int TITLE_ROWS = 7;
constexpr double TITLE_H = TITLE_ROW * TITLE_ROWS;
constexpr double TILE_W = 297 - 2 * MARGIN; // what one A4 tile carries of the whole sheet
constexpr double TILE_H = 210 - 2 * MARGIN;
constexpr double PNG_DPI = 100;         // a PNG shows the sheet at most this sharp
constexpr double PNG_MAX_PIXELS = 3508; // and at most this many pixels a side
constexpr int PNG_PAGE = 1;             // A3: the most a PNG at 1:1 takes before it is reduced

struct Pen {
    double width;
    uint32_t rgb;
};
constexpr Pen FRAME_PEN = {0.25, 0x606060};
constexpr Pen CENTRE_PEN = {0.18, 0x808080};
constexpr Pen ROD_PEN = {0.5, 0x000000};
constexpr Pen PIN_PEN = {0.3, 0x000000};
constexpr Pen DIMENSION_PEN = {0.18, 0x1a1a80};
constexpr uint32_t NAME_RGB = 0x000000;
constexpr double PATH_WIDTH = 0.35;
constexpr double ARROW_MM = 2;
const std::vector<double> CENTRE_DASH = {6, 1.5, 1, 1.5};

Pen pen_of(DrawingLayer layer) {
    return layer == LAYER_RODS ? ROD_PEN : layer == LAYER_PINS ? PIN_PEN : FRAME_PEN;
}

void set_pen(cairo_t* cr, Pen pen, const std::vector<double>& dash = {}) {
    set_cairo_line(cr, {pen.rgb, pen.width, dash});
}

// [SECTION] The drawing on the sheet

// Page millimetres of a point in engine units (y upward in the engine, downward on the page).
struct SheetMap {
    const DrawingSheet& sheet;
    double x(GearPoint p) const { return sheet.origin_x_mm + p.x * sheet.mm_per_unit; }
    double y(GearPoint p) const { return sheet.origin_y_mm - p.y * sheet.mm_per_unit; }
};

// Distance from a point to a segment, all in page millimetres.
double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A fixed point's name in the diagonal corner where its box keeps farthest from the members.
void draw_label(cairo_t* cr, const GearDrawing& d, const SheetMap& map, const DrawingLabel& label) {
    const double size = DRAWING_TEXT_MM * map.sheet.text_scale, height = 0.75 * size;
    const double width = picture_text_width(cr, label.text, size);
    const double gap = label.clearance * map.sheet.mm_per_unit + 0.8;
    double best_x = 0, best_y = 0, best = -1;
    for (double sx : {1.0, -1.0})
        for (double sy : {-1.0, 1.0}) { // the upper right first
            double left = map.x(label.at) + (sx > 0 ? gap : -gap - width);
            double middle = map.y(label.at) + sy * (gap + height / 2);
            double clearest = INFINITY;
            for (const DrawingLine& l : d.lines)
                for (double fx : {0.0, 0.5, 1.0})
                    for (double fy : {-0.5, 0.0, 0.5})
                        clearest = std::min(clearest, distance_to_segment(left + fx * width,
                                                                          middle + fy * height,
                                                                          map.x(l.a), map.y(l.a),
                                                                          map.x(l.b), map.y(l.b)));
            if (clearest > best + 0.5) { // a clear gain, or the first corner stays
                best = clearest;
                best_x = left;
                best_y = middle;
            }
        }
    set_rgb(cr, 0x000000);
    draw_text(cr, best_x, best_y, label.text, size, 0);
}

void draw_members(cairo_t* cr, const GearDrawing& d, const SheetMap& map) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const DrawingLine& l : d.lines) {
        set_pen(cr, l.centre_line ? CENTRE_PEN : pen_of(l.layer),
                l.centre_line ? CENTRE_DASH : std::vector<double>{});
        cairo_move_to(cr, map.x(l.a), map.y(l.a));
        cairo_line_to(cr, map.x(l.b), map.y(l.b));
        cairo_stroke(cr);
    }
    for (const DrawingArc& a : d.arcs) {
        set_pen(cr, pen_of(a.layer));
        // counter-clockwise in the engine is clockwise on the page, whose y runs downward
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, map.x(a.centre), map.y(a.centre), a.radius * map.sheet.mm_per_unit,
                           -radians_by_pi(a.start_deg), -radians_by_pi(a.end_deg));
        cairo_stroke(cr);
    }
    for (const DrawingCircle& c : d.circles) {
        set_pen(cr, pen_of(c.layer));
        cairo_new_sub_path(cr);
        cairo_arc(cr, map.x(c.centre), map.y(c.centre), c.radius * map.sheet.mm_per_unit, 0,
                  2 * M_PI);
        if (c.layer == LAYER_PINS) { // a pin is white inside, over the rods that meet at it
            set_rgb(cr, 0xffffff);
            cairo_fill_preserve(cr);
            set_rgb(cr, PIN_PEN.rgb);
        }
        cairo_stroke(cr);
    }
    for (const DrawingLabel& label : d.labels)
        draw_label(cr, d, map, label);
}

void draw_paths(cairo_t* cr, const GearDrawing& d, const SheetMap& map) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const DrawingPath& path : d.paths) {
        set_pen(cr, {PATH_WIDTH, path.rgb}, path.dash);
        for (const auto& run : path.runs) {
            if (run.size() < 2) continue;
            cairo_move_to(cr, map.x(run[0]), map.y(run[0]));
            for (size_t k = 1; k < run.size(); ++k)
                cairo_line_to(cr, map.x(run[k]), map.y(run[k]));
            cairo_stroke(cr);
        }
    }
    cairo_set_dash(cr, nullptr, 0, 0);
}

// [SECTION] Names and dimensions

// A direction on the paper as an angle for text that reads from the left (or upward).
double reading_angle_deg(double dx_mm, double dy_mm) {
    double deg = degrees_by_pi(std::atan2(-dy_mm, dx_mm)); // the page's y runs downward
    if (deg > 90.0001) deg -= 180;
    if (deg < -89.9999) deg += 180;
    return deg;
}

// A filled arrowhead with its point at (x, y), pointing along the unit (ux, uy).
void draw_arrowhead(cairo_t* cr, double x, double y, double ux, double uy) {
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - ARROW_MM * ux - ARROW_MM / 3.5 * uy,
                  y - ARROW_MM * uy + ARROW_MM / 3.5 * ux);
    cairo_line_to(cr, x - ARROW_MM * ux + ARROW_MM / 3.5 * uy,
                  y - ARROW_MM * uy - ARROW_MM / 3.5 * ux);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// The dimension line with its arrows, the extension lines from the pins and the value above it.
void draw_dimension(cairo_t* cr, const SheetMap& map, const DrawingDimension& m, double text) {
    const double ax = map.x(m.a), ay = map.y(m.a), bx = map.x(m.b), by = map.y(m.b);
    const double length = std::hypot(bx - ax, by - ay);
    if (!(length > 0)) return;
    const double ux = (bx - ax) / length, uy = (by - ay) / length;
    // the engine's left of a to b is (-uy, ux) on the page, whose y runs downward: (uy, -ux)
    const double off = m.offset * map.sheet.mm_per_unit, side = off > 0 ? 1 : -1;
    const double nx = uy, ny = -ux;
    set_pen(cr, DIMENSION_PEN);
    for (double t : {0.0, 1.0}) { // the extension lines, clear of the pins
        double px = ax + t * (bx - ax), py = ay + t * (by - ay);
        cairo_move_to(cr, px + nx * side * 1.2, py + ny * side * 1.2);
        cairo_line_to(cr, px + nx * (off + side * 1.5), py + ny * (off + side * 1.5));
    }
    const double dax = ax + nx * off, day = ay + ny * off, dbx = bx + nx * off, dby = by + ny * off;
    cairo_move_to(cr, dax, day);
    cairo_line_to(cr, dbx, dby);
    cairo_stroke(cr);
    set_rgb(cr, DIMENSION_PEN.rgb);
    draw_arrowhead(cr, dax, day, -ux, -uy);
    draw_arrowhead(cr, dbx, dby, ux, uy);
    const double lift = 0.8 + 0.36 * text; // the middle of the capitals above the line
    double along = length / 2;             // from a, along the line
    const double width = picture_text_width(cr, m.text, text);
    if (width + 2 * ARROW_MM > length) along = length + ARROW_MM + width / 2; // past b's arrow
    draw_text(cr, dax + ux * along + nx * side * lift, day + uy * along + ny * side * lift, m.text,
              text, 0.5, TEXT_NORMAL, reading_angle_deg(ux, uy));
}

// A member's name along it at its middle, on its right of a to b.
void draw_name(cairo_t* cr, const SheetMap& map, const DrawingName& n, double text) {
    const double ax = map.x(n.a), ay = map.y(n.a), bx = map.x(n.b), by = map.y(n.b);
    const double length = std::hypot(bx - ax, by - ay);
    if (!(length > 0)) return;
    const double ux = (bx - ax) / length, uy = (by - ay) / length;
    const double lift = 1 + 0.36 * text; // to the right: (-uy, ux) on the page
    set_rgb(cr, NAME_RGB);
    draw_text(cr, (ax + bx) / 2 - uy * lift, (ay + by) / 2 + ux * lift, n.text, text, 0.5,
              TEXT_NORMAL, reading_angle_deg(ux, uy));
}

void draw_names_and_dimensions(cairo_t* cr, const GearDrawing& d, const SheetMap& map) {
    const double text = DRAWING_TEXT_MM * map.sheet.text_scale;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (const DrawingDimension& m : d.dimensions)
        draw_dimension(cr, map, m, text);
    for (const DrawingName& n : d.names)
        draw_name(cr, map, n, text);
}

// [SECTION] Frame and title block

void draw_title_block(cairo_t* cr, const DrawingSheet& sheet, const TitleBlock& title) {
    const double left = sheet.width_mm - MARGIN - TITLE_W, top = sheet.height_mm - MARGIN - TITLE_H;
    set_pen(cr, {0.35, 0x000000});
    cairo_rectangle(cr, left, top, TITLE_W, TITLE_H);
    for (int row = 1; row < TITLE_ROWS; ++row) {
        cairo_move_to(cr, left, top + row * TITLE_ROW);
        cairo_line_to(cr, left + TITLE_W, top + row * TITLE_ROW);
    }
    cairo_move_to(cr, left + 30, top + TITLE_ROW);
    cairo_line_to(cr, left + 30, top + TITLE_H);
    cairo_stroke(cr);
    std::string paper = sheet.paper.empty() ? "" : " on " + sheet.paper;
    if (sheet.tile_columns * sheet.tile_rows > 1)
        paper = " on " + std::to_string(sheet.tile_columns * sheet.tile_rows) + " A4 sheets";
    const std::string rows[TITLE_ROWS - 1][2] = {
        {"Engine", title.engine},       {"Lifting arm", title.lifting_arm},
        {"Mid gear", title.mid_gear},   {"Crank position", title.position},
        {"Scale", title.scale + paper}, {"Units", title.units},
    };
    set_rgb(cr, 0x000000);
    draw_text(cr, left + 2, top + TITLE_ROW / 2, "Valve gear, scale drawing", DRAWING_TEXT_MM + 0.4,
              0, TEXT_BOLD);
    for (int row = 0; row < TITLE_ROWS - 1; ++row) {
        double y = top + (row + 1.5) * TITLE_ROW;
        draw_text(cr, left + 2, y, rows[row][0], DRAWING_TEXT_MM, 0);
        draw_text(cr, left + 32, y, rows[row][1], DRAWING_TEXT_MM, 0,
                  row == 0 ? TEXT_BOLD : TEXT_NORMAL);
    }
}

// The names of the paths, one a line above the title block.
void draw_path_legend(cairo_t* cr, const GearDrawing& d, const DrawingSheet& sheet) {
    const double x = sheet.width_mm - MARGIN - TITLE_W;
    double y = sheet.height_mm - MARGIN - TITLE_H - static_cast<double>(5 * d.paths.size());
    for (const DrawingPath& path : d.paths) {
        set_pen(cr, {0.5, path.rgb}, path.dash);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 8, y);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        set_rgb(cr, 0x000000);
        draw_text(cr, x + 10, y, "path of the " + path.name + " over a revolution", DRAWING_TEXT_MM,
                  0);
        y += 5;
    }
}

// The whole sheet in millimetres from its top-left corner.
void draw_sheet(cairo_t* cr, const GearDrawing& d, const DrawingSheet& sheet,
                const TitleBlock& title) {
    SheetMap map{sheet};
    set_pen(cr, {0.5, 0x000000});
    cairo_rectangle(cr, MARGIN, MARGIN, sheet.width_mm - 2 * MARGIN, sheet.height_mm - 2 * MARGIN);
    cairo_stroke(cr);
    draw_members(cr, d, map);
    draw_paths(cr, d, map); // over the pins: a die slip of a pin's size still shows
    draw_names_and_dimensions(cr, d, map);
    // the title block and the legend grow with the lettering, about the frame's corner
    cairo_save(cr);
    cairo_translate(cr, sheet.width_mm - MARGIN, sheet.height_mm - MARGIN);
    cairo_scale(cr, sheet.text_scale, sheet.text_scale);
    cairo_translate(cr, -(sheet.width_mm - MARGIN), -(sheet.height_mm - MARGIN));
    draw_title_block(cr, sheet, title);
    if (!d.paths.empty()) draw_path_legend(cr, d, sheet);
    cairo_restore(cr);
}

// [SECTION] Tiles

// Corner marks just outside the part of the sheet a tile carries.
void draw_trim_marks(cairo_t* cr) {
    set_pen(cr, {0.2, 0x000000});
    const double xs[2] = {MARGIN, MARGIN + TILE_W}, ys[2] = {MARGIN, MARGIN + TILE_H};
    for (double x : xs)
        for (double y : ys) {
            double sx = x == MARGIN ? -1 : 1, sy = y == MARGIN ? -1 : 1;
            cairo_move_to(cr, x + sx * 1, y);
            cairo_line_to(cr, x + sx * 7, y);
            cairo_move_to(cr, x, y + sy * 1);
            cairo_line_to(cr, x, y + sy * 7);
        }
    cairo_stroke(cr);
}

// Whether the segment a-b passes through the rectangle (Liang and Barsky's clipping: the part
// of the segment inside each pair of edges, t from enter to leave).
bool segment_meets(double ax, double ay, double bx, double by, const double rect[4]) {
    double enter = 0, leave = 1;
    const double p[4] = {-(bx - ax), bx - ax, -(by - ay), by - ay};
    const double q[4] = {ax - rect[0], rect[2] - ax, ay - rect[1], rect[3] - ay};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false; // parallel to this edge and outside it
            continue;
        }
        double t = q[k] / p[k];
        if (p[k] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    return enter <= leave;
}

bool box_meets(double left, double top, double right, double bottom, const double rect[4]) {
    return left <= rect[2] && right >= rect[0] && top <= rect[3] && bottom >= rect[1];
}

// Whether anything but the frame falls on the tile: a tile with nothing is left out.
bool tile_has_content(const GearDrawing& d, const DrawingSheet& sheet, int row, int column) {
    const double rect[4] = {column * TILE_W, row * TILE_H, (column + 1) * TILE_W,
                            (row + 1) * TILE_H};
    SheetMap map{sheet};
    if (box_meets(sheet.width_mm - MARGIN - TITLE_W, sheet.height_mm - MARGIN - TITLE_H - 16,
                  sheet.width_mm - MARGIN, sheet.height_mm - MARGIN, rect))
        return true; // the title block and the names of the paths above it
    for (const DrawingLine& l : d.lines)
        if (segment_meets(map.x(l.a), map.y(l.a), map.x(l.b), map.y(l.b), rect)) return true;
    for (const DrawingPath& path : d.paths)
        for (const auto& run : path.runs)
            for (size_t k = 1; k < run.size(); ++k)
                if (segment_meets(map.x(run[k - 1]), map.y(run[k - 1]), map.x(run[k]),
                                  map.y(run[k]), rect))
                    return true;
    auto round_meets = [&](GearPoint c, double radius) {
        double r = radius * sheet.mm_per_unit;
        return box_meets(map.x(c) - r, map.y(c) - r, map.x(c) + r, map.y(c) + r, rect);
    };
    for (const DrawingCircle& c : d.circles)
        if (round_meets(c.centre, c.radius)) return true;
    for (const DrawingArc& a : d.arcs) { // as 32 chords, which stray from it by a hair
        GearPoint previous{};
        for (int k = 0; k <= 32; ++k) {
            double t = radians_by_pi(a.start_deg + (a.end_deg - a.start_deg) * k / 32);
            GearPoint p{a.centre.x + a.radius * std::cos(t), a.centre.y + a.radius * std::sin(t)};
            if (k > 0 && segment_meets(map.x(previous), map.y(previous), map.x(p), map.y(p), rect))
                return true;
            previous = p;
        }
    }
    return false;
}

void draw_tile(cairo_t* cr, const GearDrawing& d, const DrawingSheet& sheet,
               const TitleBlock& title, int row, int column) {
    cairo_save(cr);
    cairo_rectangle(cr, MARGIN, MARGIN, TILE_W, TILE_H);
    cairo_clip(cr);
    cairo_translate(cr, MARGIN - column * TILE_W, MARGIN - row * TILE_H);
    draw_sheet(cr, d, sheet, title);
    cairo_restore(cr);
    draw_trim_marks(cr);
    char note[240];
    std::snprintf(note, sizeof note,
                  "Row %d of %d, column %d of %d (sheets with nothing on them are left out). True "
                  "to scale: trim at the marks and join the sheets edge to edge.",
                  row + 1, sheet.tile_rows, column + 1, sheet.tile_columns);
    set_rgb(cr, 0x000000);
    draw_text(cr, MARGIN, 210 - MARGIN / 2, note, 3, 0);
}

bool draw_document(PictureDocument& doc, PictureKind kind, const GearDrawing& d,
                   const DrawingSheet& sheet, const TitleBlock& title, std::string& error) {
    const bool tiled = kind == PictureKind::PDF && sheet.tile_columns * sheet.tile_rows > 1;
    const double page_w = tiled ? 297 : sheet.width_mm, page_h = tiled ? 210 : sheet.height_mm;
    PictureUnits units;
    units.svg_in_points = true;
    units.png_pixels_per_unit = png_pixels_per_mm(sheet) / MM_TO_PT;
    std::string name = "Scale drawing of the valve gear of " + title.engine;
    if (!begin_picture(doc, kind, page_w * MM_TO_PT, page_h * MM_TO_PT, units, name, error))
        return false;
    cairo_scale(doc.cr, MM_TO_PT, MM_TO_PT);
    if (!tiled) {
        draw_sheet(doc.cr, d, sheet, title);
        return true;
    }
    bool first = true;
    for (int row = 0; row < sheet.tile_rows; ++row)
        for (int column = 0; column < sheet.tile_columns; ++column) {
            if (!tile_has_content(d, sheet, row, column)) continue;
            if (!first) next_pdf_page(doc, 297 * MM_TO_PT, 210 * MM_TO_PT);
            draw_tile(doc.cr, d, sheet, title, row, column);
            first = false;
        }
    return true;
}
} // namespace

namespace {
// The sheet a drawing needs, millimetres: the drawing, its margins and the title block.
void needed_sheet(const GearDrawing& d, double mm_per_unit, double& need_w, double& need_h) {
    const double content_w = (d.high.x - d.low.x) * mm_per_unit;
    const double content_h = (d.high.y - d.low.y) * mm_per_unit;
    need_w = std::max(content_w + 2 * (MARGIN + PAD), TITLE_W + 2 * MARGIN + 20);
    need_h = content_h + 2 * (MARGIN + PAD) + TITLE_H;
}
} // namespace

bool sheet_within_bounds(const GearDrawing& d, double mm_per_unit, bool tiles_allowed,
                         const std::string& scale, std::string& error) {
    double need_w = 0, need_h = 0;
    needed_sheet(d, mm_per_unit, need_w, need_h);
    const PaperSize& largest = PAPER_SIZES[PAPER_COUNT - 1];
    char text[320];
    if (tiles_allowed && std::max(need_w, need_h) > largest.width_mm) {
        const double tiles = std::ceil(need_w / TILE_W) * std::ceil(need_h / TILE_H);
        if (tiles <= MAX_DRAWING_TILES) return true; // NaN is not
        std::snprintf(text, sizeof text,
                      "at %s the drawing would take %.6g A4 sheets (%.6g x %.6g mm); at most "
                      "%g are made: choose a smaller scale",
                      scale.c_str(), tiles, need_w, need_h, MAX_DRAWING_TILES);
    } else {
        if (std::max(need_w, need_h) <= MAX_SHEET_SIDE_MM) return true;
        std::snprintf(text, sizeof text,
                      "at %s the drawing would be a sheet of %.6g x %.6g mm; at most %g mm a "
                      "side is drawn: choose a smaller scale",
                      scale.c_str(), need_w, need_h, MAX_SHEET_SIDE_MM);
    }
    error = text;
    return false;
}

double png_pixels_per_mm(const DrawingSheet& sheet) {
    const double longer = std::max(sheet.width_mm, sheet.height_mm);
    return std::min(PNG_DPI / 25.4, PNG_MAX_PIXELS / longer);
}

double png_text_pixels(const DrawingSheet& sheet) {
    return DRAWING_TEXT_MM * sheet.text_scale * png_pixels_per_mm(sheet);
}

DrawingSheet png_sheet(const GearDrawing& drawing, double mm_per_unit) {
    DrawingSheet sheet = plan_sheet(drawing, mm_per_unit, false);
    // the lettering 9 pt or more at the PNG's own hundred pixels an inch
    sheet.text_scale = std::max(1.0, PNG_DPI / 25.4 / png_pixels_per_mm(sheet));
    return sheet;
}

namespace {
// Whether the drawing at mm_per_unit fits one sheet of PAPER_SIZES[paper] or a smaller one.
bool fits_paper(const GearDrawing& d, double mm_per_unit, int paper) {
    double need_w = 0, need_h = 0;
    needed_sheet(d, mm_per_unit, need_w, need_h);
    const PaperSize& p = PAPER_SIZES[paper];
    return (need_w <= p.width_mm && need_h <= p.height_mm) ||
           (need_w <= p.height_mm && need_h <= p.width_mm);
}
} // namespace

double png_reduction(const RunTables& run, const DrawingRequest& request) {
    // the usual reductions of a drawing, from the least
    const double reductions[] = {1,  2,  2.5, 4,   5,   8,   10,   16,   20,   25,   32,
                                 40, 50, 64,  100, 200, 500, 1000, 2000, 5000, 10000};
    for (double r : reductions) {
        const double mm_per_unit = request.mm_per_unit / r;
        GearDrawing d =
            gear_drawing(run, request.position, request.paths, mm_per_unit, request.decimals);
        if (fits_paper(d, mm_per_unit, PNG_PAGE)) return r;
    }
    return reductions[std::size(reductions) - 1];
}

DrawingSheet plan_sheet(const GearDrawing& d, double mm_per_unit, bool tiles_allowed) {
    const double content_w = (d.high.x - d.low.x) * mm_per_unit;
    const double content_h = (d.high.y - d.low.y) * mm_per_unit;
    double need_w = 0, need_h = 0;
    needed_sheet(d, mm_per_unit, need_w, need_h);
    DrawingSheet sheet;
    sheet.mm_per_unit = mm_per_unit;
    sheet.width_mm = need_w;
    sheet.height_mm = need_h;
    bool placed = false;
    for (int k = 0; k < PAPER_COUNT && !placed; ++k)
        for (bool landscape : {true, false}) {
            double w = landscape ? PAPER_SIZES[k].width_mm : PAPER_SIZES[k].height_mm;
            double h = landscape ? PAPER_SIZES[k].height_mm : PAPER_SIZES[k].width_mm;
            if (need_w > w || need_h > h) continue;
            sheet.paper =
                std::string(PAPER_SIZES[k].name) + (landscape ? " landscape" : " portrait");
            sheet.width_mm = w;
            sheet.height_mm = h;
            placed = true;
            break;
        }
    if (!placed && tiles_allowed) { // whole A4 tiles
        sheet.tile_columns = static_cast<int>(std::ceil(need_w / TILE_W));
        sheet.tile_rows = static_cast<int>(std::ceil(need_h / TILE_H));
        sheet.width_mm = sheet.tile_columns * TILE_W;
        sheet.height_mm = sheet.tile_rows * TILE_H;
    }
    // the drawing in the middle of the frame, above the title block
    double area_w = sheet.width_mm - 2 * (MARGIN + PAD);
    double area_h = sheet.height_mm - 2 * (MARGIN + PAD) - TITLE_H;
    sheet.origin_x_mm = MARGIN + PAD + (area_w - content_w) / 2 - d.low.x * mm_per_unit;
    sheet.origin_y_mm = MARGIN + PAD + (area_h - content_h) / 2 + d.high.y * mm_per_unit;
    return sheet;
}

bool drawing_picture_bytes(PictureKind kind, const GearDrawing& drawing, const DrawingSheet& sheet,
                           const TitleBlock& title, std::vector<unsigned char>& bytes,
                           std::string& error) {
    PictureDocument doc;
    return draw_document(doc, kind, drawing, sheet, title, error) &&
           finish_picture_bytes(doc, bytes, error);
}

bool drawing_file_bytes(const RunTables& run, const DrawingRequest& asked,
                        std::vector<unsigned char>& bytes, std::string& error) {
    DrawingRequest request = asked;
    if (request.kind == PictureKind::PNG && request.fit_page) {
        double r = png_reduction(run, request);
        if (r > 1) {
            char scale[80];
            std::snprintf(scale, sizeof scale, "1:%g (1:1 reduced to fit the page)", r);
            request.title.scale = scale;
            request.mm_per_unit /= r;
        }
    }
    GearDrawing drawing =
        gear_drawing(run, request.position, request.paths, request.mm_per_unit, request.decimals);
    if (request.kind == PictureKind::DXF)
        return drawing_dxf_bytes(drawing, request.dxf_units, bytes, error);
    const bool tiles = request.kind == PictureKind::PDF;
    if (!sheet_within_bounds(drawing, request.mm_per_unit, tiles, request.title.scale, error))
        return false;
    DrawingSheet sheet = request.kind == PictureKind::PNG
                             ? png_sheet(drawing, request.mm_per_unit)
                             : plan_sheet(drawing, request.mm_per_unit, tiles);
    return drawing_picture_bytes(request.kind, drawing, sheet, request.title, bytes, error);
}

void draw_gear_in_mm(cairo_t* cr, const GearDrawing& drawing, double origin_x_mm,
                     double origin_y_mm, double mm_per_unit) {
    DrawingSheet sheet{"", 0, 0, mm_per_unit, origin_x_mm, origin_y_mm};
    SheetMap map{sheet};
    draw_members(cr, drawing, map);
    draw_paths(cr, drawing, map);
    draw_names_and_dimensions(cr, drawing, map);
}
