// core/cylinder_line.h: the cylinder's line of stroke against the axle: where the crosshead
// slides, where its dead centres fall and how long its true stroke is.
#pragma once

#include <string>

#include "core/state.h"

// Whether the line is the one through the axle centre along +x that the dimensions assume;
// the calculation keeps its own exact expressions for it.
bool is_axle_line(const CylinderLine& line);

// The line in the dimensions' coordinates: its direction towards the cylinder, the square to
// it on the +y side, and its distance from the axle centre along that square.
struct StrokeFrame {
    double along_x, along_y; // unit vector along the line, towards +x
    double offset;           // the line's distance from the axle centre, + on the +y side
};
StrokeFrame stroke_frame(const CylinderLine& line);

// The point at distance along on the line (from the foot of the square from the axle centre)
// and height above it, square to it.
void point_on_line(const StrokeFrame& f, double along, double height, double& x, double& y);
// A point's distance along the line and its height above it.
double distance_along(const StrokeFrame& f, double x, double y);
double height_above(const StrokeFrame& f, double x, double y);

// The crosshead's two dead centres: the crank pin in line with the connecting rod, beyond the
// axle (outer: the rod plus the crank from the axle) or short of it (inner: rod less crank).
// An offset tilts both from the line by sin^-1(offset / (rod +- crank)), so that the true
// stroke is longer than twice the crank and the dead centres are not half a turn apart.
struct DeadCentres {
    double outer_along, inner_along; // the crosshead's distance along the line
    double outer_angle, inner_angle; // the crank pin's direction from the axle, radians
                                     // counter-clockwise from the line's direction
    double stroke;                   // outer_along - inner_along
};
DeadCentres dead_centres(const DimensionSet& d, const CylinderLine& line);

// The piston's true stroke on the line: the stroke dimension itself (exactly) on the line
// through the axle, else the distance between the dead centres.
double true_stroke(const DimensionSet& d, const CylinderLine& line);

// The crank pin's direction at position 0 (the outer dead centre with inside admission, the
// inner one with outside admission), radians counter-clockwise from +x.
double first_dead_centre_angle(const DimensionSet& d, const CylinderLine& line);

// How far the crank turns from position 0 to the other dead centre in the sense direction,
// radians: half a turn for a line through the axle.
double second_dead_centre_turn(const DimensionSet& d, const CylinderLine& line, int direction);

// Why the engine cannot run on the line: an inclination of 45 degrees or more either way, or
// an offset that leaves the crank unable to reach a dead centre (the rod less the crank must
// reach further than the offset). Empty when it can.
std::string cylinder_line_problem(const DimensionSet& d, const CylinderLine& line);

// The frame's own points (the link pivot and the weighshaft) turned about the axle centre by
// degrees counter-clockwise, as they stand when the cylinder is inclined by as much and the
// gear is laid out along its line.
// Writes: d.link_pivot_x/y, d.weighshaft_x/y.
void turn_frame_about_axle(DimensionSet& d, double degrees);
