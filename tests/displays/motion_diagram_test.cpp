// tests/displays/motion_diagram_test.cpp: the empty diagram, the summary screen's panels,
// curve and events, the one key it reads, and the screens of engines with a zero divisor.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/calculation.h"
#include "core/valve_events.h"
#include "displays/key_pictures.h"
#include "displays/motion_diagram.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/main_menu.h"
#include "support/example_engines.h"

namespace {

const Panel DIAGRAM = panel_at(0.57, 0.62, 0.40, 0.34);
const Panel TITLE = panel_at(0.05, 0.90, 0.45, 0.07);
const Panel EVENTS = panel_at(0.57, 0.03, 0.40, 0.52);
const Panel ENGINE = panel_at(0.03, 0.03, 0.49, 0.85);

// The pixel of a curve point of position i, as the summary scales it.
PixelPoint curve_point(const MechanismState& s, int i) {
    const DimensionSet& d = s.current_record.dimensions;
    return panel_to_pixels(DIAGRAM, 0.5 + 0.8 * s.piston_travel[i] / d.stroke,
                           0.5 + s.valve_travel[i] / (6 * d.steam_lap));
}

class MotionDiagramTest : public ::testing::Test {
  protected:
    void TearDown() override { stop_pictures(); }

    // The summary of an example engine at an angle, as the menu's choice 2 shows it; returns
    // the picture taken at its key.
    ShownScreen summary_of(const std::string& engine, double angle_deg,
                           void (*change)(MechanismState&) = nullptr) {
        state = example_state(example_engine(engine));
        copy_dimensions_to_edit(*state);
        calculate_and_centre(*state, angle_deg);
        if (change) change(*state);
        dir = start_pictured_graphics();
        set_key_codes("x");
        show_summary(*state);
        EXPECT_EQ(key_picture_count(dir), 1);
        return key_picture(dir, 1);
    }
    std::unique_ptr<MechanismState> state; // of the last summary_of
    std::string dir;                       // the pictures of the last summary_of
};

TEST_F(MotionDiagramTest, WithoutSummaryDrawsTheEmptyDiagramOnlyAndReadsNoKey) {
    start_graphics(GRAPHICS_MODE_HIGH);
    set_key_codes(""); // a key read would end the program
    show_empty_motion_diagram();
    EXPECT_EQ(get_background_colour(), LIGHTGRAY);
    EXPECT_EQ(get_colour(), BLUE);
    ShownScreen s = shown_now();
    // corners 364..619 by 19..182 in blue, cyan inside
    for (auto [x, y] : {std::pair{364, 19}, {619, 19}, {364, 182}, {619, 182}})
        EXPECT_EQ(s.at(x, y), BLUE);
    EXPECT_EQ(s.at(364, 18), LIGHTGRAY);
    EXPECT_EQ(s.at(620, 182), LIGHTGRAY);
    EXPECT_EQ(s.at(370, 30), CYAN);
    // eleven verticals at the tenths of the stroke, three horizontals at mid travel and the laps
    for (int i = 0; i <= 10; ++i) {
        PixelPoint p = panel_to_pixels(DIAGRAM, 0.10 + 0.08 * i, 0.25);
        EXPECT_EQ(s.at(p), BLUE) << i;
        EXPECT_EQ(s.at(p.column + 1, p.row), CYAN) << i;
    }
    for (double y : {0.5, 0.5 + 1.0 / 6, 0.5 - 1.0 / 6}) {
        PixelPoint p = panel_to_pixels(DIAGRAM, 0.05, y);
        EXPECT_EQ(s.at(p), BLUE) << y;
        EXPECT_EQ(s.at(p.column, p.row - 1), CYAN) << y;
    }
    EXPECT_EQ(s.count(WHITE, 0, 0, 639, 479), 0); // no curve
    // nothing outside the panel and its labels: "Valve motion" at its left, the rest below
    EXPECT_EQ(s.count(LIGHTGRAY, 0, 0, 639, 479) + s.count(BLUE, 0, 0, 639, 479) +
                  s.count(CYAN, 0, 0, 639, 479),
              640 * 480);
    EXPECT_EQ(s.count(BLUE, 0, 0, 330, 479) + s.count(BLUE, 331, 200, 639, 479), 0);
    EXPECT_GT(s.count(BLUE, 331, 19, 363, 182), 50);   // "Valve motion"
    EXPECT_GT(s.count(BLUE, 364, 183, 639, 199), 100); // "Piston motion"
}

TEST_F(MotionDiagramTest, SummaryPanelsHaveTheirPlacesAndColours) {
    ShownScreen s = summary_of("Atlantic", 20);
    struct Case {
        const Panel& panel;
        int border, fill;
        int left, top, right, bottom;
    } cases[] = {
        {DIAGRAM, BLUE, CYAN, 364, 19, 619, 182},
        {TITLE, WHITE, RED, 31, 14, 319, 47}, // 287.55 right, 14.37 top, 47.9 bottom
        {EVENTS, RED, WHITE, 364, 215, 619, 464},
        {ENGINE, BLUE, WHITE, 19, 57, 332, 464}, // 332.28 right, 57.48 top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left * 1000 + c.top);
        PixelPoint lower_left = panel_to_pixels(c.panel, 0, 0),
                   upper_right = panel_to_pixels(c.panel, 1, 1);
        EXPECT_EQ(lower_left.column, c.left);
        EXPECT_EQ(upper_right.row, c.top);
        EXPECT_EQ(upper_right.column, c.right);
        EXPECT_EQ(lower_left.row, c.bottom);
        for (auto [x, y] :
             {std::pair{c.left, c.top}, {c.right, c.top}, {c.left, c.bottom}, {c.right, c.bottom}})
            EXPECT_EQ(s.at(x, y), c.border);
        EXPECT_EQ(s.at(c.left + 1, c.bottom - 1), c.fill);
        EXPECT_EQ(s.at(c.right - 1, c.top + 1), c.fill);
    }
    // texts: white title on red, red events on white, blue list and red values on white
    EXPECT_GT(s.count_inside(WHITE, TITLE), 200);
    EXPECT_GT(s.count_inside(RED, EVENTS), 1500);
    PixelPoint list_top = panel_to_pixels(ENGINE, 0, 0.96),
               values_top = panel_to_pixels(ENGINE, 0, 0.215);
    EXPECT_GT(s.count(BLUE, 20, list_top.row, 331, values_top.row - 1), 3000);
    EXPECT_EQ(s.count(RED, 20, list_top.row, 331, values_top.row - 1), 0);
    EXPECT_GT(s.count(RED, 20, values_top.row, 331, 463), 1000);
    EXPECT_EQ(s.count(BLUE, 20, values_top.row, 331, 463), 0);
}

TEST_F(MotionDiagramTest, CurvePassesThroughEveryPositionAndLiesInTheDiagram) {
    for (double angle : {-20.0, 0.0, 20.0, 25.0}) {
        SCOPED_TRACE(angle);
        ShownScreen s = summary_of("Atlantic", angle);
        PixelPoint lower_left = panel_to_pixels(DIAGRAM, 0, 0),
                   upper_right = panel_to_pixels(DIAGRAM, 1, 1);
        for (int i = 0; i < POSITION_COUNT; ++i) {
            PixelPoint p = curve_point(*state, i);
            EXPECT_EQ(s.at(p), WHITE) << i;
            EXPECT_GT(p.column, lower_left.column);
            EXPECT_LT(p.column, upper_right.column);
            EXPECT_GT(p.row, upper_right.row);
            EXPECT_LT(p.row, lower_left.row);
        }
        // white inside the diagram is the curve alone: within the points' bounding box
        int left = 639, right = 0, top = 479, bottom = 0;
        for (int i = 0; i < POSITION_COUNT; ++i) {
            PixelPoint p = curve_point(*state, i);
            left = std::min<int>(left, p.column), right = std::max<int>(right, p.column);
            top = std::min<int>(top, p.row), bottom = std::max<int>(bottom, p.row);
        }
        EXPECT_EQ(s.count_inside(WHITE, DIAGRAM), s.count(WHITE, left, top, right, bottom));
    }
}

// Exactly one key code is read: the second code of an extended key is left for the menu,
// which ignores it.
TEST_F(MotionDiagramTest, SummaryReadsOneKeyCodeAndClearsTheScreen) {
    struct Case {
        std::string keys;
        int next; // the code left unread
    };
    const Case cases[] = {{"xy", 'y'},
                          {" y", 'y'},
                          {"\ry", 'y'},
                          {std::string("\0\x4dy", 3), 0x4d},
                          {std::string("\0\x3by", 3), 0x3b}};
    auto fresh = example_state(example_engine("Mogul"));
    calculate_and_centre(*fresh, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.keys[0]));
        start_graphics(GRAPHICS_MODE_HIGH);
        set_key_codes(c.keys);
        show_summary(*fresh);
        // the whole screen is background, light grey; the text size is the normal one
        EXPECT_EQ(shown_now().count(LIGHTGRAY, 0, 0, 639, 479), 640 * 480);
        EXPECT_EQ(get_background_colour(), LIGHTGRAY);
        EXPECT_EQ(read_key(), c.next);
    }
}

TEST_F(MotionDiagramTest, SummaryRecomputesTheEvents) {
    auto fresh = example_state(example_engine("Atlantic"));
    MechanismState& s = *fresh;
    calculate_and_centre(s, 20);
    start_graphics(GRAPHICS_MODE_HIGH);
    s.valve_events[HEAD_ADMISSION] = 999;
    set_key_codes("x");
    show_summary(s);
    double first[EVENT_COUNT];
    std::copy(s.valve_events, s.valve_events + EVENT_COUNT, first);
    EXPECT_NE(first[HEAD_ADMISSION], 999);
    calculate_and_centre(s, 10);
    set_key_codes("x");
    show_summary(s);
    EXPECT_NE(s.valve_events[HEAD_CUT_OFF], first[HEAD_CUT_OFF]);
    for (int i = 0; i < EVENT_COUNT; ++i)
        EXPECT_FALSE(std::isnan(s.valve_events[i])) << i;
}

// The screen draws the summary it is given and changes nothing in the state.
TEST_F(MotionDiagramTest, SummaryScreenOnlyReadsTheState) {
    auto fresh = example_state(example_engine("Atlantic"));
    MechanismState& s = *fresh;
    copy_dimensions_to_edit(s);
    calculate_and_centre(s, 20);
    ValveSummary summary = compute_valve_summary(s);
    auto before = std::make_unique<MechanismState>();
    std::memcpy(before.get(), &s, sizeof s);
    start_graphics(GRAPHICS_MODE_HIGH);
    set_key_codes("x");
    show_summary_screen(s, summary);
    EXPECT_EQ(std::memcmp(&s, before.get(), sizeof s), 0);
}

// The band of one line of the events table in a picture and in a screen that shows only the
// expected text there; equal when the picture shows exactly that text.
::testing::AssertionResult events_line_shows(const ShownScreen& s, double y, const char* text) {
    start_graphics(GRAPHICS_MODE_HIGH);
    set_background_colour(LIGHTGRAY);
    Panel panel{};
    fill_panel(panel, 0.57, 0.03, 0.40, 0.52, RED, WHITE);
    panel_printf(panel, 0.05, y, "%s", text);
    ShownScreen expected = shown_now();
    PixelPoint at = panel_to_pixels(panel, 0.05, y);
    int differing = 0;
    for (int row = at.row; row < at.row + 12; ++row)
        for (int column = at.column; column < 619; ++column)
            differing += s.at(column, row) != expected.at(column, row);
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from \"" << text << "\"";
}

TEST_F(MotionDiagramTest, EventNotFoundShowsNone) {
    // a steam lap beyond the valve's travel: the steam port never opens at either end
    ShownScreen s = summary_of(
        "Atlantic", 20, [](MechanismState& m) { m.current_record.dimensions.steam_lap = 10; });
    EXPECT_TRUE(std::isnan(state->valve_events[HEAD_ADMISSION]));
    EXPECT_TRUE(events_line_shows(s, 0.77, "Admission     none % (before dead centre)"));
    EXPECT_TRUE(events_line_shows(s, 0.72, "Cut-off       none % "));
    EXPECT_TRUE(events_line_shows(s, 0.36, "Admission     none % (before dead centre)"));
    EXPECT_TRUE(events_line_shows(s, 0.31, "Cut-off       none % "));
    EXPECT_FALSE(events_line_shows(s, 0.67, "Exhaust       none % ")); // found: a number
}

TEST_F(MotionDiagramTest, ZeroDivisorLeavesOutTheCurveAndDrawsTheRest) {
    struct Case {
        const char* what;
        void (*change)(MechanismState&);
    } cases[] = {
        {"stroke", [](MechanismState& m) { m.current_record.dimensions.stroke = 0; }},
        {"steam lap", [](MechanismState& m) { m.current_record.dimensions.steam_lap = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownScreen s = summary_of("Atlantic", 20, c.change);
        EXPECT_EQ(s.count_inside(WHITE, DIAGRAM), 0);
        EXPECT_GT(s.count_inside(BLUE, DIAGRAM), 2000); // the grid
        PixelPoint lap_line = panel_to_pixels(DIAGRAM, 0.05, 0.5 + 1.0 / 6);
        EXPECT_EQ(s.at(lap_line), BLUE);
        EXPECT_GT(s.count_inside(RED, EVENTS), 1000);
        EXPECT_GT(s.count_inside(BLUE, ENGINE), 3000);
        EXPECT_GT(s.count_inside(RED, ENGINE), 1000);
        EXPECT_GT(s.count_inside(WHITE, TITLE), 200);
    }
}

// The summary of the typical session's engine and angle, pixel for pixel.
TEST_F(MotionDiagramTest, SummaryScreenMatchesItsGoldenPicture) {
    struct Case {
        const char* engine;
        double angle;
        const char* golden;
    } cases[] = {{"Atlantic", 20, "summary_atlantic_20"}, {"Mogul", -12.5, "summary_mogul_-12.5"}};
    for (const Case& c : cases) {
        summary_of(c.engine, c.angle);
        EXPECT_TRUE(picture_matches_golden(dir, 1, c.golden));
    }
}

} // namespace
