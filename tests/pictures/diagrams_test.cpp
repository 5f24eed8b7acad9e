// Tests of the valve diagrams' figures: port openings by hand, the events on the oval, the
// polar points along the crank, the order from the head-end dead centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "commands/diagram_command.h"
#include "pictures/diagrams.h"
#include "support/example_engines.h"

namespace {
std::unique_ptr<RunTables> run_of(const std::string& name, double angle,
                                  const CylinderLine& line = {0, 0}) {
    auto run = std::make_unique<RunTables>();
    calculate_run_tables(record_of(name), angle, *run, line);
    return run;
}

// Distance from p to the segment a-b.
double distance_to_segment(ChartPoint p, ChartPoint a, ChartPoint b) {
    double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
} // namespace

TEST(DiagramFigures, PortOpeningsWorkedByHand) {
    // steam lap 1.375, exhaust lap 0, port width 2 (the Atlantic's)
    RunTables run{};
    run.engine.dimensions.steam_lap = 1.375;
    run.engine.dimensions.exhaust_lap = 0;
    run.engine.dimensions.port_width = 2;
    struct Case {
        double admission_sign, v;
        double steam_head, steam_crank, exhaust_head, exhaust_crank;
    };
    const Case cases[] = {
        {1, 2.0, 0.625, 0, 0, 2},   // head-end steam open by v - S; crank end exhausts
        {1, 4.0, 2, 0, 0, 2},       // both capped at the port width
        {1, 1.375, 0, 0, 0, 1.375}, // on the lap: just closed
        {1, -0.5, 0, 0, 0.5, 0},    // past mid travel the head end exhausts
        {1, -3.0, 0, 1.625, 2, 0},
        {-1, 2.0, 0, 0.625, 2, 0}, // outside admission: every side mirrored
        {-1, -0.5, 0, 0, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.admission_sign << ", v " << c.v);
        run.engine.dimensions.admission_sign = c.admission_sign;
        EXPECT_DOUBLE_EQ(steam_opening(run, true, c.v), c.steam_head);
        EXPECT_DOUBLE_EQ(steam_opening(run, false, c.v), c.steam_crank);
        EXPECT_DOUBLE_EQ(exhaust_opening(run, true, c.v), c.exhaust_head);
        EXPECT_DOUBLE_EQ(exhaust_opening(run, false, c.v), c.exhaust_crank);
    }
    EXPECT_TRUE(std::isnan(steam_opening(run, true, NAN))); // a failed position stays missing
}

TEST(DiagramFigures, RevolutionStartsAtTheHeadEndDeadCentre) {
    // inside admission puts the piston at the head end at position 0, outside at position 90
    for (const char* name : {"Atlantic", "Mogul"}) {
        SCOPED_TRACE(name);
        auto run = run_of(name, 15);
        int head = position_after_head_dead_centre(*run, 0);
        EXPECT_EQ(head, std::string(name) == "Atlantic" ? 0 : 90);
        EXPECT_DOUBLE_EQ(run->piston[head], run->engine.dimensions.stroke / 2);
        EXPECT_EQ(position_after_head_dead_centre(*run, 180), head); // round to it again
        EXPECT_EQ(position_after_head_dead_centre(*run, 90), 90 - head);
    }
}

TEST(DiagramFigures, EventsLieOnTheOvalAtTheirEdges) {
    // the last on a line inclined and offset, whose true stroke is longer than twice the crank
    const struct {
        const char* name;
        CylinderLine line;
    } cases[] = {
        {"Atlantic", {0, 0}}, {"Mogul", {0, 0}}, {"Pacific 5in", {0, 0}}, {"Atlantic", {3, 8}}};
    for (const auto& [name, line] : cases) {
        auto run = run_of(name, 18, line);
        const DimensionSet& d = run->engine.dimensions;
        for (int k = 0; k < EVENT_COUNT; ++k) {
            SCOPED_TRACE(testing::Message() << name << ", event " << k);
            ChartPoint at;
            ASSERT_TRUE(event_point(*run, k, at));
            // on the valve's edge for the event: a steam lap or an exhaust lap
            bool steam = k == HEAD_ADMISSION || k == HEAD_CUT_OFF || k == CRANK_ADMISSION ||
                         k == CRANK_CUT_OFF;
            EXPECT_DOUBLE_EQ(std::fabs(at.y), steam ? d.steam_lap : d.exhaust_lap);
            // and on the curve of valve against piston, between two calculated positions
            double nearest = INFINITY;
            for (int i = 0; i < POSITION_COUNT; ++i)
                nearest = std::fmin(nearest,
                                    distance_to_segment(at, {run->piston[i], run->valve[i]},
                                                        {run->piston[i + 1], run->valve[i + 1]}));
            EXPECT_LT(nearest, 1e-9 * d.stroke);
        }
    }
    RunTables missing{};
    missing.events[HEAD_CUT_OFF] = NAN;
    ChartPoint at;
    EXPECT_FALSE(event_point(missing, HEAD_CUT_OFF, at));
}

TEST(DiagramFigures, PolarPointsLieAlongTheCrankAtTheValvesDisplacement) {
    auto run = run_of("Mogul", -12.5);
    for (int i = 0; i < POSITION_COUNT; i += 7) {
        SCOPED_TRACE(i);
        ChartPoint p = zeuner_point(*run, i);
        const GearPoint& pin = run->points[i][CRANK_PIN];
        EXPECT_NEAR(std::hypot(p.x, p.y), std::fabs(run->valve[i]), 1e-12);
        EXPECT_NEAR(p.x * pin.y - p.y * pin.x, 0, 1e-9); // parallel to the crank
        EXPECT_GE(p.x * pin.x + p.y * pin.y, 0);         // and on its side
    }
}

TEST(DiagramFigures, NotchesHaveColoursAndKindsHaveNames) {
    for (size_t n = 0; n < DIAGRAM_MAX_NOTCHES; ++n)
        for (size_t m = 0; m < n; ++m)
            EXPECT_NE(notch_rgb(n), notch_rgb(m));
    const std::pair<const char*, DiagramKind> names[] = {
        {"port-opening", DiagramKind::PORT_OPENING},
        {"valve-travel", DiagramKind::VALVE_TRAVEL},
        {"oval", DiagramKind::OVAL},
        {"zeuner", DiagramKind::ZEUNER},
    };
    for (const auto& [name, kind] : names) {
        DiagramKind found = DiagramKind::OVAL;
        EXPECT_TRUE(diagram_kind_for_name(name, found));
        EXPECT_EQ(found, kind);
    }
    DiagramKind found;
    EXPECT_FALSE(diagram_kind_for_name("Oval", found));
}
