// core/mid_gear.cpp: sets out the gear in mid gear, in closed form, for the engine in hand.
// Needs only the dimensions; the solver reads what it leaves.
#include "core/mid_gear.h"

#include <cmath>

#include "core/cylinder_line.h"
#include "core/solver.h"
#include "core/state.h"

namespace {
void check_mid_gear_values(MechanismState& s) {
    const double values[] = {s.mid_gear_angle,       s.radius_rod_mid_angle, s.link_foot_angle,
                             s.eccentric_rod_length, s.return_crank_length,  s.mid_gear_angle_deg};
    for (double v : values)
        if (!std::isfinite(v)) s.run_report.mid_gear |= FAILED_MID_GEAR_NOT_A_NUMBER;
}

// The radius rod's direction at mid gear (radians from +x) with its joint at height joint_y
// above the line of stroke and its other end, the die, on the link pivot.
double radius_rod_mid_angle(const DimensionSet& d, const CylinderLine& line, double joint_y) {
    if (is_axle_line(line)) return std::asin((joint_y - d.link_pivot_y) / d.radius_rod_length);
    // the joint runs on the line parallel to the stroke at joint_y: its height above the pivot
    // square to the line is the rod times the sine of the rod's angle to the line
    StrokeFrame f = stroke_frame(line);
    double rise = joint_y - height_above(f, d.link_pivot_x, d.link_pivot_y);
    return radians_by_pi(line.inclination_deg) + std::asin(rise / d.radius_rod_length);
}

// The main crank pin to the return crank pin, the pin at position 0 and the return crank
// square to the line from the axle to the eccentric-rod pin's mid-gear place.
double return_crank_length(const DimensionSet& d, const CylinderLine& line,
                           double link_foot_angle) {
    if (is_axle_line(line))
        return std::sqrt(d.admission_sign * d.return_crank_radius * d.stroke *
                             std::sin(link_foot_angle) +
                         d.stroke * d.stroke / 4.0 + d.return_crank_radius * d.return_crank_radius);
    // cosine rule: the return crank stands at link_foot_angle + 90 deg
    double between = first_dead_centre_angle(d, line) - link_foot_angle;
    return std::sqrt(-d.return_crank_radius * d.stroke * std::sin(between) +
                     d.stroke * d.stroke / 4.0 + d.return_crank_radius * d.return_crank_radius);
}
} // namespace

double compute_mid_gear(MechanismState& s) {
    const DimensionSet& d = s.current_record.dimensions;
    double* row_x = s.point_x[s.position_index];
    double* row_y = s.point_y[s.position_index];
    s.run_report.mid_gear = 0;

    // lever length from the radius-rod joint down to the foot
    double p = d.admission_sign > 0 ? d.combination_lever_length
                                    : d.combination_lever_length - d.combination_lever_top;
    // on dead centre the foot stands half a stroke aside: the lever leans by asin(stroke / 2p)
    const double stroke = true_stroke(d, s.cylinder_line);
    // the joint's height above the line of stroke
    double joint_y = d.valve_spindle_height + d.admission_sign * d.combination_lever_top *
                                                  std::sqrt(1 - stroke * stroke / (p * p) / 4.0);
    // die block on the link pivot, radius rod up or down to the joint
    double b = radius_rod_mid_angle(d, s.cylinder_line, joint_y);
    s.radius_rod_mid_angle = b;
    double x6 = d.link_pivot_x + d.radius_rod_length * std::cos(b);
    double y6 = is_axle_line(s.cylinder_line) ? joint_y
                                              : d.link_pivot_y + d.radius_rod_length * std::sin(b);
    row_x[RADIUS_ROD_JOINT] = x6;
    row_y[RADIUS_ROD_JOINT] = y6;

    // mid-gear place F of the eccentric-rod pin, set back from the slot's centre line
    double backset = radians_by_pi(d.link_backset_angle);
    double fx = d.link_pivot_x - d.link_pivot_to_eccentric_rod * std::sin(backset - b);
    double fy = d.link_pivot_y - d.link_pivot_to_eccentric_rod * std::cos(backset - b);
    // the rod reaches F with the return crank square to the line from the axle to F
    s.eccentric_rod_length =
        std::sqrt(fx * fx + fy * fy + d.return_crank_radius * d.return_crank_radius);

    if (d.radius_rod_support == 1) {
        if (!intersect_line_circle(x6, y6, d.link_pivot_x, d.link_pivot_y, d.weighshaft_x,
                                   d.weighshaft_y, d.lifting_arm_length, 0, row_x[LIFTING_ARM_END],
                                   row_y[LIFTING_ARM_END]))
            s.run_report.mid_gear |= FAILED_MID_GEAR_ARM_END;
        s.lifting_arm_side = 0;
        s.mid_gear_angle =
            std::asin((d.weighshaft_y - row_y[LIFTING_ARM_END]) / d.lifting_arm_length);
    } else if (d.radius_rod_support == -1) {
        double sx =
            d.link_pivot_x + (d.radius_rod_length - d.suspension_point_offset) * std::cos(b);
        double sy =
            d.link_pivot_y + (d.radius_rod_length - d.suspension_point_offset) * std::sin(b);
        s.lifting_arm_side = d.weighshaft_x > d.link_pivot_x ? 1 : 0;
        if (!intersect_circles(d.weighshaft_x, d.weighshaft_y, d.lifting_arm_length, sx, sy,
                               d.suspension_link_length, s.lifting_arm_side, row_x[LIFTING_ARM_END],
                               row_y[LIFTING_ARM_END]))
            s.run_report.mid_gear |= FAILED_MID_GEAR_ARM_END;
        s.mid_gear_angle =
            std::asin((d.weighshaft_y - row_y[LIFTING_ARM_END]) / d.lifting_arm_length);
    } else {
        s.run_report.mid_gear |= FAILED_MID_GEAR_SUPPORT; // angle and side keep their old values
    }
    s.mid_gear_angle_deg = degrees_by_pi(s.mid_gear_angle);
    s.link_foot_angle = std::atan2(fy, fx); // the y value first: counter-clockwise from +x
    s.return_crank_length = return_crank_length(d, s.cylinder_line, s.link_foot_angle);
    check_mid_gear_values(s);
    return s.mid_gear_angle;
}
