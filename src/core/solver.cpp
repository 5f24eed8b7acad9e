// core/solver.cpp: places every member of the gear for one crank position.
// Needs the mid-gear values of mid_gear.cpp for the engine in hand.
//
// NOTE: every formula is evaluated left to right as it is written here, in double precision,
// without fused multiply-add: the result files must match to the last bit.
#include "core/solver.h"

#include <cmath>

#include "core/state.h"

namespace {
// Shorthands for row s.position_index of the point tables.
double& px(MechanismState& s, int k) { return s.point_x[s.position_index][k]; }
double& py(MechanismState& s, int k) { return s.point_y[s.position_index][k]; }

const DimensionSet& dims(const MechanismState& s) { return s.current_record.dimensions; }

void note_failure(MechanismState& s, uint8_t kind) {
    if (s.position_index >= 0 && s.position_index < POSITION_COUNT)
        s.run_report.position[s.position_index] |= kind;
}

double crank_angle(const MechanismState& s, int16_t direction) {
    return direction * PI / 90.0 * s.position_index;
}

// A position's outputs must all be finite; the slots an arrangement does not place are skipped.
void check_finite_outputs(MechanismState& s) {
    for (int k = 0; k < POINT_COUNT; ++k) {
        if (k == SPARE_POINT_8 || k == SPARE_POINT_10) continue;
        if (k == SUSPENSION_POINT && dims(s).radius_rod_support != -1) continue;
        if (!std::isfinite(px(s, k)) || !std::isfinite(py(s, k)))
            note_failure(s, FAILED_NOT_A_NUMBER);
    }
    if (!std::isfinite(s.valve_travel[s.position_index]) ||
        !std::isfinite(s.piston_travel[s.position_index]))
        note_failure(s, FAILED_NOT_A_NUMBER);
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

void solve_return_crank_and_link(MechanismState& s, int16_t direction) {
    const DimensionSet& d = dims(s);
    double c = crank_angle(s, direction);
    double g = c - s.link_foot_angle;
    px(s, RETURN_CRANK_PIN) = d.return_crank_radius * std::sin(g);
    py(s, RETURN_CRANK_PIN) = d.return_crank_radius * std::cos(g);
    if (!intersect_circles(px(s, RETURN_CRANK_PIN), py(s, RETURN_CRANK_PIN), s.eccentric_rod_length,
                           d.link_pivot_x, d.link_pivot_y, d.link_pivot_to_eccentric_rod, 1,
                           px(s, ECCENTRIC_ROD_FOOT), py(s, ECCENTRIC_ROD_FOOT)))
        note_failure(s, FAILED_ECCENTRIC_ROD_FOOT);
    // tail direction: atan2 takes the x difference first, so it is measured from the vertical
    double lambda = std::atan2(d.link_pivot_x - px(s, ECCENTRIC_ROD_FOOT),
                               d.link_pivot_y - py(s, ECCENTRIC_ROD_FOOT));
    s.link_angle = lambda - radians_by_pi(d.link_backset_angle) + s.radius_rod_mid_angle;
    px(s, LINK_ARC_CENTRE) =
        d.link_pivot_x + d.radius_rod_length * std::cos(s.link_angle - s.radius_rod_mid_angle);
    py(s, LINK_ARC_CENTRE) =
        d.link_pivot_y - d.radius_rod_length * std::sin(s.link_angle - s.radius_rod_mid_angle);
    if (s.link_angle < s.link_angle_min) s.link_angle_min = s.link_angle;
    if (s.link_angle > s.link_angle_max) s.link_angle_max = s.link_angle;
}

void place_combination_lever(MechanismState& s, double valve_x) {
    const DimensionSet& d = dims(s);
    double l = d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                     : d.combination_lever_length;
    py(s, VALVE_SPINDLE_JOINT) = d.valve_spindle_height;
    if (!intersect_circles(px(s, DROP_LINK_FOOT), py(s, DROP_LINK_FOOT), d.anchor_link_length,
                           valve_x, d.valve_spindle_height, l, 1, px(s, LEVER_FOOT),
                           py(s, LEVER_FOOT)))
        note_failure(s, FAILED_LEVER_FOOT);
    // on the lever's line, combination_lever_top beyond the spindle joint (inside admission)
    // or back towards the foot (outside admission)
    px(s, RADIUS_ROD_JOINT) =
        valve_x + d.admission_sign * d.combination_lever_top * (valve_x - px(s, LEVER_FOOT)) / l;
    py(s, RADIUS_ROD_JOINT) =
        d.valve_spindle_height + d.admission_sign * d.combination_lever_top *
                                     (d.valve_spindle_height - py(s, LEVER_FOOT)) / l;
}

double radius_rod_error(MechanismState& s) {
    const DimensionSet& d = dims(s);
    if (d.radius_rod_support == 1) {
        if (!intersect_line_circle(px(s, RADIUS_ROD_JOINT), py(s, RADIUS_ROD_JOINT),
                                   px(s, LIFTING_ARM_END), py(s, LIFTING_ARM_END),
                                   px(s, LINK_ARC_CENTRE), py(s, LINK_ARC_CENTRE),
                                   d.radius_rod_length, 1, px(s, DIE_BLOCK), py(s, DIE_BLOCK)))
            note_failure(s, FAILED_DIE_BLOCK);
    } else if (d.radius_rod_support == -1) {
        if (!intersect_circles(px(s, LIFTING_ARM_END), py(s, LIFTING_ARM_END),
                               d.suspension_link_length, px(s, RADIUS_ROD_JOINT),
                               py(s, RADIUS_ROD_JOINT), d.suspension_point_offset, 1,
                               px(s, SUSPENSION_POINT), py(s, SUSPENSION_POINT)))
            note_failure(s, FAILED_SUSPENSION_POINT);
        if (!intersect_line_circle(px(s, RADIUS_ROD_JOINT), py(s, RADIUS_ROD_JOINT),
                                   px(s, SUSPENSION_POINT), py(s, SUSPENSION_POINT),
                                   px(s, LINK_ARC_CENTRE), py(s, LINK_ARC_CENTRE),
                                   d.radius_rod_length, 1, px(s, DIE_BLOCK), py(s, DIE_BLOCK)))
            note_failure(s, FAILED_DIE_BLOCK);
    }
    double dx = px(s, DIE_BLOCK) - px(s, RADIUS_ROD_JOINT);
    double dy = py(s, DIE_BLOCK) - py(s, RADIUS_ROD_JOINT);
    return std::sqrt(dx * dx + dy * dy) - d.radius_rod_length;
}

void solve_valve_spindle(MechanismState& s) {
    // every position starts from the same guess, the drop-link foot plus the anchor link,
    // never from the previous answer; the answer depends on the guess at the tolerance's size
    double v = px(s, DROP_LINK_FOOT) + dims(s).anchor_link_length;
    double previous;
    double ratio;
    int32_t passes = 0;
    do {
        previous = v;
        place_combination_lever(s, v);
        double e = radius_rod_error(s);
        v = v - VALVE_RELAXATION * e;
        ratio = std::fabs((v - previous) / v);
        ++passes;
    } while (ratio > VALVE_TOLERANCE && passes < VALVE_MAX_PASSES); // NaN ends it too
    if (ratio > VALVE_TOLERANCE) note_failure(s, FAILED_VALVE_ITERATION);
    if (s.position_index >= 0 && s.position_index < POSITION_COUNT)
        s.run_report.valve_passes[s.position_index] = passes;
    px(s, VALVE_SPINDLE_JOINT) = v;
}

void solve_crank_position(MechanismState& s, int16_t direction) {
    const DimensionSet& d = dims(s);
    double c = crank_angle(s, direction);
    double sign = d.admission_sign == 1 ? 1.0 : -1.0;
    px(s, AXLE_CENTRE) = 0;
    py(s, AXLE_CENTRE) = 0;
    px(s, CRANK_PIN) = sign * (d.stroke / 2) * std::cos(c);
    py(s, CRANK_PIN) = -sign * (d.stroke / 2) * std::sin(c);
    px(s, CROSSHEAD_PIN) =
        px(s, CRANK_PIN) + std::sqrt(d.connecting_rod_length * d.connecting_rod_length -
                                  py(s, CRANK_PIN) * py(s, CRANK_PIN));
    py(s, CROSSHEAD_PIN) = 0;
    s.piston_travel[s.position_index] = px(s, CROSSHEAD_PIN) - d.connecting_rod_length;
    px(s, LINK_PIVOT) = d.link_pivot_x;
    py(s, LINK_PIVOT) = d.link_pivot_y;
    px(s, WEIGHSHAFT) = d.weighshaft_x;
    py(s, WEIGHSHAFT) = d.weighshaft_y;
    solve_return_crank_and_link(s, direction);
    // the drop link hangs straight down from the crosshead arm
    px(s, DROP_LINK_FOOT) = px(s, CROSSHEAD_PIN) - d.crosshead_pin_to_drop_link;
    py(s, DROP_LINK_FOOT) = -d.drop_link_length;
    double t = s.lifting_arm_angle + s.mid_gear_angle; // positive lowers the arm end
    py(s, LIFTING_ARM_END) = d.weighshaft_y - d.lifting_arm_length * std::sin(t);
    if (s.lifting_arm_side == 0 || d.radius_rod_support == 0)
        px(s, LIFTING_ARM_END) = d.weighshaft_x + d.lifting_arm_length * std::cos(t);
    else
        px(s, LIFTING_ARM_END) = d.weighshaft_x - d.lifting_arm_length * std::cos(t);
    solve_valve_spindle(s);
    s.valve_travel[s.position_index] = px(s, VALVE_SPINDLE_JOINT); // raw; the run centres it later
    if (s.position_index == 0) s.die_deflection = py(s, LINK_PIVOT) - py(s, DIE_BLOCK);
    check_finite_outputs(s);
}
