// Tests of the valve diagrams' figures: port openings by hand, the events on the oval, the
// polar points along the crank, the order from the head-end dead centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "commands/diagram_command.h"
#include "core/angles.h"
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

// The marks of the port-opening page stand where the valve passes the port's edges: at each
// crossing the piston stands where the events table puts that event, for both ends and both
// senses of admission.
TEST(DiagramFigures, EdgeCrossingsAreTheEventsOfTheTable) {
    // the event of each kind (admission, cut-off, exhaust, compression) of either end
    const int head[4] = {HEAD_ADMISSION, HEAD_CUT_OFF, HEAD_EXHAUST, HEAD_COMPRESSION};
    const int crank[4] = {CRANK_ADMISSION, CRANK_CUT_OFF, CRANK_EXHAUST, CRANK_COMPRESSION};
    for (const char* engine : {"Atlantic", "Mogul"}) {
        std::unique_ptr<RunTables> run = run_of(engine, 15);
        const double L = run->engine.dimensions.stroke, h = L / 2;
        for (bool head_end : {true, false}) {
            SCOPED_TRACE(testing::Message() << engine << (head_end ? ", head end" : ", crank end"));
            std::vector<EdgeCrossing> crossings = edge_crossings(*run, head_end);
            ASSERT_EQ(crossings.size(), 4u);
            int seen = 0;
            for (const EdgeCrossing& c : crossings) {
                seen |= 1 << c.kind;
                // the piston between the two positions about the crossing, in a straight line
                double j = c.angle_deg / 2;
                int j0 = static_cast<int>(j);
                double t = j - j0;
                double x0 = run->piston[position_after_head_dead_centre(*run, j0)];
                double x1 = run->piston[position_after_head_dead_centre(*run, j0 + 1)];
                double x = x0 + t * (x1 - x0);
                double pct = 100 * (head_end ? h - x : h + x) / L;
                int event = head_end ? head[c.kind] : crank[c.kind];
                EXPECT_NEAR(pct, run->events[event], 0.02) << EVENT_STYLES[c.kind].name;
            }
            EXPECT_EQ(seen, 0xf); // one of each kind
        }
    }
}

// The over-travel regions: between the port width and what the valve would open past it, so
// their top is the valve's farthest travel less the lap; a notch whose valve never passes the
// full port has none on that side.
TEST(DiagramFigures, OverTravelIsShadedWhereTheValvePassesTheFullPort) {
    std::unique_ptr<RunTables> long_travel = run_of("Atlantic", 25),
                               short_travel = run_of("Atlantic", 8);
    const DimensionSet& d = long_travel->engine.dimensions; // inside admission
    std::vector<DiagramNotch> notches = {{long_travel.get(), "25"}, {short_travel.get(), "8"}};
    Chart chart = diagram_chart(DiagramKind::PORT_OPENING, notches, {});
    ASSERT_EQ(chart.panels.size(), 2u);
    double reach = 0; // the crank end's steam side: the valve's farthest towards -1
    for (int i = 0; i < POSITION_COUNT; ++i)
        reach = std::fmax(reach, -long_travel->valve[i]);
    ASSERT_GT(reach - d.steam_lap, d.port_width);
    double top = -INFINITY;
    int steam_areas = 0;
    for (const ChartArea& area : chart.panels[1].areas) {
        bool steam = area.outline.front().y > 0;
        steam_areas += steam;
        for (const ChartPoint& p : area.outline) {
            EXPECT_GE(std::fabs(p.y), d.port_width - 1e-12); // never inside the full port
            if (steam) top = std::fmax(top, p.y);
        }
        // every area begins and ends on the port-width line
        EXPECT_NEAR(std::fabs(area.outline.front().y), d.port_width, 1e-12);
        EXPECT_NEAR(std::fabs(area.outline.back().y), d.port_width, 1e-12);
    }
    EXPECT_EQ(steam_areas, 1); // the 25 deg notch's alone: the 8 deg valve opens 0.5 at most
    EXPECT_NEAR(top, reach - d.steam_lap, 1e-12);
}

// The angle of advance of a valve moved as x = r sin(theta + advance) is that advance, at
// either end, for a maximum between two calculated positions too.
TEST(DiagramFigures, AngleOfAdvanceOfASineMotionWorkedByHand) {
    for (double advance : {30.0, 25.3, -7.0}) {
        SCOPED_TRACE(advance);
        RunTables run{};
        run.engine.dimensions.admission_sign = 1;
        for (int i = 0; i <= POSITION_COUNT; ++i) {
            double theta = radians_by_pi(2.0 * i);
            run.piston[i] = 10 * std::cos(theta); // the head end's dead centre at position 0
            run.valve[i] = 3 * std::sin(theta + radians_by_pi(advance));
        }
        EXPECT_NEAR(angle_of_advance_deg(run, true), advance, 0.01);
        EXPECT_NEAR(angle_of_advance_deg(run, false), advance, 0.01);
    }
}

// Marks at one point: drawn as they stand, or spread so that none covers another.
TEST(DiagramFigures, SpreadMarksNeverCoverEachOther) {
    ChartPanel panel;
    panel.box = {0, 0, 100, 100};
    panel.x = {0, 10, 1, 0};
    panel.left = {0, 10, 1, 0};
    for (int k = 0; k < 5; ++k)
        panel.marks.push_back({{5, 5}, MarkerShape::SQUARE, 0});
    panel.marks.push_back({{9, 9}, MarkerShape::SQUARE, 0}); // clear of the others: it stays
    std::vector<ChartPoint> as_they_stand = placed_marks(panel);
    EXPECT_NEAR(as_they_stand[4].x, 50, 1e-12);
    panel.spread_marks = true;
    std::vector<ChartPoint> spread = placed_marks(panel);
    EXPECT_NEAR(spread[0].x, 50, 1e-12); // the first keeps its point
    EXPECT_NEAR(spread[0].y, 50, 1e-12);
    EXPECT_NEAR(spread[5].x, 90, 1e-12);
    EXPECT_NEAR(spread[5].y, 10, 1e-12);
    for (size_t a = 0; a < spread.size(); ++a)
        for (size_t b = a + 1; b < spread.size(); ++b)
            EXPECT_GE(std::hypot(spread[a].x - spread[b].x, spread[a].y - spread[b].y), 7.2)
                << a << " and " << b;
}
