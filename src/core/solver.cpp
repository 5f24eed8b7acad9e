// core/solver.cpp: places every member of the gear for one crank position.
// Needs the mid-gear values of mid_gear.cpp for the engine in hand.
//
// NOTE: every formula is evaluated left to right as it is written here, in double precision,
// without fused multiply-add: the result files must match to the last bit.
#include "core/solver.h"

#include <cmath>

#include "core/state.h"

namespace {
// Shorthands for row position_index of the point tables.
double& px(int k) { return point_x[position_index][k]; }
double& py(int k) { return point_y[position_index][k]; }

const DimensionSet& dims() { return current_record.dimensions; }

void note_failure(uint8_t kind) {
    if (position_index >= 0 && position_index < POSITION_COUNT)
        run_report.position[position_index] |= kind;
}

double crank_angle(int16_t direction) { return direction * PI / 90.0 * position_index; }

// A position's outputs must all be finite; the slots an arrangement does not place are skipped.
void check_finite_outputs() {
    for (int k = 0; k < POINT_COUNT; ++k) {
        if (k == SPARE_POINT_8 || k == SPARE_POINT_10) continue;
        if (k == SUSPENSION_POINT && dims().radius_rod_support != -1) continue;
        if (!std::isfinite(px(k)) || !std::isfinite(py(k))) note_failure(FAILED_NOT_A_NUMBER);
    }
    if (!std::isfinite(valve_travel[position_index]) ||
        !std::isfinite(piston_travel[position_index]))
        note_failure(FAILED_NOT_A_NUMBER);
}
} // namespace

int intersect_circles(double x1, double y1, double r1, double x2, double y2, double r2,
                      int16_t side, double& out_x, double& out_y) {
    double d = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(r1 + r2 > d)) return 0;            // apart, or just touching
    if (!(std::fabs(r1 - r2) < d)) return 0; // one inside the other, or one centre
    // cosine rule at the first centre: r2^2 = r1^2 + d^2 - 2 r1 d cos a
    double a = std::acos((r1 * r1 + d * d - r2 * r2) / (2.0 * r1 * d));
    double f;
    if (x1 == x2)
        f = (y2 - y1) * HALF_PI / std::fabs(y2 - y1); // straight up or down
    else
        f = std::atan((y2 - y1) / (x2 - x1));
    double direction = x2 >= x1 ? f : f + PI;
    double angle = side == 0 ? direction + a : direction - a;
    out_x = x1 + r1 * std::cos(angle);
    out_y = y1 + r1 * std::sin(angle);
    return 1;
}

int intersect_line_circle(double x1, double y1, double x2, double y2, double xc, double yc,
                          double r, int16_t side, double& out_x, double& out_y) {
    double s = side == 0 ? 1.0 : -1.0;
    if (x1 == x2) {
        if (std::fabs(x1 - xc) > r) return 0;
        out_x = x1;
        out_y = yc + s * std::sqrt(r * r - (x1 - xc) * (x1 - xc));
        return 1;
    }
    // y = m x + b into (x - xc)^2 + (y - yc)^2 = r^2:
    // (m^2 + 1) x^2 - 2 B x + C = 0 with B = xc - m (b - yc), C = (b - yc)^2 + xc^2 - r^2
    double m = (y1 - y2) / (x1 - x2);
    double b = y1 - m * x1;
    double B = xc - m * (b - yc);
    double C = (b - yc) * (b - yc) + xc * xc - r * r;
    if (C * (m * m + 1) >= B * B) return 0; // misses, or only touches
    double x = (B + s * std::sqrt(B * B - C * (m * m + 1))) / (m * m + 1);
    out_x = x;
    out_y = x * m + b;
    return 1;
}

void solve_return_crank_and_link(int16_t direction) {
    const DimensionSet& d = dims();
    double c = crank_angle(direction);
    double g = c - link_foot_angle;
    px(RETURN_CRANK_PIN) = d.return_crank_radius * std::sin(g);
    py(RETURN_CRANK_PIN) = d.return_crank_radius * std::cos(g);
    if (!intersect_circles(px(RETURN_CRANK_PIN), py(RETURN_CRANK_PIN), eccentric_rod_length,
                           d.link_pivot_x, d.link_pivot_y, d.link_pivot_to_eccentric_rod, 1,
                           px(ECCENTRIC_ROD_FOOT), py(ECCENTRIC_ROD_FOOT)))
        note_failure(FAILED_ECCENTRIC_ROD_FOOT);
    // tail direction: atan2 takes the x difference first, so it is measured from the vertical
    double lambda =
        std::atan2(d.link_pivot_x - px(ECCENTRIC_ROD_FOOT), d.link_pivot_y - py(ECCENTRIC_ROD_FOOT));
    link_angle = lambda - radians_by_pi(d.link_backset_angle) + radius_rod_mid_angle;
    px(LINK_ARC_CENTRE) =
        d.link_pivot_x + d.radius_rod_length * std::cos(link_angle - radius_rod_mid_angle);
    py(LINK_ARC_CENTRE) =
        d.link_pivot_y - d.radius_rod_length * std::sin(link_angle - radius_rod_mid_angle);
    if (link_angle < link_angle_min) link_angle_min = link_angle;
    if (link_angle > link_angle_max) link_angle_max = link_angle;
}

void place_combination_lever(double valve_x) {
    const DimensionSet& d = dims();
    double l = d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                     : d.combination_lever_length;
    py(VALVE_SPINDLE_JOINT) = d.valve_spindle_height;
    if (!intersect_circles(px(DROP_LINK_FOOT), py(DROP_LINK_FOOT), d.anchor_link_length, valve_x,
                           d.valve_spindle_height, l, 1, px(LEVER_FOOT), py(LEVER_FOOT)))
        note_failure(FAILED_LEVER_FOOT);
    // on the lever's line, combination_lever_top beyond the spindle joint (inside admission)
    // or back towards the foot (outside admission)
    px(RADIUS_ROD_JOINT) =
        valve_x + d.admission_sign * d.combination_lever_top * (valve_x - px(LEVER_FOOT)) / l;
    py(RADIUS_ROD_JOINT) =
        d.valve_spindle_height +
        d.admission_sign * d.combination_lever_top * (d.valve_spindle_height - py(LEVER_FOOT)) / l;
}

double radius_rod_error() {
    const DimensionSet& d = dims();
    if (d.radius_rod_support == 1) {
        if (!intersect_line_circle(px(RADIUS_ROD_JOINT), py(RADIUS_ROD_JOINT), px(LIFTING_ARM_END),
                                   py(LIFTING_ARM_END), px(LINK_ARC_CENTRE), py(LINK_ARC_CENTRE),
                                   d.radius_rod_length, 1, px(DIE_BLOCK), py(DIE_BLOCK)))
            note_failure(FAILED_DIE_BLOCK);
    } else if (d.radius_rod_support == -1) {
        if (!intersect_circles(px(LIFTING_ARM_END), py(LIFTING_ARM_END), d.suspension_link_length,
                               px(RADIUS_ROD_JOINT), py(RADIUS_ROD_JOINT),
                               d.suspension_point_offset, 1, px(SUSPENSION_POINT),
                               py(SUSPENSION_POINT)))
            note_failure(FAILED_SUSPENSION_POINT);
        if (!intersect_line_circle(px(RADIUS_ROD_JOINT), py(RADIUS_ROD_JOINT),
                                   px(SUSPENSION_POINT), py(SUSPENSION_POINT), px(LINK_ARC_CENTRE),
                                   py(LINK_ARC_CENTRE), d.radius_rod_length, 1, px(DIE_BLOCK),
                                   py(DIE_BLOCK)))
            note_failure(FAILED_DIE_BLOCK);
    }
    double dx = px(DIE_BLOCK) - px(RADIUS_ROD_JOINT);
    double dy = py(DIE_BLOCK) - py(RADIUS_ROD_JOINT);
    return std::sqrt(dx * dx + dy * dy) - d.radius_rod_length;
}

void solve_valve_spindle() {
    // every position starts from the same guess, the drop-link foot plus the anchor link,
    // never from the previous answer; the answer depends on the guess at the tolerance's size
    double v = px(DROP_LINK_FOOT) + dims().anchor_link_length;
    double previous;
    double ratio;
    int32_t passes = 0;
    do {
        previous = v;
        place_combination_lever(v);
        double e = radius_rod_error();
        v = v - VALVE_RELAXATION * e;
        ratio = std::fabs((v - previous) / v);
        ++passes;
    } while (ratio > VALVE_TOLERANCE && passes < VALVE_MAX_PASSES); // NaN ends it too
    if (ratio > VALVE_TOLERANCE) note_failure(FAILED_VALVE_ITERATION);
    if (position_index >= 0 && position_index < POSITION_COUNT)
        run_report.valve_passes[position_index] = passes;
    px(VALVE_SPINDLE_JOINT) = v;
}

void solve_crank_position(int16_t direction) {
    const DimensionSet& d = dims();
    double c = crank_angle(direction);
    double s = d.admission_sign == 1 ? 1.0 : -1.0;
    px(AXLE_CENTRE) = 0;
    py(AXLE_CENTRE) = 0;
    px(CRANK_PIN) = s * (d.stroke / 2) * std::cos(c);
    py(CRANK_PIN) = -s * (d.stroke / 2) * std::sin(c);
    px(CROSSHEAD_PIN) =
        px(CRANK_PIN) + std::sqrt(d.connecting_rod_length * d.connecting_rod_length -
                                  py(CRANK_PIN) * py(CRANK_PIN));
    py(CROSSHEAD_PIN) = 0;
    piston_travel[position_index] = px(CROSSHEAD_PIN) - d.connecting_rod_length;
    px(LINK_PIVOT) = d.link_pivot_x;
    py(LINK_PIVOT) = d.link_pivot_y;
    px(WEIGHSHAFT) = d.weighshaft_x;
    py(WEIGHSHAFT) = d.weighshaft_y;
    solve_return_crank_and_link(direction);
    // the drop link hangs straight down from the crosshead arm
    px(DROP_LINK_FOOT) = px(CROSSHEAD_PIN) - d.crosshead_pin_to_drop_link;
    py(DROP_LINK_FOOT) = -d.drop_link_length;
    double t = lifting_arm_angle + mid_gear_angle; // positive lowers the arm end
    py(LIFTING_ARM_END) = d.weighshaft_y - d.lifting_arm_length * std::sin(t);
    if (lifting_arm_side == 0 || d.radius_rod_support == 0)
        px(LIFTING_ARM_END) = d.weighshaft_x + d.lifting_arm_length * std::cos(t);
    else
        px(LIFTING_ARM_END) = d.weighshaft_x - d.lifting_arm_length * std::cos(t);
    solve_valve_spindle();
    valve_travel[position_index] = px(VALVE_SPINDLE_JOINT); // raw; the run centres it later
    if (position_index == 0) die_deflection = py(LINK_PIVOT) - py(DIE_BLOCK);
    check_finite_outputs();
}
