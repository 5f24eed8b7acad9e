// tests/pictures/gear_drawing_test.cpp: the drawing of an engine whose cylinder is inclined and
// offset: its centre lines run on the line of stroke and the valve spindle's, and the crosshead
// and the drop link stand square to them; pins and lettering of their paper size at any scale.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "core/cylinder_line.h"
#include "core/run_tables.h"
#include "pictures/gear_drawing.h"
#include "support/example_engines.h"

namespace {
double height(const StrokeFrame& f, GearPoint p) {
    return height_above(f, p.x, p.y);
}
double along(const StrokeFrame& f, GearPoint a, GearPoint b) {
    return distance_along(f, b.x - a.x, b.y - a.y);
}
} // namespace

TEST(GearDrawing, InclinedLineOfStrokeAndTheCrossheadSquareToIt) {
    const CylinderLine line{8, 4};
    const StrokeFrame f = stroke_frame(line);
    auto run = std::make_unique<RunTables>();
    calculate_run_tables(record_of("Atlantic"), 15, *run, line);
    const int position = 20;
    GearDrawing drawing = gear_drawing(*run, position, false, 1, 2);
    const double h = run->engine.dimensions.valve_spindle_height;
    int centre_lines = 0;
    for (const DrawingLine& l : drawing.lines) {
        if (!l.centre_line) continue;
        ++centre_lines;
        // the line of stroke, or the spindle's line at its height above it
        double at = std::fabs(height(f, l.a)) < 1e-9 ? 0 : h;
        EXPECT_NEAR(height(f, l.a), at, 1e-9);
        EXPECT_NEAR(height(f, l.b), at, 1e-9);
        EXPECT_GT(along(f, l.a, l.b), 0);
    }
    EXPECT_EQ(centre_lines, 2);
    // the tick across the crosshead: a line through it, square to the line of stroke
    const GearPoint crosshead = run->points[position][CROSSHEAD_PIN];
    const GearPoint foot = run->points[position][DROP_LINK_FOOT];
    bool tick = false, arm = false;
    for (const DrawingLine& l : drawing.lines) {
        if (l.layer != LAYER_RODS) continue;
        GearPoint middle{(l.a.x + l.b.x) / 2, (l.a.y + l.b.y) / 2};
        if (std::hypot(middle.x - crosshead.x, middle.y - crosshead.y) < 1e-9)
            tick = std::fabs(along(f, l.a, l.b)) < 1e-9;
        // the drop link: from the line of stroke straight down to the foot, square to the line
        if (std::hypot(l.b.x - foot.x, l.b.y - foot.y) < 1e-9 && std::fabs(height(f, l.a)) < 1e-9)
            arm = std::fabs(along(f, l.a, l.b)) < 1e-9;
    }
    EXPECT_TRUE(tick);
    EXPECT_TRUE(arm);
}

// A pin is a circle of the same paper size at every scale, so that at 1:1 it is smaller than a
// millimetre of die slip; a PNG's lettering stays 9 pt at its hundred pixels an inch, a large
// engine at 1:1 being reduced to fit A3 and a sheet larger than A1 lettered larger.
TEST(GearDrawing, PinsAndLetteringKeepTheirPaperSize) {
    struct Case {
        const char* engine;
        double mm_per_unit;
        double reduction; // of a PNG asked at this scale as though it were 1:1
    };
    const Case cases[] = {
        {"Pacific 5in", 1, 1},     // millimetres at 1:1 fit A3
        {"Pacific 5in", 0.5, 1},   // at 1:2
        {"Atlantic", 25.4, 16},    // inches at 1:1: four metres long
        {"Atlantic", 25.4 / 2, 8}, // at 1:2 a sheet of its own, larger than A0
        {"Mogul", 25.4 / 8, 2},    // at 1:8 a little wider than A3
    };
    const double nine_points_px = 9.0 / 72 * 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.engine << " at " << c.mm_per_unit << " mm a unit");
        auto run = std::make_unique<RunTables>();
        calculate_run_tables(record_of(c.engine), 10, *run);
        GearDrawing drawing = gear_drawing(*run, 30, true, c.mm_per_unit, 2);
        int pins = 0;
        for (const DrawingCircle& circle : drawing.circles)
            if (circle.layer == LAYER_PINS) { // the axle's half as large again
                ++pins;
                bool axle = circle.centre.x == 0 && circle.centre.y == 0;
                EXPECT_NEAR(circle.radius * c.mm_per_unit, DRAWING_PIN_MM * (axle ? 1.5 : 1),
                            1e-12);
            }
        EXPECT_GE(pins, 13);
        EXPECT_GE(png_text_pixels(png_sheet(drawing, c.mm_per_unit)), nine_points_px);
        DrawingRequest request{PictureKind::PNG, 30, true, c.mm_per_unit, 0, {}, 2, true};
        const double r = png_reduction(*run, request);
        EXPECT_EQ(r, c.reduction);
        GearDrawing reduced = gear_drawing(*run, 30, true, c.mm_per_unit / r, 2);
        DrawingSheet sheet = png_sheet(reduced, c.mm_per_unit / r);
        EXPECT_LE(std::max(sheet.width_mm, sheet.height_mm), 420); // A3 or smaller
        EXPECT_GE(png_text_pixels(sheet), nine_points_px);
    }
    EXPECT_LT(DRAWING_PIN_MM, 1); // at 1:1 a millimetre's slip shows past the pin
}
