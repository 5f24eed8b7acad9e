// core/gear_figures.cpp: the designer's figures of one run, from its tables.
// Needs the event crossings of valve_events.cpp; reads a state only in run_view.
#include "core/gear_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/angles.h"

namespace {
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// An angle in degrees brought into (-180, 180].
double wrapped(double degrees) {
    while (degrees > 180)
        degrees -= 360;
    while (degrees <= -180)
        degrees += 360;
    return degrees;
}

// Crank angle turned from position 0 to the event, and the piston there; NaN when missed.
void event_timing(const DimensionSet& d, const RunView& run, int event, double& crank_deg,
                  double& piston) {
    EventCrossing crossing;
    if (!find_event_crossing(d, run.valve, run.piston, event, crossing)) {
        crank_deg = piston = NOT_A_NUMBER;
        return;
    }
    crank_deg = 2.0 * (crossing.interval + crossing.fraction); // two degrees per position
    piston = crossing.piston;
}

// The four events of one end (first: its ValveEvent of compression), measured from its dead
// centre at dead_centre_deg, and its port opening.
EndFigures end_figures(const DimensionSet& d, const RunView& run, int first, double dead_centre_deg,
                       double max_opening) {
    EndFigures end{};
    double crank_deg;
    event_timing(d, run, first + 1, crank_deg, end.admission_piston);
    end.admission_deg = wrapped(dead_centre_deg - crank_deg);
    event_timing(d, run, first + 2, crank_deg, end.cut_off_piston);
    end.cut_off_deg = wrapped(crank_deg - dead_centre_deg);
    event_timing(d, run, first + 3, crank_deg, end.exhaust_piston);
    end.exhaust_deg = wrapped(crank_deg - dead_centre_deg);
    event_timing(d, run, first, crank_deg, end.compression_piston);
    end.compression_deg = wrapped(dead_centre_deg - crank_deg);
    if (d.port_width > 0 && !std::isnan(max_opening)) {
        end.port_opening = std::min(std::max(max_opening, 0.0), d.port_width);
        end.over_travel = std::max(max_opening - d.port_width, 0.0);
    } else {
        end.port_opening = end.over_travel = NOT_A_NUMBER; // no port to open
    }
    return end;
}

// Place of the die along the slot at position i: the arc from the link pivot to the die
// about the slot's centre, R times the angle between them (positive below the pivot).
double die_offset(const DimensionSet& d, const RunView& run, int i) {
    const double* x = run.point_x[i];
    const double* y = run.point_y[i];
    double px = x[LINK_PIVOT] - x[LINK_ARC_CENTRE], py = y[LINK_PIVOT] - y[LINK_ARC_CENTRE];
    double dx = x[DIE_BLOCK] - x[LINK_ARC_CENTRE], dy = y[DIE_BLOCK] - y[LINK_ARC_CENTRE];
    return d.radius_rod_length * std::atan2(px * dy - py * dx, px * dx + py * dy);
}

// sin of the angle from the arm (ax, ay) to the direction (wx, wy) that the arm drives: 0 on
// the toggle, where the arm end's motion no longer moves what it drives.
double transmission(double ax, double ay, double wx, double wy) {
    return (ax * wy - ay * wx) / std::sqrt((ax * ax + ay * ay) * (wx * wx + wy * wy));
}

// The arm direction at an angle t to the horizontal, as the solver places the arm end.
void arm_direction(const DimensionSet& d, int16_t side, double t, double& ax, double& ay) {
    ax = side == 0 || d.radius_rod_support == 0 ? std::cos(t) : -std::cos(t);
    ay = -std::sin(t);
}

// What the arm drives at a position: across the radius rod for the die in the rod's slot
// (the die slides along the rod), along the suspension link for the link.
double transmission_at(const DimensionSet& d, const RunView& run, int i) {
    const double* x = run.point_x[i];
    const double* y = run.point_y[i];
    double ax = x[LIFTING_ARM_END] - x[WEIGHSHAFT], ay = y[LIFTING_ARM_END] - y[WEIGHSHAFT];
    if (d.radius_rod_support == 1) {
        double rx = x[RADIUS_ROD_JOINT] - x[DIE_BLOCK], ry = y[RADIUS_ROD_JOINT] - y[DIE_BLOCK];
        return transmission(ax, ay, -ry, rx);
    }
    return transmission(ax, ay, x[SUSPENSION_POINT] - x[LIFTING_ARM_END],
                        y[SUSPENSION_POINT] - y[LIFTING_ARM_END]);
}

// The same at mid gear, from the mid-gear construction: die on the pivot, rod at its
// mid-gear inclination b, arm at the mid-gear angle.
double mid_gear_transmission(const DimensionSet& d, const RunView& run) {
    double b = run.radius_rod_mid_angle;
    double ax, ay;
    arm_direction(d, run.lifting_arm_side, run.mid_gear_angle, ax, ay);
    if (d.radius_rod_support == 1) return transmission(ax, ay, -std::sin(b), std::cos(b));
    double along = d.radius_rod_length - d.suspension_point_offset;
    double sx = d.link_pivot_x + along * std::cos(b), sy = d.link_pivot_y + along * std::sin(b);
    double ex = d.weighshaft_x + d.lifting_arm_length * ax;
    double ey = d.weighshaft_y + d.lifting_arm_length * ay;
    return transmission(ax, ay, sx - ex, sy - ey);
}

// The least turn left before the toggle over the revolution, in degrees; negative when the
// arm stands on the other side of its toggle from mid gear at some position.
double toggle_margin(const DimensionSet& d, const RunView& run) {
    if (d.radius_rod_support != 1 && d.radius_rod_support != -1) return NOT_A_NUMBER;
    double side = mid_gear_transmission(d, run) < 0 ? -1.0 : 1.0;
    double least = std::numeric_limits<double>::infinity();
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double t = side * transmission_at(d, run, i);
        if (!(t >= least)) least = t; // NOTE: a not-a-number transmission spreads
    }
    // asin grows with its argument: the least margin is the margin of the least transmission
    return degrees_by_pi(std::asin(std::clamp(least, -1.0, 1.0)));
}
} // namespace

RunView run_view(const MechanismState& s) {
    return {s.valve_travel,   s.piston_travel,        s.point_x,         s.point_y,
            s.mid_gear_angle, s.radius_rod_mid_angle, s.lifting_arm_side};
}

GearFigures compute_gear_figures(const DimensionSet& d, const RunView& run,
                                 const ValveSummary& summary) {
    GearFigures g{};
    // the head-end dead centre is the one of positions 0 and 90 with the piston nearer the head
    double head_dead_centre = run.piston[0] > run.piston[90] ? 0.0 : 180.0;
    g.head_end =
        end_figures(d, run, HEAD_COMPRESSION, head_dead_centre, summary.max_opening_head_end);
    g.crank_end = end_figures(d, run, CRANK_COMPRESSION, 180.0 - head_dead_centre,
                              summary.max_opening_crank_end);

    double highest = run.valve[0], lowest = run.valve[0];
    double sum = 0;
    g.die_offset_min = g.die_offset_max = die_offset(d, run, 0);
    bool finite = true; // NOTE: min and max pass over not-a-number, so it is tracked apart
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double offset = die_offset(d, run, i);
        finite = finite && std::isfinite(run.valve[i]) && std::isfinite(offset);
        highest = std::max(highest, run.valve[i]);
        lowest = std::min(lowest, run.valve[i]);
        sum += offset;
        g.die_offset_min = std::min(g.die_offset_min, offset);
        g.die_offset_max = std::max(g.die_offset_max, offset);
    }
    g.valve_travel = highest - lowest;
    g.die_slip = g.die_offset_max - g.die_offset_min;
    g.die_mean_offset = sum / POSITION_COUNT;
    if (!finite) g.valve_travel = g.die_slip = g.die_offset_min = g.die_offset_max = NOT_A_NUMBER;
    g.toggle_margin_deg = toggle_margin(d, run);
    return g;
}
