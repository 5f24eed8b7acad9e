// core/solver.cpp: places every member of the gear at the crank positions of a run.
// Needs the mid-gear values of mid_gear.cpp for the engine in hand.
//
// What is solved. At a crank position the crank side follows in closed form: the crank pin on
// its circle, the crosshead where the connecting rod meets the line of stroke, the return crank
// pin, the eccentric-rod foot where the rod meets the link tail's circle about the link pivot,
// and from the tail's direction the link's turn and its arc centre. The valve side does not:
// the valve's place v on its spindle sets the combination lever (its foot where the anchor link
// from the drop-link foot meets it, the radius-rod joint on its line), the die block is where
// the radius rod's line meets the link arc, and v is right when the joint-to-die distance is
// the radius rod's length.
//
// The method. v starts at the drop-link foot plus the anchor link; each pass places the lever
// and the die block for v and moves v against the rod's length error,
//     v' = v - VALVE_RELAXATION * (|die - joint| - radius_rod_length),
// until the step is within VALVE_TOLERANCE of v, |(v' - v) / v| <= 1e-6. The passes are bounded
// by VALVE_MAX_PASSES; a position that reaches the bound, or whose step is not a number, keeps
// its last v and is marked failed. solve_crank_position does exactly this for one position at a
// time, and is the reference for the rest of the file.
//
// How it is made fast. The work of one position is a chain of library calls, each waiting on the
// one before, and positions are independent: solve_crank_positions works on up to LANES of them
// side by side, each library call for all of them in turn, so that the processor works on all at
// once, and reads the crank sides from a table made once for the engine where one fits. The
// divisions and square roots go two lanes to an instruction (core/pairs.h). Each position keeps
// its own operations in their own order, and each operation rounds as it does on one double, so
// every lane's bits are the reference's.
//
// NOTE: every formula is evaluated left to right as it is written here, in double precision,
// without fused multiply-add: the result files must match to the last bit.
#include "core/solver.h"

#include <cmath>
#include <cstring>

#include "core/cylinder_line.h"
#include "core/pairs.h"
#include "core/solver_test_support.h"
#include "core/state.h"

namespace {
const DimensionSet& dims(const MechanismState& s) {
    return s.current_record.dimensions;
}

void note_failure(MechanismState& s, int position, uint8_t kind) {
    if (position >= 0 && position < POSITION_COUNT) s.run_report.position[position] |= kind;
}

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A position's outputs must all be finite; the slots an arrangement does not place are skipped.
void check_finite_outputs(MechanismState& s, int i) {
    constexpr int PLACED[] = {
        AXLE_CENTRE,         RETURN_CRANK_PIN, CROSSHEAD_PIN, DROP_LINK_FOOT,     LEVER_FOOT,
        VALVE_SPINDLE_JOINT, RADIUS_ROD_JOINT, CRANK_PIN,     ECCENTRIC_ROD_FOOT, LINK_PIVOT,
        LIFTING_ARM_END,     WEIGHSHAFT,       DIE_BLOCK,     LINK_ARC_CENTRE};
    const double* x = s.point_x[i];
    const double* y = s.point_y[i];
    // NOTE: x * 0 is a zero for every finite x and not a number otherwise, and a sum of zeros
    // is a zero: one test for all, an x and a y at a time
    const Pair zero = both(0.0);
    Pair probe = pair_of(s.valve_travel[i], s.piston_travel[i]) * zero;
    for (int k : PLACED)
        probe = probe + pair_of(x[k], y[k]) * zero;
    if (dims(s).radius_rod_support == -1)
        probe = probe + pair_of(x[SUSPENSION_POINT], y[SUSPENSION_POINT]) * zero;
    if (either(not_a_number(probe))) note_failure(s, i, FAILED_NOT_A_NUMBER);
}

// The sine and cosine of one angle from one library call.
// NOTE: the compiler has always made one such call of a cos and a sin of one angle, and a
// lone sin or cos can differ from it in the last bit: every pair goes through here.
void sine_and_cosine(double angle, double& sine, double& cosine) {
    ::sincos(angle, &sine, &cosine);
}
} // namespace

// [SECTION] The two primitives

int intersect_circles(double x1, double y1, double r1, double x2, double y2, double r2,
                      int16_t side, double& out_x, double& out_y) {
    double d = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(r1 + r2 > d)) return 0;            // apart, or just touching
    if (!(std::fabs(r1 - r2) < d)) return 0; // one inside the other, or one centre
    // cosine rule at the first centre: r2^2 = r1^2 + d^2 - 2 r1 d cos a
    double a = std::acos((r1 * r1 + d * d - r2 * r2) / (2.0 * r1 * d));
    double f; // the direction from the first centre to the second, within half a turn
    if (x1 == x2)
        f = (y2 - y1) * HALF_PI / std::fabs(y2 - y1); // straight up or down
    else
        f = std::atan((y2 - y1) / (x2 - x1));
    double direction = x2 >= x1 ? f : f + PI;
    double angle = side == 0 ? direction + a : direction - a;
    double sine, cosine;
    sine_and_cosine(angle, sine, cosine);
    out_x = x1 + r1 * cosine;
    out_y = y1 + r1 * sine;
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

// [SECTION] The crank side

namespace {
double crank_angle(int16_t direction, int i) {
    return direction * PI / 90.0 * i;
}

// The sine and cosine of every crank angle of a run, in both directions: the same for every
// engine, worked out once for the process and only read after.
struct CrankAngles {
    double sine[2][POSITION_COUNT + 1]; // [0]: direction +1, [1]: direction -1
    double cosine[2][POSITION_COUNT + 1];
};

const CrankAngles& crank_angles() {
    static const CrankAngles table = [] {
        CrankAngles t;
        for (int k = 0; k < 2; ++k)
            for (int i = 0; i <= POSITION_COUNT; ++i)
                sine_and_cosine(crank_angle(k == 0 ? 1 : -1, i), t.sine[k][i], t.cosine[k][i]);
        return t;
    }();
    return table;
}

void crank_sine_and_cosine(int16_t direction, int i, double& sine, double& cosine) {
    if ((direction == 1 || direction == -1) && i >= 0 && i <= POSITION_COUNT) {
        const CrankAngles& t = crank_angles();
        sine = t.sine[direction == 1 ? 0 : 1][i];
        cosine = t.cosine[direction == 1 ? 0 : 1][i];
    } else {
        sine_and_cosine(crank_angle(direction, i), sine, cosine);
    }
}

// What the crank side needs of the line of stroke, worked out once for a run.
struct LineOfRun {
    bool axle; // the line through the axle: today's exact expressions
    StrokeFrame frame;
    double first_sine, first_cosine; // of the crank pin's direction at position 0
    double mid_along;                // the crosshead's place at mid stroke, along the line
};

LineOfRun line_of_run(const MechanismState& s) {
    const DimensionSet& d = dims(s);
    LineOfRun line{};
    line.axle = is_axle_line(s.cylinder_line);
    if (line.axle) return line;
    line.frame = stroke_frame(s.cylinder_line);
    sine_and_cosine(first_dead_centre_angle(d, s.cylinder_line), line.first_sine,
                    line.first_cosine);
    DeadCentres c = dead_centres(d, s.cylinder_line);
    line.mid_along = (c.outer_along + c.inner_along) / 2;
    return line;
}

// Crank pin, crosshead and drop-link foot on the line through the axle.
void place_crosshead_on_axle_line(const DimensionSet& d, double sine, double cosine, CrankSide& c) {
    double sign = d.admission_sign == 1 ? 1.0 : -1.0;
    c.crank_pin_x = sign * (d.stroke / 2) * cosine;
    c.crank_pin_y = -sign * (d.stroke / 2) * sine;
    c.crosshead_pin_x =
        c.crank_pin_x + std::sqrt(d.connecting_rod_length * d.connecting_rod_length -
                                  c.crank_pin_y * c.crank_pin_y);
    c.crosshead_pin_y = 0;
    c.piston_travel = c.crosshead_pin_x - d.connecting_rod_length;
    // the drop link hangs straight down from the crosshead arm
    c.drop_link_foot_x = c.crosshead_pin_x - d.crosshead_pin_to_drop_link;
    c.drop_link_foot_y = -d.drop_link_length;
}

// The same on an inclined or offset line: the pin turned from its place at position 0, the
// crosshead where the rod from it meets the line, the drop link square to the line.
void place_crosshead_on_line(const DimensionSet& d, const LineOfRun& line, double sine,
                             double cosine, CrankSide& c) {
    // the pin's direction: first - crank angle, by the sum formulas
    double pin_cosine = line.first_cosine * cosine + line.first_sine * sine;
    double pin_sine = line.first_sine * cosine - line.first_cosine * sine;
    c.crank_pin_x = (d.stroke / 2) * pin_cosine;
    c.crank_pin_y = (d.stroke / 2) * pin_sine;
    double pin_along = distance_along(line.frame, c.crank_pin_x, c.crank_pin_y);
    double pin_height = height_above(line.frame, c.crank_pin_x, c.crank_pin_y);
    double along = pin_along + std::sqrt(d.connecting_rod_length * d.connecting_rod_length -
                                         pin_height * pin_height);
    point_on_line(line.frame, along, 0, c.crosshead_pin_x, c.crosshead_pin_y);
    c.piston_travel = along - line.mid_along;
    point_on_line(line.frame, along - d.crosshead_pin_to_drop_link, -d.drop_link_length,
                  c.drop_link_foot_x, c.drop_link_foot_y);
}

// Crank pin, crosshead, return crank pin and drop-link foot of position i; the eccentric-rod
// foot as the row holds it.
void start_crank_side(const MechanismState& s, const LineOfRun& line, int16_t direction, int i,
                      CrankSide& c) {
    const DimensionSet& d = dims(s);
    c.failure = 0; // every other member is written below or by finish_crank_side
    double angle = crank_angle(direction, i);
    double sine, cosine;
    crank_sine_and_cosine(direction, i, sine, cosine);
    if (line.axle)
        place_crosshead_on_axle_line(d, sine, cosine, c);
    else
        place_crosshead_on_line(d, line, sine, cosine, c);
    sine_and_cosine(angle - s.link_foot_angle, sine, cosine);
    c.return_crank_pin_x = d.return_crank_radius * sine;
    c.return_crank_pin_y = d.return_crank_radius * cosine;
    c.eccentric_rod_foot_x = s.point_x[i][ECCENTRIC_ROD_FOOT];
    c.eccentric_rod_foot_y = s.point_y[i][ECCENTRIC_ROD_FOOT];
}

// The eccentric-rod foot where the rod from the return crank pin meets the link tail's circle;
// where they miss, the foot stays and the failure is noted.
void meet_eccentric_rod(const MechanismState& s, CrankSide& c) {
    const DimensionSet& d = dims(s);
    if (!intersect_circles(c.return_crank_pin_x, c.return_crank_pin_y, s.eccentric_rod_length,
                           d.link_pivot_x, d.link_pivot_y, d.link_pivot_to_eccentric_rod, 1,
                           c.eccentric_rod_foot_x, c.eccentric_rod_foot_y))
        c.failure = FAILED_ECCENTRIC_ROD_FOOT;
}

// The link's angle and arc centre from the eccentric-rod foot.
void finish_crank_side(const MechanismState& s, CrankSide& c) {
    const DimensionSet& d = dims(s);
    // tail direction: atan2 takes the x difference first, so it is measured from the vertical
    double lambda = std::atan2(d.link_pivot_x - c.eccentric_rod_foot_x,
                               d.link_pivot_y - c.eccentric_rod_foot_y);
    double link_angle = lambda - radians_by_pi(d.link_backset_angle) + s.radius_rod_mid_angle;
    double turn = link_angle - s.radius_rod_mid_angle; // the slot's turn from mid gear
    c.link_angle = link_angle;
    double sine, cosine;
    sine_and_cosine(turn, sine, cosine);
    c.link_arc_centre_x = d.link_pivot_x + d.radius_rod_length * cosine;
    c.link_arc_centre_y = d.link_pivot_y - d.radius_rod_length * sine;
}

// Crank pin, crosshead, the fixed pivots and the drop-link foot into row i.
void place_crank_and_crosshead(MechanismState& s, int i, const CrankSide& c) {
    const DimensionSet& d = dims(s);
    double* x = s.point_x[i];
    double* y = s.point_y[i];
    x[AXLE_CENTRE] = 0;
    y[AXLE_CENTRE] = 0;
    x[CRANK_PIN] = c.crank_pin_x;
    y[CRANK_PIN] = c.crank_pin_y;
    x[CROSSHEAD_PIN] = c.crosshead_pin_x;
    y[CROSSHEAD_PIN] = c.crosshead_pin_y;
    s.piston_travel[i] = c.piston_travel;
    x[LINK_PIVOT] = d.link_pivot_x;
    y[LINK_PIVOT] = d.link_pivot_y;
    x[WEIGHSHAFT] = d.weighshaft_x;
    y[WEIGHSHAFT] = d.weighshaft_y;
    x[DROP_LINK_FOOT] = c.drop_link_foot_x;
    y[DROP_LINK_FOOT] = c.drop_link_foot_y;
}

// Return crank, eccentric rod and link into row i, with the link-angle extremes.
void place_return_crank_and_link(MechanismState& s, int i, const CrankSide& c) {
    double* x = s.point_x[i];
    double* y = s.point_y[i];
    x[RETURN_CRANK_PIN] = c.return_crank_pin_x;
    y[RETURN_CRANK_PIN] = c.return_crank_pin_y;
    if (c.failure == 0) {
        x[ECCENTRIC_ROD_FOOT] = c.eccentric_rod_foot_x;
        y[ECCENTRIC_ROD_FOOT] = c.eccentric_rod_foot_y;
    }
    note_failure(s, i, c.failure);
    x[LINK_ARC_CENTRE] = c.link_arc_centre_x;
    y[LINK_ARC_CENTRE] = c.link_arc_centre_y;
    s.link_angle = c.link_angle;
    if (s.link_angle < s.link_angle_min) s.link_angle_min = s.link_angle;
    if (s.link_angle > s.link_angle_max) s.link_angle_max = s.link_angle;
}

// The lifting-arm end of a run: the same at every position.
void find_lifting_arm_end(const MechanismState& s, double& x, double& y) {
    const DimensionSet& d = dims(s);
    double sine, cosine;
    sine_and_cosine(s.lifting_arm_angle + s.mid_gear_angle, sine, cosine); // + lowers the end
    y = d.weighshaft_y - d.lifting_arm_length * sine;
    if (s.lifting_arm_side == 0 || d.radius_rod_support == 0)
        x = d.weighshaft_x + d.lifting_arm_length * cosine;
    else
        x = d.weighshaft_x - d.lifting_arm_length * cosine;
}

// What a position leaves once its valve is placed: the die deflection at position 0 (square
// to the line of stroke) and the finite-outputs test.
void finish_position(MechanismState& s, int i) {
    if (i == 0) {
        const double* x = s.point_x[0];
        const double* y = s.point_y[0];
        if (is_axle_line(s.cylinder_line)) {
            s.die_deflection = y[LINK_PIVOT] - y[DIE_BLOCK];
        } else {
            StrokeFrame f = stroke_frame(s.cylinder_line);
            s.die_deflection = height_above(f, x[LINK_PIVOT], y[LINK_PIVOT]) -
                               height_above(f, x[DIE_BLOCK], y[DIE_BLOCK]);
        }
    }
    check_finite_outputs(s, i);
}
} // namespace

// [SECTION] One position, plainly: the reference

namespace {
// The combination lever's length from its foot to the valve-spindle joint.
double lever_below_spindle(const DimensionSet& d) {
    return d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                 : d.combination_lever_length;
}

// The valve spindle: parallel to the line of stroke at valve_spindle_height square to it; the
// valve's place is measured along it.
struct Spindle {
    bool axle;             // on the line through the axle: (valve, height)
    StrokeFrame frame;     // else the line's frame,
    double base_x, base_y; // and the spindle's point square above the axle's foot
    double height;
};

Spindle spindle_of(const MechanismState& s) {
    Spindle p{};
    p.axle = is_axle_line(s.cylinder_line);
    p.height = dims(s).valve_spindle_height;
    if (p.axle) return p;
    p.frame = stroke_frame(s.cylinder_line);
    point_on_line(p.frame, 0, p.height, p.base_x, p.base_y);
    return p;
}

// The valve-spindle joint for the valve at valve_x.
void spindle_joint(const Spindle& p, double valve_x, double& x, double& y) {
    if (p.axle) {
        x = valve_x;
        y = p.height;
    } else {
        x = p.base_x + valve_x * p.frame.along_x;
        y = p.base_y + valve_x * p.frame.along_y;
    }
}

// Every position's first guess: the drop-link foot plus the anchor link, along the spindle.
double valve_start(const Spindle& p, double foot_x, double foot_y, double anchor) {
    if (p.axle) return foot_x + anchor;
    return distance_along(p.frame, foot_x, foot_y) + anchor;
}
} // namespace

void place_combination_lever(MechanismState& s, double valve_x) {
    const DimensionSet& d = dims(s);
    const int i = s.position_index;
    double* x = s.point_x[i];
    double* y = s.point_y[i];
    double l = lever_below_spindle(d);
    double jx, jy; // the valve-spindle joint
    spindle_joint(spindle_of(s), valve_x, jx, jy);
    y[VALVE_SPINDLE_JOINT] = jy;
    if (!intersect_circles(x[DROP_LINK_FOOT], y[DROP_LINK_FOOT], d.anchor_link_length, jx, jy, l, 1,
                           x[LEVER_FOOT], y[LEVER_FOOT]))
        note_failure(s, i, FAILED_LEVER_FOOT);
    // on the lever's line, combination_lever_top beyond the spindle joint (inside admission)
    // or back towards the foot (outside admission)
    x[RADIUS_ROD_JOINT] =
        jx + d.admission_sign * d.combination_lever_top * (jx - x[LEVER_FOOT]) / l;
    y[RADIUS_ROD_JOINT] =
        jy + d.admission_sign * d.combination_lever_top * (jy - y[LEVER_FOOT]) / l;
}

double radius_rod_error(MechanismState& s) {
    const DimensionSet& d = dims(s);
    const int i = s.position_index;
    double* x = s.point_x[i];
    double* y = s.point_y[i];
    int to = LIFTING_ARM_END; // the point the rod's line runs through besides its joint
    if (d.radius_rod_support == -1) {
        to = SUSPENSION_POINT;
        if (!intersect_circles(x[LIFTING_ARM_END], y[LIFTING_ARM_END], d.suspension_link_length,
                               x[RADIUS_ROD_JOINT], y[RADIUS_ROD_JOINT], d.suspension_point_offset,
                               1, x[SUSPENSION_POINT], y[SUSPENSION_POINT]))
            note_failure(s, i, FAILED_SUSPENSION_POINT);
    }
    if ((d.radius_rod_support == 1 || d.radius_rod_support == -1) &&
        !intersect_line_circle(x[RADIUS_ROD_JOINT], y[RADIUS_ROD_JOINT], x[to], y[to],
                               x[LINK_ARC_CENTRE], y[LINK_ARC_CENTRE], d.radius_rod_length, 1,
                               x[DIE_BLOCK], y[DIE_BLOCK]))
        note_failure(s, i, FAILED_DIE_BLOCK);
    double dx = x[DIE_BLOCK] - x[RADIUS_ROD_JOINT];
    double dy = y[DIE_BLOCK] - y[RADIUS_ROD_JOINT];
    return std::sqrt(dx * dx + dy * dy) - d.radius_rod_length;
}

void solve_valve_spindle(MechanismState& s) {
    // every position starts from the same guess, the drop-link foot plus the anchor link,
    // never from another's answer; the answer depends on the guess at the tolerance's size
    const int i = s.position_index;
    const Spindle spindle = spindle_of(s);
    double v = valve_start(spindle, s.point_x[i][DROP_LINK_FOOT], s.point_y[i][DROP_LINK_FOOT],
                           dims(s).anchor_link_length);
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
    if (ratio > VALVE_TOLERANCE) note_failure(s, i, FAILED_VALVE_ITERATION);
    if (i >= 0 && i < POSITION_COUNT) s.run_report.valve_passes[i] = passes;
    spindle_joint(spindle, v, s.point_x[i][VALVE_SPINDLE_JOINT], s.point_y[i][VALVE_SPINDLE_JOINT]);
    s.valve_travel[i] = v; // raw; the run centres it later
}

void solve_crank_position(MechanismState& s, int16_t direction) {
    const int i = s.position_index;
    CrankSide c;
    start_crank_side(s, line_of_run(s), direction, i, c);
    meet_eccentric_rod(s, c);
    finish_crank_side(s, c);
    place_crank_and_crosshead(s, i, c);
    place_return_crank_and_link(s, i, c);
    find_lifting_arm_end(s, s.point_x[i][LIFTING_ARM_END], s.point_y[i][LIFTING_ARM_END]);
    solve_valve_spindle(s);
    finish_position(s, i);
}

// [SECTION] Circles met side by side

namespace {
constexpr int LANES = 16; // positions worked on side by side
static_assert(LANES % 2 == 0, "the lanes go in pairs");

// Up to LANES meetings of two circles (side 1) side by side: the centres of case k are
// (x1[k], y1[k]) and (x2[k], y2[k]), the radii the same in every case, and the point goes to
// (out_x[k], out_y[k]). The arrays are aligned and hold an even number of cases: the pair's
// other half of an odd last case holds values whose results are never read.
struct CircleLanes {
    const double *x1, *y1, *x2, *y2;
    double r1, r2;
    double *out_x, *out_y;
};

// What the meetings keep between the library calls, lane by lane.
struct CircleLaneWork {
    alignas(16) double cos_a[LANES];        // cosine of the angle at the first centre
    alignas(16) double slope[LANES];        // tangent of the direction from the first centre
    alignas(16) double a[LANES];            // the angle at the first centre
    alignas(16) double f[LANES];            // the direction, within half a turn
    uint32_t crossed, vertical, rightwards; // a bit a lane; rightwards: x2 >= x1
};

// The tests, divisions and square roots of intersect_circles for cases 0 to n - 1, two at a time.
void start_circles_in_pairs(const CircleLanes& c, int n, CircleLaneWork& w) {
    const Pair r1 = both(c.r1), r2 = both(c.r2), two = both(2.0);
    const Pair reach = both(c.r1 + c.r2), gap = both(std::fabs(c.r1 - c.r2));
    uint32_t crossed = 0, vertical = 0, rightwards = 0;
    for (int k = 0; k < n; k += 2) {
        Pair x1 = pair_at(c.x1, k), y1 = pair_at(c.y1, k);
        Pair x2 = pair_at(c.x2, k), y2 = pair_at(c.y2, k);
        Pair d = square_root((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        // neither apart, nor just touching, nor one inside the other, nor one centre
        crossed |= lane_bits((reach > d) & (gap < d), k);
        store_pair(w.cos_a, k, (r1 * r1 + d * d - r2 * r2) / (two * r1 * d));
        vertical |= lane_bits(x1 == x2, k);
        store_pair(w.slope, k, (y2 - y1) / (x2 - x1));
        rightwards |= lane_bits(x2 >= x1, k);
    }
    w.crossed = crossed;
    w.vertical = vertical;
    w.rightwards = rightwards;
}

bool lane_set(uint32_t bits, int k) {
    return (bits >> k & 1u) != 0;
}

// intersect_circles of cases 0 to n - 1; a case whose circles do not cross keeps its point,
// and failed(k) is called for it.
template <typename Failed>
void intersect_circles_side_by_side(const CircleLanes& c, int n, Failed failed) {
    if (n <= 0) return;
    CircleLaneWork w;
    start_circles_in_pairs(c, n, w);
    for (int k = 0; k < n; ++k)
        if (lane_set(w.crossed, k)) w.a[k] = std::acos(w.cos_a[k]);
    for (int k = 0; k < n; ++k) {
        if (!lane_set(w.crossed, k)) continue;
        if (lane_set(w.vertical, k)) {
            double dy = c.y2[k] - c.y1[k];
            w.f[k] = dy * HALF_PI / std::fabs(dy); // straight up or down
        } else {
            w.f[k] = std::atan(w.slope[k]);
        }
    }
    for (int k = 0; k < n; ++k) {
        if (!lane_set(w.crossed, k)) {
            failed(k);
            continue;
        }
        double direction = lane_set(w.rightwards, k) ? w.f[k] : w.f[k] + PI;
        double sine, cosine;
        sine_and_cosine(direction - w.a[k], sine, cosine);
        c.out_x[k] = c.x1[k] + c.r1 * cosine;
        c.out_y[k] = c.y1[k] + c.r1 * sine;
    }
}

// [SECTION] Crank sides side by side, and their tables

// The crank sides of positions[0] to positions[n - 1] (n at most LANES), side by side; where
// the eccentric rod misses the link tail, the foot stays as the row holds it.
void solve_crank_sides(const MechanismState& s, int16_t direction, const int* positions, int n,
                       CrankSide* out) {
    const DimensionSet& d = dims(s);
    const LineOfRun line = line_of_run(s);
    for (int k = 0; k < n; ++k)
        start_crank_side(s, line, direction, positions[k], out[k]);
    alignas(16) double pin_x[LANES], pin_y[LANES], pivot_x[LANES], pivot_y[LANES];
    alignas(16) double foot_x[LANES], foot_y[LANES];
    for (int k = 0; k < n + n % 2; ++k) { // the pair's other half: a copy
        const CrankSide& c = out[k < n ? k : n - 1];
        pin_x[k] = c.return_crank_pin_x;
        pin_y[k] = c.return_crank_pin_y;
        pivot_x[k] = d.link_pivot_x;
        pivot_y[k] = d.link_pivot_y;
        foot_x[k] = c.eccentric_rod_foot_x; // as the row holds it, kept where the rod misses
        foot_y[k] = c.eccentric_rod_foot_y;
    }
    const CircleLanes rod{
        pin_x,  pin_y, pivot_x, pivot_y, s.eccentric_rod_length, d.link_pivot_to_eccentric_rod,
        foot_x, foot_y};
    intersect_circles_side_by_side(rod, n,
                                   [&](int k) { out[k].failure = FAILED_ECCENTRIC_ROD_FOOT; });
    for (int k = 0; k < n; ++k) {
        out[k].eccentric_rod_foot_x = foot_x[k];
        out[k].eccentric_rod_foot_y = foot_y[k];
    }
    for (int k = 0; k < n; ++k)
        finish_crank_side(s, out[k]);
}

bool table_fits(const CrankSideTable& t, const MechanismState& s, int16_t direction) {
    return t.direction == direction && same_dimensions(t.dimensions, dims(s)) &&
           same_bits(t.line.inclination_deg, s.cylinder_line.inclination_deg) &&
           same_bits(t.line.offset, s.cylinder_line.offset) &&
           same_bits(t.link_foot_angle, s.link_foot_angle) &&
           same_bits(t.eccentric_rod_length, s.eccentric_rod_length) &&
           same_bits(t.radius_rod_mid_angle, s.radius_rod_mid_angle);
}

// Whether the table's crank side of position i is what solving it on s would give.
bool table_holds(const CrankSideTable* table, const MechanismState& s, int i) {
    if (table == nullptr || i >= POSITION_COUNT) return false;
    const CrankSide& c = table->position[i];
    // NOTE: where the rod missed, the link followed the foot that the row held then
    return c.failure == 0 || (same_bits(c.eccentric_rod_foot_x, s.point_x[i][ECCENTRIC_ROD_FOOT]) &&
                              same_bits(c.eccentric_rod_foot_y, s.point_y[i][ECCENTRIC_ROD_FOOT]));
}

// The crank sides of positions first to first + n - 1 (n at most LANES): the table's where
// it holds (table fits s), the others solved.
void find_crank_sides(const MechanismState& s, int16_t direction, int first, int n,
                      const CrankSideTable* table, CrankSide* out) {
    int missing[LANES];
    int slot[LANES];
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (table_holds(table, s, first + k)) {
            out[k] = table->position[first + k];
        } else {
            missing[m] = first + k;
            slot[m++] = k;
        }
    }
    if (m == n) return solve_crank_sides(s, direction, missing, m, out);
    CrankSide solved[LANES];
    solve_crank_sides(s, direction, missing, m, solved);
    for (int j = 0; j < m; ++j)
        out[slot[j]] = solved[j];
}
} // namespace

void make_crank_side_table(const MechanismState& s, int16_t direction, CrankSideTable& table) {
    table.dimensions = dims(s);
    table.line = s.cylinder_line;
    table.link_foot_angle = s.link_foot_angle;
    table.eccentric_rod_length = s.eccentric_rod_length;
    table.radius_rod_mid_angle = s.radius_rod_mid_angle;
    table.direction = direction;
    for (int first = 0; first < POSITION_COUNT; first += LANES) {
        int n = POSITION_COUNT - first < LANES ? POSITION_COUNT - first : LANES;
        find_crank_sides(s, direction, first, n, nullptr, &table.position[first]);
    }
}

// [SECTION] Valve iterations side by side

namespace {
// The gear's constants in the valve iteration.
struct ValveGear {
    Spindle spindle;
    double anchor; // anchor link, from the drop-link foot
    double lever;  // lever from its foot to the spindle joint
    double admission_sign;
    double lever_top; // combination lever's top section
    double rod;       // radius rod
    double support;   // radius_rod_support
    double suspension_link;
    double suspension_offset;
};

ValveGear valve_gear(const MechanismState& s) {
    const DimensionSet& d = dims(s);
    return {spindle_of(s),        d.anchor_link_length,     lever_below_spindle(d),
            d.admission_sign,     d.combination_lever_top,  d.radius_rod_length,
            d.radius_rod_support, d.suspension_link_length, d.suspension_point_offset};
}

// The valve iterations in hand, one lane each: lane k of every array belongs to position[k].
// The points a pass writes start as the row holds them, for a failed intersection leaves them.
// The lanes go in pairs: a lane past count holds values (zero, or a finished position's) whose
// results are never read.
struct ValveLanes {
    int count = 0; // lanes in use
    int position[LANES] = {};
    alignas(16) double foot_x[LANES] = {}, foot_y[LANES] = {};       // drop-link foot
    alignas(16) double arm_x[LANES] = {}, arm_y[LANES] = {};         // lifting-arm end
    alignas(16) double arc_x[LANES] = {}, arc_y[LANES] = {};         // link arc centre
    alignas(16) double lever_x[LANES] = {}, lever_y[LANES] = {};     // lever foot
    alignas(16) double joint_x[LANES] = {}, joint_y[LANES] = {};     // radius-rod joint
    alignas(16) double hang_x[LANES] = {}, hang_y[LANES] = {};       // suspension point
    alignas(16) double die_x[LANES] = {}, die_y[LANES] = {};         // die block
    alignas(16) double v[LANES] = {};                                // the valve's place
    alignas(16) double spindle_x[LANES] = {}, spindle_y[LANES] = {}; // valve-spindle joint
    alignas(16) double ratio[LANES] = {}; // the last pass's step over the valve's place
    int32_t passes[LANES] = {};
    uint8_t failure[LANES] = {};
};

// Lanes for the gear, none in use.
ValveLanes lanes_of(const ValveGear& g) {
    ValveLanes l;
    for (double& y : l.spindle_y)
        y = g.spindle.height;
    return l;
}

// Lane k takes position i, from the same guess as every position: the drop-link foot plus
// the anchor link.
void start_lane(const MechanismState& s, const ValveGear& g, int i, ValveLanes& l, int k) {
    const double* x = s.point_x[i];
    const double* y = s.point_y[i];
    l.position[k] = i;
    l.foot_x[k] = x[DROP_LINK_FOOT];
    l.foot_y[k] = y[DROP_LINK_FOOT];
    l.arm_x[k] = x[LIFTING_ARM_END];
    l.arm_y[k] = y[LIFTING_ARM_END];
    l.arc_x[k] = x[LINK_ARC_CENTRE];
    l.arc_y[k] = y[LINK_ARC_CENTRE];
    l.lever_x[k] = x[LEVER_FOOT];
    l.lever_y[k] = y[LEVER_FOOT];
    l.joint_x[k] = x[RADIUS_ROD_JOINT];
    l.joint_y[k] = y[RADIUS_ROD_JOINT];
    l.hang_x[k] = x[SUSPENSION_POINT];
    l.hang_y[k] = y[SUSPENSION_POINT];
    l.die_x[k] = x[DIE_BLOCK];
    l.die_y[k] = y[DIE_BLOCK];
    l.v[k] = valve_start(g.spindle, l.foot_x[k], l.foot_y[k], g.anchor);
    l.passes[k] = 0;
    l.failure[k] = 0;
}

// Lane from moves to lane to, all of it.
void move_lane(ValveLanes& l, int from, int to) {
    l.position[to] = l.position[from];
    double* const fields[] = {l.foot_x,  l.foot_y,  l.arm_x,   l.arm_y,   l.arc_x,  l.arc_y,
                              l.lever_x, l.lever_y, l.joint_x, l.joint_y, l.hang_x, l.hang_y,
                              l.die_x,   l.die_y,   l.v,       l.ratio};
    for (double* field : fields)
        field[to] = field[from];
    l.passes[to] = l.passes[from];
    l.failure[to] = l.failure[from];
}

// spindle_joint in every lane; on the line through the axle the joint's x is v and its y the
// height in every lane from the start.
const double* place_spindle_joints(const ValveGear& g, ValveLanes& l) {
    if (g.spindle.axle) return l.v;
    const Pair base_x = both(g.spindle.base_x), base_y = both(g.spindle.base_y);
    const Pair along_x = both(g.spindle.frame.along_x), along_y = both(g.spindle.frame.along_y);
    for (int k = 0; k < l.count; k += 2) {
        Pair v = pair_at(l.v, k);
        store_pair(l.spindle_x, k, base_x + v * along_x);
        store_pair(l.spindle_y, k, base_y + v * along_y);
    }
    return l.spindle_x;
}

// place_combination_lever in every lane.
void place_levers(const ValveGear& g, ValveLanes& l) {
    const double* spindle_x = place_spindle_joints(g, l);
    const CircleLanes levers{l.foot_x, l.foot_y, spindle_x, l.spindle_y,
                             g.anchor, g.lever,  l.lever_x, l.lever_y};
    intersect_circles_side_by_side(levers, l.count,
                                   [&](int k) { l.failure[k] |= FAILED_LEVER_FOOT; });
    const Pair reach = both(g.admission_sign * g.lever_top), lever = both(g.lever);
    for (int k = 0; k < l.count; k += 2) {
        Pair jx = pair_at(spindle_x, k), jy = pair_at(l.spindle_y, k);
        store_pair(l.joint_x, k, jx + reach * (jx - pair_at(l.lever_x, k)) / lever);
        store_pair(l.joint_y, k, jy + reach * (jy - pair_at(l.lever_y, k)) / lever);
    }
}

// intersect_line_circle (side 1) of the radius rod's line, from its joint through
// (to_x, to_y), and the link arc in every lane; a vertical line one lane at a time.
void meet_rod_and_arc(const ValveGear& g, ValveLanes& l, const double* to_x, const double* to_y) {
    alignas(16) double meet_x[LANES], meet_y[LANES];
    uint32_t misses = 0;
    const Pair r = both(g.rod), one = both(1.0), s = both(-1.0);
    for (int k = 0; k < l.count; k += 2) {
        Pair x1 = pair_at(l.joint_x, k), y1 = pair_at(l.joint_y, k);
        Pair x2 = pair_at(to_x, k), y2 = pair_at(to_y, k);
        Pair xc = pair_at(l.arc_x, k), yc = pair_at(l.arc_y, k);
        Pair m = (y1 - y2) / (x1 - x2);
        Pair b = y1 - m * x1;
        Pair B = xc - m * (b - yc);
        Pair C = (b - yc) * (b - yc) + xc * xc - r * r;
        misses |= lane_bits(C * (m * m + one) >= B * B, k); // misses, or only touches
        Pair x = (B + s * square_root(B * B - C * (m * m + one))) / (m * m + one);
        store_pair(meet_x, k, x);
        store_pair(meet_y, k, x * m + b);
    }
    for (int k = 0; k < l.count; ++k) {
        bool met;
        if (l.joint_x[k] == to_x[k]) {
            met = intersect_line_circle(l.joint_x[k], l.joint_y[k], to_x[k], to_y[k], l.arc_x[k],
                                        l.arc_y[k], g.rod, 1, l.die_x[k], l.die_y[k]);
        } else {
            met = !lane_set(misses, k);
            if (met) {
                l.die_x[k] = meet_x[k];
                l.die_y[k] = meet_y[k];
            }
        }
        if (!met) l.failure[k] |= FAILED_DIE_BLOCK;
    }
}

// The placing of radius_rod_error in every lane: the suspension point where the arrangement
// has one, then the die block.
void place_die_blocks(const ValveGear& g, ValveLanes& l) {
    if (g.support == 1) {
        meet_rod_and_arc(g, l, l.arm_x, l.arm_y);
    } else if (g.support == -1) {
        const CircleLanes link{l.arm_x,   l.arm_y,           l.joint_x,
                               l.joint_y, g.suspension_link, g.suspension_offset,
                               l.hang_x,  l.hang_y};
        intersect_circles_side_by_side(link, l.count,
                                       [&](int k) { l.failure[k] |= FAILED_SUSPENSION_POINT; });
        meet_rod_and_arc(g, l, l.hang_x, l.hang_y);
    }
}

// One pass of solve_valve_spindle in every lane.
void valve_pass(const ValveGear& g, ValveLanes& l) {
    place_levers(g, l);
    place_die_blocks(g, l);
    const Pair rod = both(g.rod), relaxation = both(VALVE_RELAXATION);
    for (int k = 0; k < l.count; k += 2) {
        Pair dx = pair_at(l.die_x, k) - pair_at(l.joint_x, k);
        Pair dy = pair_at(l.die_y, k) - pair_at(l.joint_y, k);
        Pair e = square_root(dx * dx + dy * dy) - rod;
        Pair previous = pair_at(l.v, k);
        Pair v = previous - relaxation * e;
        store_pair(l.v, k, v);
        store_pair(l.ratio, k, magnitude((v - previous) / v));
    }
    for (int k = 0; k < l.count; ++k)
        ++l.passes[k];
}

bool still_iterating(const ValveLanes& l, int k) {
    return l.ratio[k] > VALVE_TOLERANCE && l.passes[k] < VALVE_MAX_PASSES; // NaN ends it too
}

// The lane's lever, joint, suspension point (where placed), die block, failures, passes and
// valve back into its position's row.
void end_lane(MechanismState& s, const ValveGear& g, const ValveLanes& l, int k) {
    const int i = l.position[k];
    double* x = s.point_x[i];
    double* y = s.point_y[i];
    x[LEVER_FOOT] = l.lever_x[k];
    y[LEVER_FOOT] = l.lever_y[k];
    x[RADIUS_ROD_JOINT] = l.joint_x[k];
    y[RADIUS_ROD_JOINT] = l.joint_y[k];
    if (g.support == -1) {
        x[SUSPENSION_POINT] = l.hang_x[k];
        y[SUSPENSION_POINT] = l.hang_y[k];
    }
    if (g.support == 1 || g.support == -1) {
        x[DIE_BLOCK] = l.die_x[k];
        y[DIE_BLOCK] = l.die_y[k];
    }
    uint8_t failure = l.failure[k];
    if (l.ratio[k] > VALVE_TOLERANCE) failure |= FAILED_VALVE_ITERATION;
    note_failure(s, i, failure);
    if (i >= 0 && i < POSITION_COUNT) s.run_report.valve_passes[i] = l.passes[k];
    spindle_joint(g.spindle, l.v[k], x[VALVE_SPINDLE_JOINT], y[VALVE_SPINDLE_JOINT]);
    s.valve_travel[i] = l.v[k]; // raw; the run centres it later
}

// The valve iterations of positions first to first + count - 1; a lane whose position is done
// takes the next one, or the last lane's when there is none.
void iterate_valve_spindles(MechanismState& s, int first, int count) {
    const ValveGear g = valve_gear(s);
    ValveLanes l = lanes_of(g);
    int next = first;
    const int end = first + count;
    while (l.count < LANES && next < end)
        start_lane(s, g, next++, l, l.count++);
    while (l.count > 0) {
        valve_pass(g, l);
        for (int k = l.count - 1; k >= 0; --k) { // downwards: the lanes above are looked at
            if (still_iterating(l, k)) continue;
            end_lane(s, g, l, k);
            if (next < end)
                start_lane(s, g, next++, l, k);
            else
                move_lane(l, --l.count, k);
        }
    }
}
} // namespace

// [SECTION] Whole positions side by side

void solve_crank_positions(MechanismState& s, int16_t direction, int first, int count,
                           const CrankSideTable* table) {
    if (table != nullptr && !table_fits(*table, s, direction)) table = nullptr;
    double arm_x, arm_y;
    find_lifting_arm_end(s, arm_x, arm_y);
    const int end = first + count;
    for (int block = first; block < end; block += LANES) {
        int n = end - block < LANES ? end - block : LANES;
        CrankSide sides[LANES];
        find_crank_sides(s, direction, block, n, table, sides);
        for (int k = 0; k < n; ++k) { // in order: the link-angle extremes and link_angle follow
            place_crank_and_crosshead(s, block + k, sides[k]);
            place_return_crank_and_link(s, block + k, sides[k]);
            s.point_x[block + k][LIFTING_ARM_END] = arm_x;
            s.point_y[block + k][LIFTING_ARM_END] = arm_y;
        }
    }
    iterate_valve_spindles(s, first, count);
    for (int i = first; i < end; ++i)
        finish_position(s, i);
}
