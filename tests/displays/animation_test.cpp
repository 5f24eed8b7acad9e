// tests/displays/animation_test.cpp: the animation's steps driven by key scripts: the trace,
// the wrap after position 179, the keys that end it, the valve over its ports, the erase,
// the figure of each lifting-arm arrangement and the drawings a zero divisor leaves out.
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/calculation.h"
#include "displays/animation.h"
#include "displays/key_pictures.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "support/example_engines.h"

namespace {

const Panel TRACE = panel_at(0.57, 0.62, 0.40, 0.34);
const Panel CHEST = panel_at(0.10, 0.62, 0.35, 0.34);
const Panel LINKAGE = panel_at(0.10, 0.02, 0.80, 0.55);
constexpr double R = 1.0 / 14; // one port width in the valve chest

PixelPoint trace_pixel(double wx, double wy) {
    return panel_to_pixels(TRACE, wx, wy);
}

// Trace points of positions 0 to 2 put by hand, with their places worked out by hand: the
// stroke spans 0.1 to 0.9 of the panel (head end right), three steam laps each side of mid
// travel span its height.
struct HandTracePoint {
    double piston_strokes, valve_laps; // the table entries, in strokes and in steam laps
    double wx, wy;                     // where the trace must pass
};
constexpr HandTracePoint HAND_TRACE[] = {
    {0.5, 0, 0.9, 0.5},      // head-end dead centre, valve at mid travel
    {-0.25, 1.5, 0.3, 0.75}, // a quarter stroke from the middle towards the crank end
    {0, -1.5, 0.5, 0.25},    // mid stroke
};
void put_hand_trace(MechanismState& s) {
    const DimensionSet& d = s.current_record.dimensions;
    for (int i = 0; i < 3; ++i) {
        s.piston_travel[i] = HAND_TRACE[i].piston_strokes * d.stroke;
        s.valve_travel[i] = HAND_TRACE[i].valve_laps * d.steam_lap;
    }
}
PixelPoint hand_trace_pixel(int i) {
    return trace_pixel(HAND_TRACE[i].wx, HAND_TRACE[i].wy);
}

// Yellow pixels of a screen inside a panel, as a set of pixel numbers.
std::vector<int> yellow_in(const ShownScreen& s, const Panel& panel) {
    PixelPoint lower_left = panel_to_pixels(panel, 0, 0),
               upper_right = panel_to_pixels(panel, 1, 1);
    std::vector<int> found;
    for (int y = upper_right.row; y <= lower_left.row; ++y)
        for (int x = lower_left.column; x <= upper_right.column; ++x)
            if (s.at(x, y) == YELLOW) found.push_back(y * 640 + x);
    return found;
}

class AnimationTest : public ::testing::Test {
  protected:
    void TearDown() override { stop_pictures(); }

    // A fresh state with the engine calculated at the angle.
    MechanismState& load(const std::string& engine, double angle_deg) {
        state = example_state(example_engine(engine));
        calculate_and_centre(*state, angle_deg);
        return *state;
    }
    // Runs the animation on the loaded engine with a key script; pictures in dir. Returns the
    // position that would have come next.
    int16_t animate(const std::string& keys) {
        dir = start_pictured_graphics();
        set_key_codes(keys);
        return run_animation(*state);
    }
    std::unique_ptr<MechanismState> state;
    std::string dir;
};

TEST_F(AnimationTest, FirstStepShowsPositionOneAndTracesFromZero) {
    MechanismState& gear = load("Atlantic", 20);
    put_hand_trace(gear);
    animate("M");
    ASSERT_EQ(key_picture_count(dir), 1);
    ShownScreen s = key_picture(dir, 1);
    PixelPoint p0 = hand_trace_pixel(0), p1 = hand_trace_pixel(1);
    EXPECT_EQ(s.at(p0), YELLOW);
    EXPECT_EQ(s.at(p1), YELLOW);
    // the trace is that one short line
    int line_pixels = s.count(YELLOW, std::min(p0.column, p1.column), std::min(p0.row, p1.row),
                              std::max(p0.column, p1.column), std::max(p0.row, p1.row));
    EXPECT_EQ(static_cast<int>(yellow_in(s, TRACE).size()), line_pixels);
    EXPECT_GE(line_pixels, 2);
    // the figure on the screen is the one of position 1
    start_graphics(GRAPHICS_MODE_HIGH);
    set_colour(YELLOW);
    draw_linkage_figure(gear, 1, figure_points(gear, 1), 170, 190);
    EXPECT_EQ(yellow_in(s, LINKAGE), yellow_in(shown_now(), LINKAGE));
}

TEST_F(AnimationTest, MOrMEndsAtOnceAndClearsTheScreen) {
    load("Mogul", 10);
    for (const char* keys : {"M", "m"}) {
        SCOPED_TRACE(keys);
        EXPECT_EQ(animate(keys), 2); // the next position that would have been shown
        EXPECT_EQ(key_picture_count(dir), 1);
        EXPECT_EQ(shown_now().count(LIGHTGRAY, 0, 0, 639, 479), 640 * 480);
        // the line style is solid again: a long line has every pixel
        set_colour(WHITE);
        line(0, 100, 639, 100);
        EXPECT_EQ(shown_now().count(WHITE, 0, 100, 639, 100), 640);
    }
}

TEST_F(AnimationTest, EveryOtherKeyPressMovesOnePosition) {
    load("Mogul", 10);
    const std::string cases[] = {" ",
                                 "x",
                                 "\r",
                                 "1",
                                 "N",
                                 std::string("\0\x4d", 2),
                                 std::string("\0\x48", 2),
                                 std::string("\0\x3b", 2)};
    for (const std::string& key : cases) {
        SCOPED_TRACE(static_cast<int>(key.back()));
        EXPECT_EQ(animate(key + key + "m"), 4);
        EXPECT_EQ(key_picture_count(dir), 3);
    }
}

TEST_F(AnimationTest, StepAtPosition179ClearsTheTraceAndTheNextStartsAgainAtOne) {
    load("Pacific 5in", -25);
    EXPECT_EQ(animate(std::string(179, ' ') + "M"), 2);
    ASSERT_EQ(key_picture_count(dir), 180);
    // the trace so far runs from the head-end dead centre (position 0, piston +stroke/2, drawn
    // at 0.9) through the crank-end one (position 90, -stroke/2, at 0.1) and back: every column
    // between them holds some of it, and no column beyond
    ShownScreen before = key_picture(dir, 178); // position 178
    int head = trace_pixel(0.9, 0).column, crank = trace_pixel(0.1, 0).column;
    int top = trace_pixel(0, 1).row + 1, bottom = trace_pixel(0, 0).row - 1;
    for (int column = trace_pixel(0, 0).column + 1; column < trace_pixel(1, 0).column; ++column)
        EXPECT_EQ(before.count(YELLOW, column, top, column, bottom) > 0,
                  column >= crank && column <= head)
            << column;
    ShownScreen wrapped = key_picture(dir, 179); // position 179, its key not yet read
    EXPECT_EQ(yellow_in(wrapped, TRACE).size(), 0u);
    EXPECT_EQ(wrapped.count(RED, 364, 19, 619, 182), 0); // the diagram covers the red border
    EXPECT_GT(wrapped.count_inside(CYAN, TRACE), 30000);
    // position 1 again: 0 to 1 traced, two degrees from the dead centre, within its column
    ShownScreen again = key_picture(dir, 180);
    std::vector<int> traced = yellow_in(again, TRACE);
    EXPECT_FALSE(traced.empty());
    for (int pixel : traced)
        EXPECT_EQ(pixel % 640, head);
    EXPECT_LT(traced.size(), 20u);
}

TEST_F(AnimationTest, ErasedFigureLeavesOnlyTheNewOneInYellow) {
    MechanismState& gear = load("Pacific 5in", 25);
    animate("  M");
    for (int step : {2, 3}) {
        SCOPED_TRACE(step);
        ShownScreen s = key_picture(dir, step);
        std::string unused = start_pictured_graphics();
        set_colour(YELLOW);
        draw_linkage_figure(gear, step, figure_points(gear, step), 170, 190);
        EXPECT_EQ(yellow_in(s, LINKAGE), yellow_in(shown_now(), LINKAGE));
        // where the previous figure was, red
        EXPECT_GT(s.count_inside(RED, LINKAGE), 100000);
    }
}

TEST_F(AnimationTest, ReadoutShowsTheValveAndPistonOfTheStep) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double valve, piston;
        const char* text;
    } cases[] = {
        {1.5, -2.25, "valve 1.500  piston -2.250"},
        {-0.0625, 13.99, "valve -0.062  piston 13.990"},
        {NaN, NaN, "valve  none  piston  none"}, // a failed construction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MechanismState& gear = load("Atlantic", 20);
        gear.valve_travel[1] = c.valve;
        gear.piston_travel[1] = c.piston;
        animate("M");
        ShownScreen s = key_picture(dir, 1);
        start_graphics(GRAPHICS_MODE_HIGH);
        set_background_colour(LIGHTGRAY);
        Panel readout{};
        fill_panel(readout, 0.12, 0.50, 0.30, 0.05, WHITE, DARKGRAY);
        panel_printf(readout, 0.10, 0.70, "%s", c.text);
        ShownScreen expected = shown_now();
        PixelPoint lower_left = panel_to_pixels(readout, 0, 0),
                   upper_right = panel_to_pixels(readout, 1, 1);
        int differing = 0;
        for (int y = upper_right.row; y <= lower_left.row; ++y)
            for (int x = lower_left.column; x <= upper_right.column; ++x)
                differing += s.at(x, y) != expected.at(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// Columns of the valve chest at a world x, and the colour shown just inside and outside.
void expect_edge(const ShownScreen& s, double wx, double wy, int left_colour, int right_colour) {
    PixelPoint p = panel_to_pixels(CHEST, wx, wy);
    EXPECT_EQ(s.at(p.column - 2, p.row), left_colour) << wx;
    EXPECT_EQ(s.at(p.column + 2, p.row), right_colour) << wx;
}

TEST_F(AnimationTest, OutsideAdmissionValveAtMidTravelOverlapsThePortsByTheLap) {
    MechanismState& gear = load("Mogul", 10);
    gear.valve_travel[1] = 0;
    animate("M");
    ShownScreen s = key_picture(dir, 1);
    const double lap = R * 2 / 3; // S': the lap of 1.0 is two thirds of the 1.5 port width r
    // the face from 4r - S' to 10r + S', the cavity from 5r to 9r
    expect_edge(s, 4 * R - lap, 0.45, DARKGRAY, YELLOW);
    expect_edge(s, 10 * R + lap, 0.45, YELLOW, DARKGRAY);
    expect_edge(s, 5 * R, 0.45, YELLOW, DARKGRAY);
    expect_edge(s, 9 * R, 0.45, DARKGRAY, YELLOW);
    // the back from 4r to 10r, the port face below in cyan with its gaps
    expect_edge(s, 4 * R, 0.55, DARKGRAY, YELLOW);
    expect_edge(s, 10 * R, 0.55, YELLOW, DARKGRAY);
    expect_edge(s, 4 * R, 0.2, CYAN, DARKGRAY);
    expect_edge(s, 5 * R, 0.2, DARKGRAY, CYAN);
    expect_edge(s, 6 * R, 0.2, CYAN, DARKGRAY);
    expect_edge(s, 8 * R, 0.2, DARKGRAY, CYAN);
    PixelPoint back_top = panel_to_pixels(CHEST, 0, 0.6);
    EXPECT_EQ(s.count(YELLOW, 0, 0, 300, back_top.row - 1), 0); // nothing above the valve's back
}

TEST_F(AnimationTest, InsideAdmissionValveHasAHeadOfPortAndLapAtEachEnd) {
    MechanismState& gear = load("Atlantic", 20);
    gear.valve_travel[1] = 0;
    animate("M");
    ShownScreen s = key_picture(dir, 1);
    const double lap = R * 0.6875; // S': the lap of 1.375 is 0.6875 of the 2.0 port width r
    expect_edge(s, 3 * R, 0.5, DARKGRAY, YELLOW); // the valve, 8r wide about the middle
    expect_edge(s, 11 * R, 0.5, YELLOW, DARKGRAY);
    for (double y : {0.35, 0.65}) {
        expect_edge(s, 4 * R + lap, y, YELLOW, DARKGRAY); // grooves leave heads of r + S'
        expect_edge(s, 10 * R - lap, y, DARKGRAY, YELLOW);
    }
    for (double y : {0.15, 0.85}) {
        expect_edge(s, 3 * R, y, CYAN, DARKGRAY);
        expect_edge(s, 4 * R, y, DARKGRAY, CYAN);
        expect_edge(s, 6 * R, y, CYAN, DARKGRAY);
        expect_edge(s, 8 * R, y, DARKGRAY, CYAN);
        expect_edge(s, 10 * R, y, CYAN, DARKGRAY);
        expect_edge(s, 11 * R, y, DARKGRAY, CYAN);
    }
}

TEST_F(AnimationTest, AdmissionSignNeitherDrawsNoValveChest) {
    MechanismState& gear = load("Atlantic", 20);
    gear.current_record.dimensions.admission_sign = 0.5;
    put_hand_trace(gear);
    animate(" M");
    ShownScreen s = key_picture(dir, 2);
    EXPECT_EQ(s.count_inside(LIGHTGRAY, CHEST),
              s.count_inside(LIGHTGRAY, CHEST) + s.count_inside(DARKGRAY, CHEST) +
                  s.count_inside(CYAN, CHEST) + s.count_inside(YELLOW, CHEST));
    EXPECT_GT(yellow_in(s, LINKAGE).size(), 200u); // the rest runs
    EXPECT_EQ(s.at(hand_trace_pixel(2)), YELLOW);
}

TEST_F(AnimationTest, ZeroDivisorLeavesOutOnlyTheDrawingThatDividesByIt) {
    struct Case {
        const char* what;
        double DimensionSet::*zeroed;
        bool trace, valve, figure;
    } cases[] = {
        {"connecting rod", &DimensionSet::connecting_rod_length, true, true, false},
        {"stroke", &DimensionSet::stroke, false, true, true},
        {"steam lap", &DimensionSet::steam_lap, false, true, true},
        {"port width", &DimensionSet::port_width, true, false, true},
        {"radius rod", &DimensionSet::radius_rod_length, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MechanismState& gear = load("Atlantic", 20);
        gear.current_record.dimensions.*c.zeroed = 0;
        animate("  M");
        ASSERT_EQ(key_picture_count(dir), 3);
        ShownScreen s = key_picture(dir, 3);
        EXPECT_EQ(yellow_in(s, TRACE).size() > 0, c.trace);
        EXPECT_EQ(s.count_inside(YELLOW, CHEST) > 0, c.valve);
        EXPECT_GT(s.count_inside(CYAN, CHEST), 5000); // the port faces are there in every case
        EXPECT_EQ(yellow_in(s, LINKAGE).size() > 0, c.figure);
        EXPECT_GT(s.count_inside(WHITE, LINKAGE), 200); // axis, readout and status
    }
}

// A made-up figure whose members lie apart, to see which are drawn for each arrangement.
FigurePoints spread_figure() {
    FigurePoints f{};
    auto put = [&](LinkagePoint k, double x, double y) { f.x[k] = x, f.y[k] = y; };
    put(CRANK_PIN, 0.15, 0.45);
    put(CROSSHEAD_PIN, 0.60, 0.35);
    put(RETURN_CRANK_PIN, 0.20, 0.30);
    put(ECCENTRIC_ROD_FOOT, 0.35, 0.20);
    put(LINK_PIVOT, 0.35, 0.60);
    put(LIFTING_ARM_END, 0.45, 0.75);
    put(SUSPENSION_POINT, 0.55, 0.62);
    put(DIE_BLOCK, 0.36, 0.66);
    put(RADIUS_ROD_JOINT, 0.80, 0.70);
    put(LEVER_FOOT, 0.82, 0.15);
    put(DROP_LINK_FOOT, 0.70, 0.12);
    put(VALVE_SPINDLE_JOINT, 0.81, 0.85);
    put(WEIGHSHAFT, 0.45, 0.92);
    put(LINK_ARC_CENTRE, 0.60, 0.50);
    return f;
}

// Whether any pixel within one of the world point is yellow.
bool yellow_near(const ShownScreen& s, double wx, double wy) {
    PixelPoint p = panel_to_pixels(LINKAGE, wx, wy);
    return s.count(YELLOW, p.column - 1, p.row - 1, p.column + 1, p.row + 1) > 0;
}
bool member_drawn(const ShownScreen& s, const FigurePoints& f, LinkagePoint a, LinkagePoint b) {
    return yellow_near(s, (f.x[a] + f.x[b]) / 2, (f.y[a] + f.y[b]) / 2);
}

TEST_F(AnimationTest, FigureDrawsTheRadiusRodOfEachArrangement) {
    struct Case {
        double support;
        bool arm_end_to_joint, suspension_to_die, die_to_joint, suspension_link;
    } cases[] = {
        {1, true, false, false, false},
        {-1, false, true, true, true},
    };
    FigurePoints f = spread_figure();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.support);
        auto fresh = std::make_unique<MechanismState>();
        MechanismState& gear = *fresh;
        gear.current_record.dimensions.radius_rod_support = c.support;
        gear.current_record.dimensions.connecting_rod_length = 100;
        gear.current_record.dimensions.radius_rod_length = 20;
        start_graphics(GRAPHICS_MODE_HIGH);
        set_colour(YELLOW);
        draw_linkage_figure(gear, 0, f, 170, 190);
        ShownScreen s = shown_now();
        EXPECT_EQ(member_drawn(s, f, LIFTING_ARM_END, RADIUS_ROD_JOINT), c.arm_end_to_joint);
        EXPECT_EQ(member_drawn(s, f, SUSPENSION_POINT, DIE_BLOCK), c.suspension_to_die);
        EXPECT_EQ(member_drawn(s, f, DIE_BLOCK, RADIUS_ROD_JOINT), c.die_to_joint);
        EXPECT_EQ(member_drawn(s, f, LIFTING_ARM_END, SUSPENSION_POINT), c.suspension_link);
        // the members every figure has
        const LinkagePoint chain[][2] = {
            {CRANK_PIN, CROSSHEAD_PIN},       {RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT},
            {ECCENTRIC_ROD_FOOT, LINK_PIVOT}, {RADIUS_ROD_JOINT, LEVER_FOOT},
            {LEVER_FOOT, DROP_LINK_FOOT},     {RADIUS_ROD_JOINT, VALVE_SPINDLE_JOINT},
            {WEIGHSHAFT, LIFTING_ARM_END},
        };
        for (const auto& m : chain)
            EXPECT_TRUE(member_drawn(s, f, m[0], m[1])) << m[0] << "-" << m[1];
        EXPECT_TRUE(yellow_near(s, 0.15, 0.40)); // crank: axle to crank pin
        EXPECT_TRUE(yellow_near(s, 0.70, 0.25)); // drop link up to the axis
        EXPECT_TRUE(yellow_near(s, 0.70, 0.35));
        EXPECT_FALSE(yellow_near(s, 0.70, 0.40)); // and no further
        EXPECT_TRUE(yellow_near(s, 0.60, 0.37));  // the tick across the crosshead
        EXPECT_TRUE(yellow_near(s, 0.85, 0.85));  // the spindle, 0.05 to the right of its joint
        EXPECT_TRUE(yellow_near(s, 0.45, 0.94));  // the weighshaft cross
        EXPECT_TRUE(yellow_near(s, 0.47, 0.92));
        // the link arc: radius 20 / 200 of the panel width, its middle at 180 degrees
        PixelPoint centre = panel_to_pixels(LINKAGE, 0.60, 0.50);
        int radius = static_cast<int>(639 * 0.80 * 0.1);
        EXPECT_GT(s.count(YELLOW, centre.column - radius - 1, centre.row - 3,
                          centre.column - radius + 1, centre.row + 3),
                  0);
        EXPECT_EQ(s.count(YELLOW, centre.column + radius - 1, centre.row - 3,
                          centre.column + radius + 1, centre.row + 3),
                  0);
    }
}

TEST_F(AnimationTest, ScreensOfBothAdmissionsAndArrangementsMatchTheirGoldenPictures) {
    struct Case {
        const char* engine;
        double angle;
        int step;
        const char* golden;
    } cases[] = {
        {"Atlantic", 20, 30, "animation_atlantic_20_30"},
        {"Mogul", -12.5, 60, "animation_mogul_-12.5_60"},
        {"Pacific 5in", 25, 120, "animation_pacific_25_120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        load(c.engine, c.angle);
        animate(std::string(static_cast<size_t>(c.step - 1), ' ') + "M");
        EXPECT_TRUE(picture_matches_golden(dir, c.step, c.golden));
    }
}

} // namespace
