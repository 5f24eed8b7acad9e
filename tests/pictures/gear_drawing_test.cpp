// tests/pictures/gear_drawing_test.cpp: the drawing of an engine whose cylinder is inclined and
// offset: its centre lines run on the line of stroke and the valve spindle's, and the crosshead
// and the drop link stand square to them.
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
    GearDrawing drawing = gear_drawing(*run, position, false);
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
