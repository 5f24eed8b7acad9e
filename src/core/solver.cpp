// core/solver.cpp: places every member of the gear at the crank positions of a run.
// Needs the mid-gear values of mid_gear.cpp for the engine in hand.
//
// NOTE: every formula is evaluated left to right as it is written here, in double precision,
// without fused multiply-add: the result files must match to the last bit.
//
// NOTE: the work of one position is a chain of library calls, each waiting on the one before;
// positions are independent, so the crank sides and the valve iterations of several positions
// run side by side, each library call for all of them in turn, and the processor works on all
// of them at once. Each position keeps its own operations in its own order. The divisions and
// square roots of the valve iteration go two lanes to an instruction: each is correctly
// rounded whichever way it is made, so the bits are those of one lane at a time.
#include "core/solver.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "core/state.h"

namespace {
constexpr int LANES = 16; // positions worked on side by side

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
    const __m128d zero = _mm_setzero_pd();
    __m128d probe = _mm_mul_pd(_mm_set_pd(s.piston_travel[i], s.valve_travel[i]), zero);
    for (int k : PLACED)
        probe = _mm_add_pd(probe, _mm_mul_pd(_mm_set_pd(y[k], x[k]), zero));
    if (dims(s).radius_rod_support == -1)
        probe = _mm_add_pd(probe,
                           _mm_mul_pd(_mm_set_pd(y[SUSPENSION_POINT], x[SUSPENSION_POINT]), zero));
    if (_mm_movemask_pd(_mm_cmpunord_pd(probe, probe)) != 0)
        note_failure(s, i, FAILED_NOT_A_NUMBER);
}

// The sine and cosine of one angle from one library call.
// NOTE: the compiler has always made one such call of a cos and a sin of one angle, and a
// lone sin or cos can differ from it in the last bit: every pair goes through here.
void sine_and_cosine(double angle, double& sine, double& cosine) {
    ::sincos(angle, &sine, &cosine);
}

// Two lanes of one array.
__m128d pair(const double* lanes, int k) {
    return _mm_load_pd(lanes + k);
}
__m128d both(double value) {
    return _mm_set1_pd(value);
}

// [SECTION] Two circles, met in two halves

// What meeting two circles keeps between its halves; the library calls come between them.
struct CirclesInFlight {
    bool crossed;      // false: the circles do not cross, and the point is left alone
    bool vertical;     // the centres stand on one vertical line
    double cos_a;      // cosine of the angle at the first centre
    double slope;      // tangent of the direction from the first centre to the second
    double vertical_f; // that direction when vertical
    double a;          // the angle at the first centre
    double f;          // the direction from the first centre to the second, within half a turn
};

[[gnu::always_inline]] inline void start_circles(double x1, double y1, double r1, double x2,
                                                 double y2, double r2, CirclesInFlight& c) {
    c.crossed = false;
    double d = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (!(r1 + r2 > d)) return;            // apart, or just touching
    if (!(std::fabs(r1 - r2) < d)) return; // one inside the other, or one centre
    c.crossed = true;
    // cosine rule at the first centre: r2^2 = r1^2 + d^2 - 2 r1 d cos a
    c.cos_a = (r1 * r1 + d * d - r2 * r2) / (2.0 * r1 * d);
    c.vertical = x1 == x2;
    if (c.vertical)
        c.vertical_f = (y2 - y1) * HALF_PI / std::fabs(y2 - y1); // straight up or down
    else
        c.slope = (y2 - y1) / (x2 - x1);
}

void find_angle(CirclesInFlight& c) {
    c.a = std::acos(c.cos_a);
}
void find_direction(CirclesInFlight& c) {
    c.f = c.vertical ? c.vertical_f : std::atan(c.slope);
}

void finish_circles(double x1, double y1, double r1, double x2, const CirclesInFlight& c,
                    int16_t side, double& out_x, double& out_y) {
    double direction = x2 >= x1 ? c.f : c.f + PI;
    double angle = side == 0 ? direction + c.a : direction - c.a;
    double sine, cosine;
    sine_and_cosine(angle, sine, cosine);
    out_x = x1 + r1 * cosine;
    out_y = y1 + r1 * sine;
}

// Up to LANES meetings of two circles (side 1) side by side: the centres of case k are
// (x1[k], y1[k]) and (x2[k], y2[k]), the radii the same in every case, and the point goes to
// (out_x[k], out_y[k]). The arrays are aligned and hold an even number of cases: the pair's
// other half of an odd last case holds values whose results are never read.
struct CircleLanes {
    const double *x1, *y1, *x2, *y2;
    double r1, r2;
    double *out_x, *out_y;
};
static_assert(LANES % 2 == 0, "the lanes go in pairs");

// What the meetings keep between the library calls, lane by lane.
struct CircleLaneWork {
    alignas(16) double cos_a[LANES];        // cosine of the angle at the first centre
    alignas(16) double slope[LANES];        // tangent of the direction from the first centre
    alignas(16) double a[LANES];            // the angle at the first centre
    alignas(16) double f[LANES];            // the direction, within half a turn
    uint32_t crossed, vertical, rightwards; // a bit a lane; rightwards: x2 >= x1
};

// start_circles for cases 0 to n - 1, two at a time: the divisions, the square roots and
// the tests of every case.
void start_circles_in_pairs(const CircleLanes& c, int n, CircleLaneWork& w) {
    const __m128d r1 = both(c.r1), r2 = both(c.r2);
    // apart or just touching, one inside the other, or one centre: no crossing
    const __m128d reach = both(c.r1 + c.r2), gap = both(std::fabs(c.r1 - c.r2));
    const __m128d twice_r1 = _mm_mul_pd(both(2.0), r1);
    uint32_t crossed = 0, vertical = 0, rightwards = 0;
    for (int k = 0; k < n; k += 2) {
        __m128d x1 = pair(c.x1, k), y1 = pair(c.y1, k);
        __m128d x2 = pair(c.x2, k), y2 = pair(c.y2, k);
        __m128d dx = _mm_sub_pd(x2, x1), dy = _mm_sub_pd(y2, y1);
        __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
        __m128d top =
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(r1, r1), _mm_mul_pd(d, d)), _mm_mul_pd(r2, r2));
        _mm_store_pd(w.cos_a + k, _mm_div_pd(top, _mm_mul_pd(twice_r1, d)));
        _mm_store_pd(w.slope + k, _mm_div_pd(dy, dx));
        __m128d meet = _mm_and_pd(_mm_cmpgt_pd(reach, d), _mm_cmplt_pd(gap, d));
        crossed |= static_cast<uint32_t>(_mm_movemask_pd(meet)) << k;
        vertical |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpeq_pd(x1, x2))) << k;
        rightwards |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmpge_pd(x2, x1))) << k;
    }
    const uint32_t used = (1u << n) - 1;
    w.crossed = crossed & used;
    w.vertical = vertical;
    w.rightwards = rightwards;
}

bool lane_set(uint32_t bits, int k) {
    return (bits >> k & 1u) != 0;
}

// Meets the circles of cases 0 to n - 1; a case whose circles do not cross keeps its point,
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
} // namespace

int intersect_circles(double x1, double y1, double r1, double x2, double y2, double r2,
                      int16_t side, double& out_x, double& out_y) {
    CirclesInFlight c;
    start_circles(x1, y1, r1, x2, y2, r2, c);
    if (!c.crossed) return 0;
    find_angle(c);
    find_direction(c);
    finish_circles(x1, y1, r1, x2, c, side, out_x, out_y);
    return 1;
}

namespace {
int meet_line_circle(double x1, double y1, double x2, double y2, double xc, double yc, double r,
                     int16_t side, double& out_x, double& out_y) {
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
} // namespace

int intersect_line_circle(double x1, double y1, double x2, double y2, double xc, double yc,
                          double r, int16_t side, double& out_x, double& out_y) {
    return meet_line_circle(x1, y1, x2, y2, xc, yc, r, side, out_x, out_y);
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

// Crank pin, crosshead, return crank pin and drop-link foot of position i; the eccentric-rod
// foot as the row holds it.
void start_crank_side(const MechanismState& s, int16_t direction, int i, CrankSide& c) {
    const DimensionSet& d = dims(s);
    c.failure = 0; // every other member is written below or by finish_crank_side
    double angle = crank_angle(direction, i);
    double sign = d.admission_sign == 1 ? 1.0 : -1.0;
    double sine, cosine;
    crank_sine_and_cosine(direction, i, sine, cosine);
    c.crank_pin_x = sign * (d.stroke / 2) * cosine;
    c.crank_pin_y = -sign * (d.stroke / 2) * sine;
    c.crosshead_pin_x =
        c.crank_pin_x + std::sqrt(d.connecting_rod_length * d.connecting_rod_length -
                                  c.crank_pin_y * c.crank_pin_y);
    c.piston_travel = c.crosshead_pin_x - d.connecting_rod_length;
    sine_and_cosine(angle - s.link_foot_angle, sine, cosine);
    c.return_crank_pin_x = d.return_crank_radius * sine;
    c.return_crank_pin_y = d.return_crank_radius * cosine;
    c.eccentric_rod_foot_x = s.point_x[i][ECCENTRIC_ROD_FOOT];
    c.eccentric_rod_foot_y = s.point_y[i][ECCENTRIC_ROD_FOOT];
    // the drop link hangs straight down from the crosshead arm
    c.drop_link_foot_x = c.crosshead_pin_x - d.crosshead_pin_to_drop_link;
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

// The crank sides of positions[0] to positions[n - 1] (n at most LANES), side by side; where
// the eccentric rod misses the link tail, the foot stays as the row holds it.
void solve_crank_sides(const MechanismState& s, int16_t direction, const int* positions, int n,
                       CrankSide* out) {
    const DimensionSet& d = dims(s);
    for (int k = 0; k < n; ++k)
        start_crank_side(s, direction, positions[k], out[k]);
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
    y[CROSSHEAD_PIN] = 0;
    s.piston_travel[i] = c.piston_travel;
    x[LINK_PIVOT] = d.link_pivot_x;
    y[LINK_PIVOT] = d.link_pivot_y;
    x[WEIGHSHAFT] = d.weighshaft_x;
    y[WEIGHSHAFT] = d.weighshaft_y;
    x[DROP_LINK_FOOT] = c.drop_link_foot_x;
    y[DROP_LINK_FOOT] = -d.drop_link_length;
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

// The lifting-arm end: the same at every position of a run.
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
} // namespace

void make_crank_side_table(const MechanismState& s, int16_t direction, CrankSideTable& table) {
    table.dimensions = dims(s);
    table.link_foot_angle = s.link_foot_angle;
    table.eccentric_rod_length = s.eccentric_rod_length;
    table.radius_rod_mid_angle = s.radius_rod_mid_angle;
    table.direction = direction;
    for (int first = 0; first < POSITION_COUNT; first += LANES) {
        int n = POSITION_COUNT - first < LANES ? POSITION_COUNT - first : LANES;
        find_crank_sides(s, direction, first, n, nullptr, &table.position[first]);
    }
}

void solve_return_crank_and_link(MechanismState& s, int16_t direction) {
    int i = s.position_index;
    CrankSide c;
    solve_crank_sides(s, direction, &i, 1, &c);
    place_return_crank_and_link(s, i, c);
}

// [SECTION] Valve iterations side by side

namespace {
// The gear's constants in the valve iteration.
struct ValveGear {
    double anchor;    // anchor link, from the drop-link foot
    double lever;     // lever from its foot to the spindle joint
    double spindle_y; // valve spindle height
    double admission_sign;
    double lever_top; // combination lever's top section
    double rod;       // radius rod
    double support;   // radius_rod_support
    double suspension_link;
    double suspension_offset;
};

ValveGear valve_gear(const DimensionSet& d) {
    return {d.anchor_link_length,
            d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                  : d.combination_lever_length,
            d.valve_spindle_height,
            d.admission_sign,
            d.combination_lever_top,
            d.radius_rod_length,
            d.radius_rod_support,
            d.suspension_link_length,
            d.suspension_point_offset};
}

// The valve iterations in hand, one lane each: lane k of every array belongs to position[k].
// The points a pass writes start as the row holds them, for a failed intersection leaves them.
// The lanes go in pairs: a lane past count holds values (zero, or a finished position's) whose
// results are never read.
struct ValveLanes {
    int count = 0; // lanes in use
    int position[LANES] = {};
    alignas(16) double foot_x[LANES] = {}, foot_y[LANES] = {};   // drop-link foot
    alignas(16) double arm_x[LANES] = {}, arm_y[LANES] = {};     // lifting-arm end
    alignas(16) double arc_x[LANES] = {}, arc_y[LANES] = {};     // link arc centre
    alignas(16) double lever_x[LANES] = {}, lever_y[LANES] = {}; // lever foot
    alignas(16) double joint_x[LANES] = {}, joint_y[LANES] = {}; // radius-rod joint
    alignas(16) double hang_x[LANES] = {}, hang_y[LANES] = {};   // suspension point
    alignas(16) double die_x[LANES] = {}, die_y[LANES] = {};     // die block
    alignas(16) double v[LANES] = {};                            // the valve's place
    alignas(16) double spindle_y[LANES] = {};                    // valve spindle height
    alignas(16) double ratio[LANES] = {}; // the last pass's step over the valve's place
    int32_t passes[LANES] = {};
    uint8_t failure[LANES] = {};
};

// Lanes for the gear, none in use.
ValveLanes lanes_of(const ValveGear& g) {
    ValveLanes l;
    for (double& y : l.spindle_y)
        y = g.spindle_y;
    return l;
}

void load_lane(const MechanismState& s, int i, ValveLanes& l, int k) {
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

// The points of the radius rod's support back into the row: those the arrangement places.
void store_die_block(MechanismState& s, const ValveGear& g, const ValveLanes& l, int k) {
    double* x = s.point_x[l.position[k]];
    double* y = s.point_y[l.position[k]];
    if (g.support == -1) {
        x[SUSPENSION_POINT] = l.hang_x[k];
        y[SUSPENSION_POINT] = l.hang_y[k];
    }
    if (g.support == 1 || g.support == -1) {
        x[DIE_BLOCK] = l.die_x[k];
        y[DIE_BLOCK] = l.die_y[k];
    }
}

// The lever and its joint back into the row.
void store_lever(MechanismState& s, const ValveGear& g, const ValveLanes& l, int k) {
    double* x = s.point_x[l.position[k]];
    double* y = s.point_y[l.position[k]];
    x[LEVER_FOOT] = l.lever_x[k];
    y[LEVER_FOOT] = l.lever_y[k];
    x[RADIUS_ROD_JOINT] = l.joint_x[k];
    y[RADIUS_ROD_JOINT] = l.joint_y[k];
    y[VALVE_SPINDLE_JOINT] = g.spindle_y;
}

// The lever for the valve at v: its foot where the anchor link meets it, then the radius-rod
// joint on its line, combination_lever_top beyond the spindle joint (inside admission) or back
// towards the foot (outside admission).
void place_levers(const ValveGear& g, ValveLanes& l) {
    const CircleLanes levers{l.foot_x, l.foot_y, l.v,       l.spindle_y,
                             g.anchor, g.lever,  l.lever_x, l.lever_y};
    intersect_circles_side_by_side(levers, l.count,
                                   [&](int k) { l.failure[k] |= FAILED_LEVER_FOOT; });
    // joint = v + sign * top * (v - foot) / lever, and so for y
    const __m128d reach = both(g.admission_sign * g.lever_top), lever = both(g.lever);
    const __m128d spindle_y = both(g.spindle_y);
    for (int k = 0; k < l.count; k += 2) {
        __m128d v = pair(l.v, k);
        __m128d along_x = _mm_mul_pd(reach, _mm_sub_pd(v, pair(l.lever_x, k)));
        __m128d along_y = _mm_mul_pd(reach, _mm_sub_pd(spindle_y, pair(l.lever_y, k)));
        _mm_store_pd(l.joint_x + k, _mm_add_pd(v, _mm_div_pd(along_x, lever)));
        _mm_store_pd(l.joint_y + k, _mm_add_pd(spindle_y, _mm_div_pd(along_y, lever)));
    }
}

// The die block where the radius rod from its joint, held by the lifting arm's die or hung
// from the suspension link, meets the link arc.
// The radius rod's line from its joint through (to_x, to_y) meets the link arc (side 1):
// meet_line_circle two lanes at a time, a vertical line one lane at a time.
void meet_rod_and_arc(const ValveGear& g, ValveLanes& l, const double* to_x, const double* to_y) {
    alignas(16) double x[LANES], y[LANES], misses[LANES];
    const __m128d r = both(g.rod), one = both(1.0), s = both(-1.0);
    for (int k = 0; k < l.count; k += 2) {
        __m128d x1 = pair(l.joint_x, k), y1 = pair(l.joint_y, k);
        __m128d xc = pair(l.arc_x, k), yc = pair(l.arc_y, k);
        __m128d m = _mm_div_pd(_mm_sub_pd(y1, pair(to_y, k)), _mm_sub_pd(x1, pair(to_x, k)));
        __m128d b = _mm_sub_pd(y1, _mm_mul_pd(m, x1));
        __m128d B = _mm_sub_pd(xc, _mm_mul_pd(m, _mm_sub_pd(b, yc)));
        __m128d by = _mm_sub_pd(b, yc);
        __m128d C =
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(by, by), _mm_mul_pd(xc, xc)), _mm_mul_pd(r, r));
        __m128d spread = _mm_mul_pd(C, _mm_add_pd(_mm_mul_pd(m, m), one));
        __m128d BB = _mm_mul_pd(B, B);
        __m128d root = _mm_sqrt_pd(_mm_sub_pd(BB, spread));
        __m128d xk =
            _mm_div_pd(_mm_add_pd(B, _mm_mul_pd(s, root)), _mm_add_pd(_mm_mul_pd(m, m), one));
        _mm_store_pd(x + k, xk);
        _mm_store_pd(y + k, _mm_add_pd(_mm_mul_pd(xk, m), b));
        _mm_store_pd(misses + k, _mm_cmpge_pd(spread, BB)); // misses, or only touches
    }
    for (int k = 0; k < l.count; ++k) {
        bool met;
        if (l.joint_x[k] == to_x[k]) {
            met = meet_line_circle(l.joint_x[k], l.joint_y[k], to_x[k], to_y[k], l.arc_x[k],
                                   l.arc_y[k], g.rod, 1, l.die_x[k], l.die_y[k]);
        } else {
            met = misses[k] == 0; // all bits clear
            if (met) {
                l.die_x[k] = x[k];
                l.die_y[k] = y[k];
            }
        }
        if (!met) l.failure[k] |= FAILED_DIE_BLOCK;
    }
}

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

// How much longer the joint-to-die distance is than the radius rod.
double rod_error(const ValveGear& g, const ValveLanes& l, int k) {
    double dx = l.die_x[k] - l.joint_x[k];
    double dy = l.die_y[k] - l.joint_y[k];
    return std::sqrt(dx * dx + dy * dy) - g.rod;
}

// One pass in every lane: the valve moves by the relaxed radius-rod error.
// previous - VALVE_RELAXATION * rod_error, and the step's ratio |(v - previous) / v|.
void valve_pass(const ValveGear& g, ValveLanes& l) {
    place_levers(g, l);
    place_die_blocks(g, l);
    const __m128d rod = both(g.rod), relaxation = both(VALVE_RELAXATION);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    for (int k = 0; k < l.count; k += 2) {
        __m128d dx = _mm_sub_pd(pair(l.die_x, k), pair(l.joint_x, k));
        __m128d dy = _mm_sub_pd(pair(l.die_y, k), pair(l.joint_y, k));
        __m128d error =
            _mm_sub_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), rod);
        __m128d previous = pair(l.v, k);
        __m128d v = _mm_sub_pd(previous, _mm_mul_pd(relaxation, error));
        _mm_store_pd(l.v + k, v);
        _mm_store_pd(l.ratio + k, _mm_and_pd(magnitude, _mm_div_pd(_mm_sub_pd(v, previous), v)));
    }
    for (int k = 0; k < l.count; ++k)
        ++l.passes[k];
}

bool still_iterating(const ValveLanes& l, int k) {
    return l.ratio[k] > VALVE_TOLERANCE && l.passes[k] < VALVE_MAX_PASSES; // NaN ends it too
}

// Every position starts from the same guess, the drop-link foot plus the anchor link, never
// from another's answer; the answer depends on the guess at the tolerance's size.
void start_lane(const MechanismState& s, const ValveGear& g, int i, ValveLanes& l, int k) {
    load_lane(s, i, l, k);
    l.v[k] = l.foot_x[k] + g.anchor;
}

void end_lane(MechanismState& s, const ValveGear& g, const ValveLanes& l, int k) {
    int i = l.position[k];
    uint8_t failure = l.failure[k];
    if (l.ratio[k] > VALVE_TOLERANCE) failure |= FAILED_VALVE_ITERATION;
    store_lever(s, g, l, k);
    store_die_block(s, g, l, k);
    note_failure(s, i, failure);
    if (i >= 0 && i < POSITION_COUNT) s.run_report.valve_passes[i] = l.passes[k];
    s.point_x[i][VALVE_SPINDLE_JOINT] = l.v[k];
}

// The valve iterations of positions first to first + count - 1; a lane whose position is done
// takes the next one, or the last lane's when there is none.
void iterate_valve_spindles(MechanismState& s, int first, int count) {
    const ValveGear g = valve_gear(dims(s));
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

void place_combination_lever(MechanismState& s, double valve_x) {
    const ValveGear g = valve_gear(dims(s));
    ValveLanes l = lanes_of(g);
    load_lane(s, s.position_index, l, 0);
    l.count = 1;
    l.v[0] = valve_x;
    place_levers(g, l);
    store_lever(s, g, l, 0);
    note_failure(s, s.position_index, l.failure[0]);
}

double radius_rod_error(MechanismState& s) {
    const ValveGear g = valve_gear(dims(s));
    ValveLanes l = lanes_of(g);
    load_lane(s, s.position_index, l, 0);
    l.count = 1;
    place_die_blocks(g, l);
    store_die_block(s, g, l, 0);
    note_failure(s, s.position_index, l.failure[0]);
    return rod_error(g, l, 0);
}

void solve_valve_spindle(MechanismState& s) {
    iterate_valve_spindles(s, s.position_index, 1);
}

// [SECTION] Whole positions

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
    for (int i = first; i < end; ++i) {
        s.valve_travel[i] = s.point_x[i][VALVE_SPINDLE_JOINT]; // raw; the run centres it later
        if (i == 0) s.die_deflection = s.point_y[0][LINK_PIVOT] - s.point_y[0][DIE_BLOCK];
        check_finite_outputs(s, i);
    }
}

void solve_crank_position(MechanismState& s, int16_t direction) {
    solve_crank_positions(s, direction, s.position_index, 1, nullptr);
}
