// Tests of the drawing command: the sheet a drawing takes at its scale, the PDF's pages in
// points, the DXF read back with dxflib against the calculated points, the golden PNG.
#include <gtest/gtest.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "commands/drawing_command.h"
#include "pictures/gear_drawing.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/picture_compare.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
const std::string GOLDEN = SOURCE + "/tests/pictures/golden/";
constexpr double MM_TO_PT = 72 / 25.4;

// The width and height of every page of a PDF, in points.
std::vector<std::pair<double, double>> pdf_pages(const std::string& pdf) {
    std::vector<std::pair<double, double>> pages;
    const std::string box = "/MediaBox [ 0 0 ";
    for (size_t at = pdf.find(box); at != std::string::npos; at = pdf.find(box, at + 1)) {
        double width = 0, height = 0;
        if (std::sscanf(pdf.c_str() + at + box.size(), "%lf %lf ]", &width, &height) == 2)
            pages.push_back({width, height});
    }
    return pages;
}

// The number that follows text in document, or NaN.
double number_after(const std::string& document, const std::string& text) {
    size_t at = document.find(text);
    double value = NAN;
    if (at != std::string::npos) std::sscanf(document.c_str() + at + text.size(), "%lf", &value);
    return value;
}

// What dxflib reads back from a DXF file.
struct DxfReadBack : DL_CreationAdapter {
    std::vector<std::string> layers;
    std::map<std::string, std::vector<DL_LineData>> lines;
    std::map<std::string, std::vector<DL_CircleData>> circles;
    std::map<std::string, std::vector<DL_ArcData>> arcs;
    std::map<std::string, std::vector<DL_TextData>> texts;
    std::map<std::string, std::vector<std::pair<DL_DimensionData, DL_DimAlignedData>>> dimensions;
    int insunits = -1;
    std::string layer() { return getAttributes().getLayer(); }
    void addLayer(const DL_LayerData& d) override { layers.push_back(d.name); }
    void addLine(const DL_LineData& d) override { lines[layer()].push_back(d); }
    void addCircle(const DL_CircleData& d) override { circles[layer()].push_back(d); }
    void addArc(const DL_ArcData& d) override { arcs[layer()].push_back(d); }
    void addText(const DL_TextData& d) override { texts[layer()].push_back(d); }
    void addDimAlign(const DL_DimensionData& d, const DL_DimAlignedData& e) override {
        dimensions[layer()].push_back({d, e});
    }
    void setVariableInt(const std::string& key, int value, int) override {
        if (key == "$INSUNITS") insunits = value;
    }
};

bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}
} // namespace

TEST(DrawingSheet, SmallestStandardSheetThatHoldsItOrTiles) {
    struct Case {
        double width_mm, height_mm; // of the drawing on paper
        const char* paper;
        int columns, rows;
    };
    // a sheet needs the drawing plus 2 x 18 mm across and 2 x 18 + 42 (the title block) down,
    // and at least 160 mm across for the title block
    const Case cases[] = {
        {200, 100, "A4 landscape", 1, 1},  // 236 x 178 on 297 x 210
        {10, 10, "A4 landscape", 1, 1},    // 160 x 88
        {150, 250, "A3 portrait", 1, 1},   // 186 x 328: too tall for A4 and for A3 landscape
        {1100, 700, "A0 landscape", 1, 1}, // 1136 x 778 on 1189 x 841
        {1200, 100, "", 5, 1},             // 1236 across is more than A0: 5 tiles of 277 mm
        {1200, 400, "", 5, 3},             // 478 down: 3 tiles of 190 mm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width_mm << " x " << c.height_mm);
        GearDrawing drawing{};
        drawing.low = {0, 0};
        drawing.high = {c.width_mm / 2, c.height_mm / 2}; // at 2 mm to the engine unit
        DrawingSheet sheet = plan_sheet(drawing, 2, true);
        EXPECT_EQ(sheet.paper, c.paper);
        EXPECT_EQ(sheet.tile_columns, c.columns);
        EXPECT_EQ(sheet.tile_rows, c.rows);
        if (c.columns > 1) {
            EXPECT_DOUBLE_EQ(sheet.width_mm, c.columns * 277.0);
            EXPECT_DOUBLE_EQ(sheet.height_mm, c.rows * 190.0);
        }
        // the drawing in the middle of the frame's part above the title block
        double area_w = sheet.width_mm - 36, area_h = sheet.height_mm - 36 - 42;
        EXPECT_NEAR(sheet.origin_x_mm, 18 + (area_w - c.width_mm) / 2, 1e-9);
        EXPECT_NEAR(sheet.origin_y_mm, 18 + (area_h - c.height_mm) / 2 + c.height_mm, 1e-9);
        // a picture file has no tiles: a sheet of its own size
        DrawingSheet own = plan_sheet(drawing, 2, false);
        EXPECT_EQ(own.tile_columns * own.tile_rows, 1);
        if (c.columns > 1) {
            EXPECT_DOUBLE_EQ(own.width_mm, c.width_mm + 36);
        }
    }
}

TEST(DrawingCommand, PdfPagesAreTheSheetInPoints) {
    std::string dir = examples_dir();
    struct Case {
        std::string arguments;
        double width_mm, height_mm; // of every page
        bool tiles;
    };
    const Case cases[] = {
        {"Paci --angle 15 --units mm", 420, 297, false},             // true size on A3
        {"Paci --angle 15 --units mm --scale 1:2", 297, 210, false}, // half size on A4
        {"Paci --angle 15 --units mm --scale 2:1", 841, 594, false}, // twice on A1
        {"Atla --angle 20 --units in --scale 1:10", 594, 420, false},
        {"Atla --angle 20 --units in", 297, 210, true}, // four metres long: A4 tiles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, "drawing " + c.arguments + " -o d.pdf");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string pdf = read_file_bytes(dir + "/d.pdf");
        auto pages = pdf_pages(pdf);
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.size() > 1, c.tiles);
        for (auto [w, h] : pages) {
            EXPECT_NEAR(w, c.width_mm * MM_TO_PT, 0.01);
            EXPECT_NEAR(h, c.height_mm * MM_TO_PT, 0.01);
        }
        std::string engine = c.arguments.substr(0, 4) == "Paci" ? "Pacific 5in" : "Atlantic";
        EXPECT_NE(pdf.find("/Title (Scale drawing of the valve gear of " + engine + ")"),
                  std::string::npos);
    }
}

TEST(DrawingCommand, SvgIsTheSheetInPointsAndPngItsGoldenPicture) {
    std::string dir = examples_dir();
    for (const char* file : {"d.svg", "d.png"}) {
        ProgramRun run = run_valvegear(dir, std::string("drawing Paci --angle 15 --position 20 "
                                                        "--units mm --scale 1:2 --paths -o ") +
                                                file);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::string svg = read_file_bytes(dir + "/d.svg");
    EXPECT_NEAR(number_after(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""),
                297 * MM_TO_PT, 0.01);
    EXPECT_NEAR(number_after(svg, "pt\" height=\""), 210 * MM_TO_PT, 0.01);
    EXPECT_NE(svg.find("pt\" viewBox=\"0 0 "), std::string::npos); // in points: true size
    EXPECT_NE(svg.find("<title>Scale drawing of the valve gear of Pacific 5in</title>"),
              std::string::npos);
    RgbPicture png;
    ASSERT_TRUE(read_picture(dir + "/d.png", png));
    EXPECT_EQ(png.width, 1170); // A4 at 100 dots an inch
    EXPECT_EQ(png.height, 827);
    EXPECT_TRUE(png_matches_golden(dir + "/d.png", GOLDEN + "drawing_pacific.png",
                                   "drawing_pacific", ANTI_ALIASED));
}

TEST(DrawingCommand, DxfReadsBackAsTheCalculatedGear) {
    std::string dir = examples_dir();
    ProgramRun run =
        run_valvegear(dir, "drawing Mogu --angle -12.5 --position 33 --paths --units in -o d.dxf");
    ASSERT_EQ(run.status, 0) << run.err;
    DxfReadBack back;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(dir + "/d.dxf", &back));
    for (const char* layer : {"frame", "rods", "pins", "paths"})
        EXPECT_NE(std::find(back.layers.begin(), back.layers.end(), layer), back.layers.end())
            << layer;
    EXPECT_EQ(back.insunits, 1); // inches

    auto gear = std::make_unique<RunTables>();
    calculate_run_tables(record_of("Mogul"), -12.5, *gear);
    const GearPoint* p = gear->points[33];
    auto has_line = [&](LinkagePoint a, LinkagePoint b) {
        for (const DL_LineData& l : back.lines["rods"])
            if (near(l.x1, p[a].x) && near(l.y1, p[a].y) && near(l.x2, p[b].x) &&
                near(l.y2, p[b].y))
                return true;
        return false;
    };
    EXPECT_TRUE(has_line(CRANK_PIN, CROSSHEAD_PIN));             // the connecting rod
    EXPECT_TRUE(has_line(RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT)); // the eccentric rod
    EXPECT_TRUE(has_line(DIE_BLOCK, RADIUS_ROD_JOINT));          // the radius rod
    EXPECT_TRUE(has_line(LEVER_FOOT, DROP_LINK_FOOT));           // the anchor link
    const double pin = DRAWING_PIN_MM / 25.4;                    // its paper size at 1:1, in inches
    int pins_at_points = 0;
    for (const DL_CircleData& c : back.circles["pins"])
        for (LinkagePoint k : {CRANK_PIN, CROSSHEAD_PIN, VALVE_SPINDLE_JOINT, LIFTING_ARM_END})
            pins_at_points += near(c.cx, p[k].x) && near(c.cy, p[k].y) && near(c.radius, pin);
    EXPECT_EQ(pins_at_points, 4);
    ASSERT_EQ(back.arcs["rods"].size(), 1u); // the link, about its centre with the radius rod
    const DL_ArcData& link = back.arcs["rods"][0];
    EXPECT_TRUE(near(link.cx, p[LINK_ARC_CENTRE].x) && near(link.cy, p[LINK_ARC_CENTRE].y));
    EXPECT_TRUE(near(link.radius, 51));
    // the link passes through its pivot: the pivot's angle lies inside the arc
    double pivot_deg =
        std::atan2(p[LINK_PIVOT].y - link.cy, p[LINK_PIVOT].x - link.cx) * 180 / M_PI;
    EXPECT_NEAR(std::remainder(pivot_deg - (link.angle1 + link.angle2) / 2, 360), 0, 1e-6);
    EXPECT_EQ(back.lines["paths"].size(), 3u * 180); // three closed paths of 180 pieces
    EXPECT_TRUE(back.lines["frame"].size() >= 2);    // the line of stroke and the spindle's
}

// The names and lengths a builder works from, on their own layer: each member's name as text
// and each length as an aligned dimension between the pin centres, its text the length.
TEST(DrawingCommand, DxfNamesEveryMemberAndDimensionsItsLengths) {
    std::string dir = examples_dir();
    ProgramRun run = run_valvegear(
        dir, "drawing Mogu --angle -12.5 --position 33 --units in --scale 1:8 -o d.dxf");
    ASSERT_EQ(run.status, 0) << run.err;
    DxfReadBack back;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(dir + "/d.dxf", &back));
    EXPECT_NE(std::find(back.layers.begin(), back.layers.end(), "dimensions"), back.layers.end());
    EXPECT_TRUE(back.texts["rods"].empty() && back.dimensions["rods"].empty());
    const double text_height = DRAWING_TEXT_MM / (25.4 / 8); // 3.2 mm of paper at 1:8
    std::vector<std::string> names;
    for (const DL_TextData& t : back.texts["dimensions"]) {
        names.push_back(t.text);
        EXPECT_NEAR(t.height, text_height, 1e-9) << t.text;
    }
    for (const char* member : {"eccentric rod", "expansion link", "radius rod", "combination lever",
                               "union link", "crosshead arm", "lifting arm", "valve spindle"})
        EXPECT_NE(std::find(names.begin(), names.end(), member), names.end()) << member;

    // each dimension's text is the distance between its extension points, to a thousandth of an
    // inch, and the lengths of the engine are among them
    const DimensionSet d = record_of("Mogul").dimensions;
    std::vector<std::string> values;
    for (const auto& [data, ends] : back.dimensions["dimensions"]) {
        char measured[32];
        std::snprintf(measured, sizeof measured, "%.3f",
                      std::hypot(ends.epx2 - ends.epx1, ends.epy2 - ends.epy1));
        EXPECT_EQ(data.text, measured);
        EXPECT_EQ(data.type, 1); // aligned
        values.push_back(data.text);
    }
    for (double length :
         {d.radius_rod_length, d.lifting_arm_length, d.anchor_link_length,
          d.combination_lever_length, d.combination_lever_top, d.link_pivot_to_eccentric_rod,
          d.connecting_rod_length, d.return_crank_radius, d.crosshead_pin_to_drop_link,
          d.drop_link_length, d.valve_spindle_height}) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", std::fabs(length));
        EXPECT_NE(std::find(values.begin(), values.end(), text), values.end()) << text;
    }
}

TEST(DrawingCommand, FailedPositionsAndBadInput) {
    std::string dir = make_temp_dir(), error;
    EngineRecord short_link = record_of("Pacific 5in");
    std::strcpy(short_link.name, "Short link");
    short_link.dimensions.suspension_link_length = 20;
    ASSERT_TRUE(write_records_atomically(dir + "/tor_data.dat", {short_link, record_of("Atlantic")},
                                         error));
    ProgramRun failed = run_valvegear(dir, "drawing Shor --angle -25 -o f.svg");
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.err.find("warning: "), std::string::npos);
    EXPECT_TRUE(fs::exists(dir + "/f.svg"));
    fs::remove(dir + "/f.svg");

    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--angle 5 -o x.gif", "the drawing file 'x.gif' must end in .pdf, .svg, .png or .dxf"},
        {"--angle 5 -o x.txt", "must end in .pdf, .svg, .png or .dxf"},
        {"--angle 5 --position 180 -o x.pdf",
         "--position takes a crank position from 0 to 179, not '180'"},
        {"--angle 5 --position -1 -o x.pdf", "--position takes a crank position from 0 to 179"},
        {"--angle 5 --position 1x -o x.pdf",
         "--position takes a crank position from 0 to 179, not '1x'"},
        {"--angle 5 --scale 1:0 -o x.pdf", "'1:0' is not a scale such as 1:1, 1:10 or 2:1"},
        {"--angle 5 --scale 2 -o x.pdf", "'2' is not a scale"},
        {"--angle 5 --scale -1:2 -o x.pdf", "'-1:2' is not a scale"},
        {"--angle 5 --scale 1:x -o x.pdf", "'1:x' is not a scale"},
        {"--angle 5 --units ft -o x.pdf", "--units must be in or mm, not 'ft'"},
        // an engine of unknown unit cannot be drawn true to a scale
        {"--angle 5 --scale 1:8 -o x.pdf",
         "--scale 1:8 needs the unit of the engine's lengths: give --units in or mm"},
        {"--angle 5 --scale 2:1 -o x.png", "--scale 2:1 needs the unit of the engine's lengths"},
        {"--angle five -o x.pdf", "not an angle"},
        {"--angle 5 -o no/such/x.pdf", "cannot write the drawing no/such/x.pdf: "},
        {"--angle 5 -o no/such/x.dxf", "cannot write the drawing no/such/x.dxf: "},
        // scales that would run away: thousands of pages, an empty picture, an overflow
        {"--angle 5 --units mm --scale 1000:1 -o x.pdf",
         "at 1000:1 the drawing would take 152220 A4 sheets (163270 x 48879.6 mm); at most 1000 "
         "are "
         "made: choose a smaller scale"},
        {"--angle 5 --units mm --scale 1e5:1 -o x.svg",
         "at 1e5:1 the drawing would be a sheet of 1.63221e+07 x 4.8793e+06 mm; at most 10000 "
         "mm a side is drawn"},
        {"--angle 5 --units mm --scale 100:1 -o x.png", "at 100:1 the drawing would be a sheet of"},
        {"--angle 5 --scale 1e7:1 -o x.svg", "'1e7:1' is not a scale such as 1:1, 1:10 or 2:1, "
                                             "from 1:1e+06 to 1e+06:1"},
        {"--angle 5 --scale 1e9:1 -o x.pdf", "'1e9:1' is not a scale"},
        {"--angle 5 --scale 1:1e-308 -o x.pdf", "'1:1e-308' is not a scale"},
        {"--angle 5 --scale 1e-308:1e308 -o x.pdf", "'1e-308:1e308' is not a scale"},
        {"--angle 5 --scale inf:1 -o x.pdf", "'inf:1' is not a scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, "drawing Atla " + c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 3);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            files += entry.path().filename() != "tor_data.dat";
        EXPECT_EQ(files, 0);
    }
    double scale = 0;
    EXPECT_TRUE(parse_scale("1:2.5", scale));
    EXPECT_DOUBLE_EQ(scale, 0.4);
    // the ends of the range are scales still
    EXPECT_TRUE(parse_scale("1:1000000", scale));
    EXPECT_TRUE(parse_scale("1000000:1", scale));
}

// A length absurd against the stroke is announced, and never reaches dxflib's fixed buffers.
TEST(DrawingCommand, AbsurdLengthsAreSaidAndNeverOverflowTheDxfWriter) {
    std::string dir = make_temp_dir(), error;
    std::vector<EngineRecord> engines;
    for (double rod : {1e8, 1e240}) {
        EngineRecord r = record_of("Atlantic");
        std::snprintf(r.name, sizeof r.name, "Rod %g", rod);
        r.dimensions.connecting_rod_length = rod;
        engines.push_back(r);
    }
    ASSERT_TRUE(write_records_atomically(dir + "/tor_data.dat", engines, error));
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    } const cases[] = {
        // the linkage of such a rod has no real position, and its points lie where they will
        {"drawing 'Rod 1e+08' --angle 5 --units mm --scale 1:1000000 -o r.svg", 1,
         "warning: connecting_rod_length is 1e+08: more than 1000 times the stroke 28, which no "
         "engine has (the figures are meaningless)\n"},
        {"drawing 'Rod 1e+240' --angle 5 -o r.dxf", 1,
         "valvegear: cannot write the drawing r.dxf: a point of the drawing lies beyond 1e+09 "
         "engine units from the axle: no DXF is written (look at the engine's lengths)\n"},
        {"drawing 'Rod 1e+08' --angle 5 -o r.pdf", 1, "the drawing would take"},
        {"calc 'Rod 1e+08' --angle 5", 3, "more than 1000 times the stroke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir + "/r.dxf"));
    EXPECT_FALSE(fs::exists(dir + "/r.pdf"));
    EXPECT_FALSE(fs::exists(dir + "/r.svg"));
}
