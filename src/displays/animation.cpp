// displays/animation.cpp: steps the gear of the last run through its crank positions, a key a
// step, erasing each figure by drawing it again in the linkage panel's red.
// Needs the point, valve and piston tables of the last run and the motion diagram.
#include "displays/animation.h"

#include <cmath>
#include <cstdio>

#include "core/cylinder_line.h"
#include "core/solver.h"
#include "displays/centre_line.h"
#include "displays/motion_diagram.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

// [SECTION] Panels and scales

Panel trace_panel;       // the motion diagram's place; the curve is traced into it
Panel valve_chest_panel; // section of the valve chest with the valve over the ports
// NOTE: given its place from the start, so a figure can be drawn before the first fill.
Panel linkage_panel = {0.10, 0.02, 0.80, 0.55, RED, RED};
Panel key_help_panel;
Panel status_panel;
Panel readout_panel; // valve and piston position, refilled every step

constexpr double PORT_UNIT = 1.0 / 14; // r: one port width in the valve chest

// The points a figure is drawn through (the axle is the linkage origin).
constexpr LinkagePoint FIGURE_POINTS[] = {
    CRANK_PIN,       CROSSHEAD_PIN,       RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT, LINK_PIVOT,
    LIFTING_ARM_END, SUSPENSION_POINT,    DIE_BLOCK,        RADIUS_ROD_JOINT,   LEVER_FOOT,
    DROP_LINK_FOOT,  VALVE_SPINDLE_JOINT, WEIGHSHAFT,       LINK_ARC_CENTRE,
};

const DimensionSet& dims(const MechanismState& s) {
    return s.current_record.dimensions;
}

// [SECTION] Set-up

// Port faces in cyan: one along the bottom for outside admission, two for inside.
void draw_valve_chest(const MechanismState& s) {
    const double r = PORT_UNIT, A = dims(s).admission_sign;
    if (A != 1 && A != -1) return; // no valve chest for a switch that is neither
    fill_panel(valve_chest_panel, 0.10, 0.62, 0.35, 0.34, DARKGRAY, DARKGRAY);
    if (A == -1) {
        // steam ports 4r..5r and 9r..10r, exhaust port 6r..8r
        panel_bar(valve_chest_panel, 0, 0, 4 * r, 0.4, CYAN);
        panel_bar(valve_chest_panel, 5 * r, 0, r, 0.4, CYAN);
        panel_bar(valve_chest_panel, 8 * r, 0, r, 0.4, CYAN);
        panel_bar(valve_chest_panel, 10 * r, 0, 4 * r, 0.4, CYAN);
        return;
    }
    for (double y : {0.0, 0.7}) {
        panel_bar(valve_chest_panel, 0, y, 3 * r, 0.3, CYAN);
        panel_bar(valve_chest_panel, 4 * r, y, 2 * r, 0.3, CYAN);
        panel_bar(valve_chest_panel, 8 * r, y, 2 * r, 0.3, CYAN);
        panel_bar(valve_chest_panel, 11 * r, y, 3 * r, 0.3, CYAN);
    }
}

void draw_fixed_panels(const MechanismState& s) {
    fill_panel(linkage_panel, 0.10, 0.02, 0.80, 0.55, RED, RED);
    fill_panel(key_help_panel, 0.68, 0.45, 0.20, 0.10, WHITE, DARKGRAY);
    panel_printf(key_help_panel, 0.10, 0.80, "SPACEBAR TO MOVE");
    panel_printf(key_help_panel, 0.10, 0.40, "KEY 'M' FOR MENU");
    fill_panel(status_panel, 0.20, 0.03, 0.60, 0.05, WHITE, CYAN);
    panel_printf(status_panel, 0.02, 0.70, "Engine: %-20s -  Lifting arm at %3.1f deg.",
                 s.current_record.name, degrees_by_pi(s.lifting_arm_angle));
}

// [SECTION] One step

void draw_trace(const MechanismState& s, int i) {
    double x0, y0, x1, y1;
    // traced where the motion curve lies; nothing without its scale
    if (!motion_point(s, i - 1, x0, y0) || !motion_point(s, i, x1, y1)) return;
    set_colour(YELLOW);
    panel_move_to(trace_panel, x0, y0);
    panel_line_to(trace_panel, x1, y1);
}

// A readout figure as "%5.3f", or "none" in its width when the run left it not a number.
void readout_figure(double value, char (&text)[32]) {
    if (std::isnan(value))
        std::snprintf(text, sizeof text, "%5s", "none");
    else
        std::snprintf(text, sizeof text, "%5.3f", value);
}

void draw_readout(const MechanismState& s, int i) {
    char valve[32], piston[32];
    readout_figure(s.valve_travel[i], valve);
    readout_figure(s.piston_travel[i], piston);
    fill_panel(readout_panel, 0.12, 0.50, 0.30, 0.05, WHITE, DARKGRAY);
    panel_printf(readout_panel, 0.10, 0.70, "valve %s  piston %s", valve, piston);
}

// The valve at position i over its port faces; left out without a port width (the chest's
// scale) or for a switch that is neither inside nor outside admission.
void draw_valve(const MechanismState& s, int i) {
    const double r = PORT_UNIT, A = dims(s).admission_sign, P = dims(s).port_width;
    if ((A != 1 && A != -1) || P == 0) return;
    double c = 0.5 + s.valve_travel[i] / (14 * P); // the valve's centre
    double lap = dims(s).steam_lap / (14 * P);     // S', the steam lap to the chest's scale
    if (A == -1) {
        double w = 2 * lap + 6 * r;
        panel_bar(valve_chest_panel, 0, 0.4, 1, 0.6, DARKGRAY);
        panel_bar(valve_chest_panel, c - w / 2, 0.4, w, 0.1, YELLOW);       // face
        panel_bar(valve_chest_panel, c - 3 * r, 0.5, 6 * r, 0.1, YELLOW);   // back
        panel_bar(valve_chest_panel, c - 2 * r, 0.4, 4 * r, 0.1, DARKGRAY); // exhaust cavity
        return;
    }
    double w = 8 * r;
    panel_bar(valve_chest_panel, 0, 0.3, 1, 0.4, DARKGRAY);
    panel_bar(valve_chest_panel, c - w / 2, 0.3, w, 0.4, YELLOW);
    // grooves that leave a head of r + S' at each end, along both port faces
    panel_bar(valve_chest_panel, c - 3 * r + lap, 0.3, 6 * r - 2 * lap, 0.1, DARKGRAY);
    panel_bar(valve_chest_panel, c - 3 * r + lap, 0.6, 6 * r - 2 * lap, 0.1, DARKGRAY);
}

// The figure's scales: the panel is 0.55 of the screen high, so y is divided by it as well.
constexpr double FIGURE_Y_SCALE = 0.55;

// A length along the line of stroke (along) and square to it (up), in panel units: the panel
// width (along) or height (up) that it spans on the line through the axle.
void on_panel(const CylinderLine& line, double along, double up, double& dx, double& dy) {
    StrokeFrame f = stroke_frame(line);
    dx = along * f.along_x - up * f.along_y * FIGURE_Y_SCALE;
    dy = along * f.along_y / FIGURE_Y_SCALE + up * f.along_x;
}

// The line of stroke, dashed, in the current colour, across the panel.
void draw_axis(const MechanismState& s) {
    set_line_style(USERBIT_LINE, CENTRE_LINE_PATTERN, NORM_WIDTH);
    if (is_axle_line(s.cylinder_line) || dims(s).connecting_rod_length == 0) {
        panel_move_to(linkage_panel, 0, LINKAGE_ORIGIN.y);
        panel_line_to(linkage_panel, 1, LINKAGE_ORIGIN.y);
    } else {
        // through the foot of the square from the axle, offset / 2D above it on the panel
        double foot_x, foot_y, dx, dy;
        const double D = dims(s).connecting_rod_length;
        on_panel(s.cylinder_line, 0, s.cylinder_line.offset / (2 * D * FIGURE_Y_SCALE), foot_x,
                 foot_y);
        on_panel(s.cylinder_line, 1, 0, dx, dy);
        double x0 = LINKAGE_ORIGIN.x + foot_x, y0 = LINKAGE_ORIGIN.y + foot_y;
        double from = -x0 / dx, to = (1 - x0) / dx; // the panel's left and right edges
        panel_move_to(linkage_panel, x0 + from * dx, y0 + from * dy);
        panel_line_to(linkage_panel, x0 + to * dx, y0 + to * dy);
    }
    set_line_style(SOLID_LINE, 1, NORM_WIDTH);
}

// Wraps after position 179: the trace panel is repainted and the empty diagram drawn over it.
void advance(int16_t& position) {
    if (position == POSITION_COUNT - 1) {
        fill_panel(trace_panel, 0.57, 0.62, 0.40, 0.34, RED, LIGHTGRAY);
        position = 1;
        show_empty_motion_diagram();
    } else {
        ++position;
    }
}

// [SECTION] The figure

void move(const FigurePoints& f, LinkagePoint k) {
    panel_move_to(linkage_panel, f.x[k], f.y[k]);
}
void line(const FigurePoints& f, LinkagePoint k) {
    panel_line_to(linkage_panel, f.x[k], f.y[k]);
}
void line_by(const FigurePoints& f, LinkagePoint k, double dx, double dy) {
    panel_line_to(linkage_panel, f.x[k] + dx, f.y[k] + dy);
}

// The expansion link: an arc about the figure's arc centre, its span turned by beta, the
// link's inclination at position i; left out without a radius rod or connecting rod.
void draw_link_arc(const MechanismState& s, int i, const FigurePoints& f, double start_deg,
                   double end_deg) {
    const double R = dims(s).radius_rod_length, D = dims(s).connecting_rod_length;
    if (R == 0 || D == 0) return;
    // the middle of the span (180 deg) points from the arc centre back to the link pivot
    double beta =
        degrees_by_pi(std::asin((s.point_y[i][LINK_ARC_CENTRE] - s.point_y[i][LINK_PIVOT]) / R));
    panel_arc(linkage_panel, f.x[LINK_ARC_CENTRE], f.y[LINK_ARC_CENTRE], start_deg + beta,
              end_deg + beta, R / (2 * D));
}

} // namespace

FigurePoints figure_points(const MechanismState& s, int i) {
    const double D = dims(s).connecting_rod_length;
    FigurePoints f{};
    for (LinkagePoint k : FIGURE_POINTS) {
        // the panel is 0.55 of the screen high: dividing y by it keeps both scales alike
        f.x[k] = LINKAGE_ORIGIN.x + s.point_x[i][k] / (2 * D);
        f.y[k] = LINKAGE_ORIGIN.y + s.point_y[i][k] / (2 * D * FIGURE_Y_SCALE);
    }
    return f;
}

void draw_linkage_figure(const MechanismState& s, int position, const FigurePoints& f,
                         double start_deg, double end_deg) {
    const double support = dims(s).radius_rod_support;
    const bool axle = is_axle_line(s.cylinder_line);
    const double drop_link = dims(s).drop_link_length;
    double dx, dy; // a stroke square to or along an inclined line, on the panel
    // crank and connecting rod, with a tick across the crosshead
    panel_move_to(linkage_panel, LINKAGE_ORIGIN.x, LINKAGE_ORIGIN.y);
    line(f, CRANK_PIN);
    line(f, CROSSHEAD_PIN);
    if (axle) {
        line_by(f, CROSSHEAD_PIN, 0, 0.03);
        line_by(f, CROSSHEAD_PIN, 0, -0.03);
    } else { // square to the line it slides on
        on_panel(s.cylinder_line, 0, 0.03, dx, dy);
        line_by(f, CROSSHEAD_PIN, dx, dy);
        line_by(f, CROSSHEAD_PIN, -dx, -dy);
    }
    // return crank, eccentric rod and the link's tail
    panel_move_to(linkage_panel, LINKAGE_ORIGIN.x, LINKAGE_ORIGIN.y);
    line(f, RETURN_CRANK_PIN);
    line(f, ECCENTRIC_ROD_FOOT);
    line(f, LINK_PIVOT);
    // radius rod: from the lifting-arm die, or from the suspension point back to the die block
    if (support == 1) {
        move(f, LIFTING_ARM_END);
    } else {
        move(f, SUSPENSION_POINT);
        line(f, DIE_BLOCK);
    }
    // on to the combination lever, its foot, the anchor link and the drop link to the axis
    line(f, RADIUS_ROD_JOINT);
    line(f, LEVER_FOOT);
    line(f, DROP_LINK_FOOT);
    if (axle) {
        panel_line_to(linkage_panel, f.x[DROP_LINK_FOOT], LINKAGE_ORIGIN.y);
    } else { // square to the line, up to it
        const double D = dims(s).connecting_rod_length;
        on_panel(s.cylinder_line, 0, drop_link / (2 * D * FIGURE_Y_SCALE), dx, dy);
        line_by(f, DROP_LINK_FOOT, dx, dy);
    }
    // valve spindle
    move(f, RADIUS_ROD_JOINT);
    line(f, VALVE_SPINDLE_JOINT);
    if (axle) {
        line_by(f, VALVE_SPINDLE_JOINT, 0.05, 0);
    } else {
        on_panel(s.cylinder_line, 0.05, 0, dx, dy);
        line_by(f, VALVE_SPINDLE_JOINT, dx, dy);
    }
    // weighshaft cross
    move(f, WEIGHSHAFT);
    line_by(f, WEIGHSHAFT, 0, 0.03);
    line_by(f, WEIGHSHAFT, 0, -0.03);
    line(f, WEIGHSHAFT);
    line_by(f, WEIGHSHAFT, 0.03, 0);
    line_by(f, WEIGHSHAFT, -0.03, 0);
    // lifting arm, and the suspension link it carries
    move(f, WEIGHSHAFT);
    line(f, LIFTING_ARM_END);
    if (support == -1) line(f, SUSPENSION_POINT);
    draw_link_arc(s, position, f, start_deg, end_deg);
}

AnimationRun start_animation(const MechanismState& s) {
    set_colour(BLUE);
    fill_panel(trace_panel, 0.57, 0.62, 0.40, 0.34, BLUE, CYAN);
    show_empty_motion_diagram();
    draw_valve_chest(s);
    draw_fixed_panels(s);
    AnimationRun run{};
    run.position = 1;
    // no figure before the first step, and none at all without a connecting rod, which is the
    // linkage's scale
    run.has_scale = dims(s).connecting_rod_length != 0;
    return run;
}

void animation_step(const MechanismState& s, AnimationRun& run) {
    int i = run.position;
    delay_ms(ANIMATION_STEP_DELAY);
    draw_trace(s, i);
    draw_readout(s, i);
    draw_valve(s, i);
    draw_axis(s);
    if (run.figure_shown) {
        set_colour(RED); // the linkage panel's fill
        draw_linkage_figure(s, i, run.shown, 168, 192);
    }
    if (run.has_scale) {
        run.shown = figure_points(s, i);
        run.figure_shown = true;
        set_colour(YELLOW);
        draw_linkage_figure(s, i, run.shown, 170, 190);
    }
    advance(run.position);
}

namespace {
// Steps until M or m, or (stop_position above 0) until that position has been drawn; returns
// the position that would have come next.
int16_t animate(const MechanismState& s, int stop_position) {
    AnimationRun run = start_animation(s);
    int key = -1;
    while (key != 'M' && key != 'm') {
        int i = run.position;
        animation_step(s, run);
        if (stop_position > 0) {
            if (i == stop_position) return run.position; // the screen as it waits for this key
            continue;                                    // the steps before it, without keys
        }
        key = read_key_press();
    }
    clear_viewport();
    return run.position;
}
} // namespace

int16_t run_animation(const MechanismState& s) {
    return animate(s, 0);
}

void draw_animation_at(const MechanismState& s, int position) {
    if (position >= 1 && position < POSITION_COUNT) animate(s, position);
}
