// displays/schematic.cpp: the fixed, labelled drawing of both lifting-arm arrangements.
// Needs graphics start-up and the panel operations; reads no engine data.
#include "displays/schematic.h"

#include "displays/centre_line.h"
#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/graphics.h"

namespace {
struct WorldPoint {
    double x, y;
};
struct Segment {
    WorldPoint from, to;
};

// Centre and dimension lines, dashed light grey.
constexpr Segment CENTRE_LINES[] = {
    {{0.05, 0.43}, {0.95, 0.43}},    // piston axis through the axle
    {{0.14, 0.30}, {0.14, 0.90}},    // vertical through the axle
    {{0.14, 0.78}, {0.25, 0.78}},    // axle to weighshaft, horizontal (item 5)
    {{0.385, 0.58}, {0.385, 0.87}},  // vertical through the link pivot
    {{0.14, 0.85}, {0.385, 0.85}},   // axle to link pivot, horizontal (item 3)
    {{0.25, 0.80}, {0.25, 0.65}},    // vertical through the weighshaft
    {{0.09, 0.71}, {0.30, 0.71}},    // horizontal through the weighshaft
    {{0.06, 0.73}, {0.06, 0.43}},    // axle to link pivot, vertical (item 4)
    {{0.346, 0.90}, {0.43, 0.52}},   // centre line of the expansion link
    {{0.36, 0.52}, {0.385, 0.73}},   // link pivot through the eccentric rod pin
    {{0.36, 0.65}, {0.39, 0.51}},    // parallel to the link's centre line through the pin
    {{0.375, 0.53}, {0.42, 0.542}},  // backset distance
    {{0.10, 0.71}, {0.10, 0.43}},    // axle to weighshaft, vertical (item 6)
    {{0.395, 0.72}, {0.399, 0.673}}, // extension line at the die block
    {{0.825, 0.75}, {0.82, 0.797}},  // extension line at the radius rod joint
    {{0.396, 0.70}, {0.82, 0.78}},   // along the radius rod (item 9)
    {{0.05, 0.73}, {0.42, 0.73}},    // horizontal through the link pivot
    {{0.402, 0.53}, {0.44, 0.50}},   // leader to "backset distance"
    {{0.93, 0.69}, {0.93, 0.43}},    // axis to valve spindle (item 14)
    {{0.455, 0.055}, {0.83, 0.12}},  // along the lower radius rod (item 23)
};

constexpr double PIN_RADIUS = 0.005;
constexpr double AXLE_RADIUS = 0.01;

struct Label {
    const char* text;
    WorldPoint at;
};
constexpr Label ITEM_LABELS[] = {
    {"6", {0.083, 0.60}},   {"7", {0.36, 0.67}},  {"0", {0.30, 0.62}},  {"2", {0.16, 0.49}},
    {"11", {0.87, 0.36}},   {"4", {0.04, 0.62}},  {"5", {0.19, 0.82}},  {"0", {0.50, 0.40}},
    {"3", {0.25, 0.89}},    {"8", {0.39, 0.61}},  {"9", {0.59, 0.78}},  {"10", {0.26, 0.69}},
    {"12", {0.79, 0.41}},   {"13", {0.84, 0.47}}, {"14", {0.94, 0.59}}, {"15", {0.87, 0.61}},
    {"16", {0.805, 0.745}}, {"22", {0.44, 0.20}}, {"23", {0.65, 0.08}},
};

Panel schematic_panel;

// One member path: a move to the first point and lines to the others.
template <size_t N> void draw_path(const WorldPoint (&points)[N], bool continue_path = false) {
    const Panel& p = schematic_panel;
    if (!continue_path) panel_move_to(p, points[0].x, points[0].y);
    for (size_t i = continue_path ? 0 : 1; i < N; ++i)
        panel_line_to(p, points[i].x, points[i].y);
}

// Pins are circles; they leave the current point where it is.
void draw_pins(std::initializer_list<WorldPoint> pins) {
    for (const WorldPoint& pin : pins)
        panel_circle(schematic_panel, pin.x, pin.y, PIN_RADIUS);
}

void draw_centre_lines() {
    const Panel& p = schematic_panel;
    set_line_style(USERBIT_LINE, CENTRE_LINE_PATTERN, NORM_WIDTH);
    for (const Segment& s : CENTRE_LINES) {
        panel_move_to(p, s.from.x, s.from.y);
        panel_line_to(p, s.to.x, s.to.y);
    }
    // the backset angle between lines 10 and 11; arcs are never dashed
    panel_arc(p, 0.385, 0.73, 260, 285, 0.12);
}

void draw_members() {
    const Panel& p = schematic_panel;
    set_line_style(SOLID_LINE, 1, NORM_WIDTH);
    set_colour(RED); // main crank and connecting rod
    constexpr WorldPoint crank[] = {{0.14, 0.43}, {0.21, 0.375}, {0.87, 0.43}};
    panel_move_to(p, crank[0].x, crank[0].y);
    panel_circle(p, 0.14, 0.43, AXLE_RADIUS);
    panel_line_to(p, crank[1].x, crank[1].y);
    draw_pins({{0.22, 0.375}});
    panel_line_to(p, crank[2].x, crank[2].y);
    draw_pins({{0.87, 0.43}});

    set_colour(BLUE); // on from the crosshead pin: arm, drop link, anchor link, lever
    constexpr WorldPoint lever[] = {{0.82, 0.43}, {0.82, 0.35}, {0.91, 0.37}, {0.825, 0.75}};
    draw_path(lever, true);
    draw_pins({{0.82, 0.35}, {0.91, 0.37}, {0.825, 0.75}});
    constexpr WorldPoint spindle[] = {{0.835, 0.69}, {0.95, 0.69}};
    draw_path(spindle);
    draw_pins({{0.837, 0.69}});
    constexpr WorldPoint radius_rod[] = {{0.825, 0.75}, {0.33, 0.66}, {0.25, 0.71}};
    draw_path(radius_rod);
    draw_pins({{0.33, 0.66}, {0.25, 0.71}});
    constexpr WorldPoint eccentric[] = {{0.14, 0.43}, {0.15, 0.51}, {0.368, 0.60}, {0.385, 0.73}};
    draw_path(eccentric);
    draw_pins({{0.15, 0.51}, {0.368, 0.60}, {0.385, 0.73}, {0.399, 0.673}});
    constexpr WorldPoint lower_rod[] = {{0.399, 0.073}, {0.825, 0.15}};
    draw_path(lower_rod);
    draw_pins({{0.399, 0.073}, {0.825, 0.15}});
    constexpr WorldPoint lower_arm[] = {{0.30, 0.30}, {0.42, 0.26}, {0.45, 0.08}};
    draw_path(lower_arm);
    draw_pins({{0.30, 0.30}, {0.42, 0.26}, {0.45, 0.08}});

    panel_arc(p, 0.79, 0.89, 187, 207, 0.424); // slot of the upper expansion link
    panel_arc(p, 0.79, 0.29, 187, 207, 0.424); // and of the lower one
}

void draw_captions() {
    const Panel& p = schematic_panel;
    panel_printf(p, 0.42, 0.86, "RADIUS ROD LOCATED BY DIE ON LIFTING ARM");
    panel_printf(p, 0.47, 0.28, "RADIUS ROD SUSPENDED FROM LIFTING ARM");
    set_colour(GREEN);
    panel_printf(p, 0.05, 0.97, "(Numbers refer to items in data entry box above)");
    panel_printf(p, 0.85, 0.75, "to valve");
    panel_printf(p, 0.45, 0.54, "backset distance");
    for (const Label& label : ITEM_LABELS)
        panel_printf(p, label.at.x, label.at.y, "%s", label.text);
}
} // namespace

void draw_mechanism_schematic() {
    start_graphics(GRAPHICS_MODE_HIGH);
    fill_panel(schematic_panel, 0.15, 0.01, 0.70, 0.70, LIGHTGRAY, WHITE);
    draw_centre_lines();
    draw_members();
    draw_captions();
}
