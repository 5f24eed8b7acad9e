// core/cylinder_line.cpp: the cylinder's line of stroke against the axle.
// Needs only the dimensions and the line.
#include "core/cylinder_line.h"

#include <cmath>
#include <cstdio>

#include "core/angles.h"

bool is_axle_line(const CylinderLine& line) {
    return line.inclination_deg == 0 && line.offset == 0;
}

StrokeFrame stroke_frame(const CylinderLine& line) {
    double angle = radians_by_pi(line.inclination_deg);
    return {std::cos(angle), std::sin(angle), line.offset};
}

// The square to the line on the +y side is (-along_y, along_x).
void point_on_line(const StrokeFrame& f, double along, double height, double& x, double& y) {
    double above = f.offset + height;
    x = along * f.along_x - above * f.along_y;
    y = along * f.along_y + above * f.along_x;
}

double distance_along(const StrokeFrame& f, double x, double y) {
    return x * f.along_x + y * f.along_y;
}

double height_above(const StrokeFrame& f, double x, double y) {
    return y * f.along_x - x * f.along_y - f.offset;
}

DeadCentres dead_centres(const DimensionSet& d, const CylinderLine& line) {
    double crank = d.stroke / 2, rod = d.connecting_rod_length, o = line.offset;
    // the axle stands offset below the line: crosshead, crank pin and axle in one line
    DeadCentres c;
    c.outer_along = std::sqrt((rod + crank) * (rod + crank) - o * o);
    c.inner_along = std::sqrt((rod - crank) * (rod - crank) - o * o);
    c.outer_angle = std::asin(o / (rod + crank));
    c.inner_angle = PI + std::asin(o / (rod - crank)); // the pin points away from the crosshead
    c.stroke = c.outer_along - c.inner_along;
    return c;
}

double true_stroke(const DimensionSet& d, const CylinderLine& line) {
    return is_axle_line(line) ? d.stroke : dead_centres(d, line).stroke;
}

double first_dead_centre_angle(const DimensionSet& d, const CylinderLine& line) {
    DeadCentres c = dead_centres(d, line);
    double in_line = d.admission_sign == 1 ? c.outer_angle : c.inner_angle;
    return radians_by_pi(line.inclination_deg) + in_line;
}

// Position i has the pin at first_dead_centre_angle - direction * 2i degrees: from the outer
// dead centre clockwise the pin passes the inner one after pi + outer - inner, and so on.
double second_dead_centre_turn(const DimensionSet& d, const CylinderLine& line, int direction) {
    if (is_axle_line(line)) return PI;
    DeadCentres c = dead_centres(d, line);
    double sign = d.admission_sign == 1 ? 1.0 : -1.0;
    double tilt = c.outer_angle - (c.inner_angle - PI);
    return PI + direction * sign * tilt;
}

std::string cylinder_line_problem(const DimensionSet& d, const CylinderLine& line) {
    char text[200];
    if (!std::isfinite(line.inclination_deg) || !(std::fabs(line.inclination_deg) < 45)) {
        std::snprintf(text, sizeof text,
                      "inclination %g deg: the line of stroke must rise or fall by less than "
                      "45 deg",
                      line.inclination_deg);
        return text;
    }
    double reach = d.connecting_rod_length - d.stroke / 2;
    if (!std::isfinite(line.offset) || !(std::fabs(line.offset) < reach)) {
        std::snprintf(text, sizeof text,
                      "offset %g: the crank cannot reach a dead centre; the offset must be less "
                      "than the connecting rod less the crank radius (%g)",
                      line.offset, reach);
        return text;
    }
    return "";
}

void turn_frame_about_axle(DimensionSet& d, double degrees) {
    const double c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
    auto turn = [&](double& x, double& y) {
        double turned_x = x * c - y * s;
        y = x * s + y * c;
        x = turned_x;
    };
    turn(d.link_pivot_x, d.link_pivot_y);
    turn(d.weighshaft_x, d.weighshaft_y);
}
