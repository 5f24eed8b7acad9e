// pictures/gear_dxf.cpp: the scale drawing as DXF for CAD programs, in engine units,
// through dxflib: lines, circles and arcs on the layers frame, rods, pins and paths, and the
// members' names and lengths as text and aligned dimensions on the layer dimensions.
// Needs the drawing of gear_drawing.cpp.
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "pictures/gear_drawing.h"

namespace {
// The layers' colours in the DXF colour numbers: grey, black or white, red, blue, green.
constexpr int LAYER_COLOURS[DRAWING_LAYER_COUNT] = {8, 7, 1, 5, 3};
constexpr char TEXT_STYLE[] = "standard";
constexpr int BY_LAYER = 256;

DL_Attributes on(DrawingLayer layer) {
    return DL_Attributes(DRAWING_LAYER_NAMES[layer], BY_LAYER, -1, "BYLAYER", 1.0);
}

// The lettering and the arrows keep their paper size at the drawing's scale.
void write_tables(DL_Dxf& dxf, DL_WriterA& dw, double mm_per_unit) {
    const double mm = 1 / mm_per_unit; // engine units of a millimetre of paper
    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(DRAWING_LAYER_COUNT + 1);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, 100, "CONTINUOUS", 1.0));
    for (int k = 0; k < DRAWING_LAYER_COUNT; ++k)
        dxf.writeLayer(dw, DL_LayerData(DRAWING_LAYER_NAMES[k], 0),
                       DL_Attributes("", LAYER_COLOURS[k], 100, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData(TEXT_STYLE, 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    // arrows, extension past the line, gap from the pin, gap to the text, text height
    dxf.writeDimStyle(dw, 2 * mm, 1.5 * mm, 1.2 * mm, 0.8 * mm, DRAWING_TEXT_MM * mm);
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();
}

void write_blocks(DL_Dxf& dxf, DL_WriterA& dw) {
    dw.sectionBlocks();
    for (const char* name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, name);
    }
    dw.sectionEnd();
}

// A member's name as text centred on the middle of it, set off to its right of a to b.
void write_name(DL_Dxf& dxf, DL_WriterA& dw, const DrawingName& n, double height) {
    const double dx = n.b.x - n.a.x, dy = n.b.y - n.a.y, length = std::hypot(dx, dy);
    double angle = std::atan2(dy, dx);          // radians here; dxflib writes degrees
    if (angle > M_PI / 2 + 1e-9) angle -= M_PI; // reading from the left or upward
    if (angle < -M_PI / 2 + 1e-9) angle += M_PI;
    const double lift = 0.3 * height + height / 2;
    const double x = (n.a.x + n.b.x) / 2 + dy / length * lift;
    const double y = (n.a.y + n.b.y) / 2 - dx / length * lift;
    // centred in both directions (justification 1 and 2) about the alignment point
    dxf.writeText(dw, DL_TextData(x, y, 0, x, y, 0, height, 1, 0, 1, 2, n.text, TEXT_STYLE, angle),
                  on(LAYER_DIMENSIONS));
}

// An aligned dimension: its definition point on the dimension line above b, the text above
// the line's middle.
void write_dimension(DL_Dxf& dxf, DL_WriterA& dw, const DrawingDimension& m, double height) {
    const double dx = m.b.x - m.a.x, dy = m.b.y - m.a.y, length = std::hypot(dx, dy);
    const double nx = -dy / length, ny = dx / length; // the left of a to b
    const double side = m.offset > 0 ? 1 : -1, lift = m.offset + side * 0.8 * height;
    DL_DimensionData data(m.b.x + nx * m.offset, m.b.y + ny * m.offset, 0,
                          (m.a.x + m.b.x) / 2 + nx * lift, (m.a.y + m.b.y) / 2 + ny * lift, 0, 1, 5,
                          1, 1.0, m.text, TEXT_STYLE, 0);
    dxf.writeDimAligned(dw, data, DL_DimAlignedData(m.a.x, m.a.y, 0, m.b.x, m.b.y, 0),
                        on(LAYER_DIMENSIONS));
}

void write_names_and_dimensions(DL_Dxf& dxf, DL_WriterA& dw, const GearDrawing& d) {
    const double height = DRAWING_TEXT_MM / d.mm_per_unit;
    for (const DrawingName& n : d.names)
        write_name(dxf, dw, n, height);
    for (const DrawingDimension& m : d.dimensions)
        write_dimension(dxf, dw, m, height);
}

void write_entities(DL_Dxf& dxf, DL_WriterA& dw, const GearDrawing& d) {
    dw.sectionEntities();
    for (const DrawingLine& l : d.lines)
        dxf.writeLine(dw, DL_LineData(l.a.x, l.a.y, 0, l.b.x, l.b.y, 0), on(l.layer));
    for (const DrawingCircle& c : d.circles)
        dxf.writeCircle(dw, DL_CircleData(c.centre.x, c.centre.y, 0, c.radius), on(c.layer));
    for (const DrawingArc& a : d.arcs)
        dxf.writeArc(dw, DL_ArcData(a.centre.x, a.centre.y, 0, a.radius, a.start_deg, a.end_deg),
                     on(a.layer));
    for (const DrawingPath& path : d.paths)
        for (const auto& run : path.runs)
            for (size_t k = 1; k < run.size(); ++k)
                dxf.writeLine(dw, DL_LineData(run[k - 1].x, run[k - 1].y, 0, run[k].x, run[k].y, 0),
                              on(LAYER_PATHS));
    write_names_and_dimensions(dxf, dw, d);
    dw.sectionEnd();
}

// Writes the whole file at copy; false when it could not be opened.
bool write_dxf_file(const std::string& copy, const GearDrawing& d, int insunits) {
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(copy.c_str(), DL_Codes::AC1015));
    if (!dw) return false;
    dxf.writeHeader(*dw);
    dw->dxfString(9, "$INSUNITS");
    dw->dxfInt(70, insunits);
    dw->sectionEnd();
    write_tables(dxf, *dw, d.mm_per_unit);
    write_blocks(dxf, *dw);
    write_entities(dxf, *dw, d);
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    return true;
}
bool within(double v) {
    return std::fabs(v) <= MAX_DXF_COORDINATE; // NaN is not
}
bool within(GearPoint p) {
    return within(p.x) && within(p.y);
}

// Every number the entities would write, checked before any reaches dxflib.
bool coordinates_within(const GearDrawing& d) {
    for (const DrawingLine& l : d.lines)
        if (!within(l.a) || !within(l.b)) return false;
    for (const DrawingCircle& c : d.circles)
        if (!within(c.centre) || !within(c.radius)) return false;
    for (const DrawingArc& a : d.arcs)
        if (!within(a.centre) || !within(a.radius) || !within(a.start_deg) || !within(a.end_deg))
            return false;
    for (const DrawingPath& path : d.paths)
        for (const auto& run : path.runs)
            for (const GearPoint& p : run)
                if (!within(p)) return false;
    for (const DrawingDimension& m : d.dimensions) // the dimension line stands off too
        if (!within(m.a) || !within(m.b) || !within(m.offset)) return false;
    for (const DrawingName& n : d.names)
        if (!within(n.a) || !within(n.b)) return false;
    return true;
}
} // namespace

// NOTE: dxflib writes to a file by name and reports no failed write, so it writes a scratch
// file in the temporary folder that is read back and checked for its end.
bool drawing_dxf_bytes(const GearDrawing& drawing, int insunits, std::vector<unsigned char>& bytes,
                       std::string& error) {
    if (!coordinates_within(drawing)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "a point of the drawing lies beyond %g engine units from the axle: no DXF "
                      "is written (look at the engine's lengths)",
                      MAX_DXF_COORDINATE);
        error = text;
        return false;
    }
    const char* folder = std::getenv("TMPDIR");
    std::string scratch =
        std::string(folder && *folder ? folder : "/tmp") + "/valvegear-XXXXXX.dxf";
    int fd = mkstemps(scratch.data(), 4);
    if (fd < 0) {
        error = "cannot make a scratch file for the DXF: " + std::string(std::strerror(errno));
        return false;
    }
    close(fd);
    bool written = write_dxf_file(scratch, drawing, insunits);
    std::ifstream in(scratch, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    unlink(scratch.c_str());
    const std::string end = "EOF\n";
    if (!written || bytes.size() < end.size() ||
        !std::equal(end.begin(), end.end(), bytes.end() - static_cast<long>(end.size()))) {
        error = "the DXF could not be written in full";
        return false;
    }
    return true;
}
