// core/worn_gear.cpp: the worn gear's valve solved at one crank position with its joints stood
// off, the gradients of the valve in those offsets, and the worst-case envelope they give.
// Needs a run's rows: the crank side's pins, the drop-link foot and the lifting-arm end.
//
// The worn gear is the solver's construction with each joint's two members apart by its offset:
// the eccentric rod from the return crank pin and the link's tail pin, the union link from the
// crosshead arm and the lever's foot, the lever's top pins from the spindle crosshead and the
// radius rod's eye, the rod's line from the lifting arm, the die from the rod's end. Its
// closure is the solver's: with the valve at v the die lands on the link arc a radius rod's
// length from the rod's eye. The gradients come from central differences of that closure,
// dv/de = -(dF/de) / (dF/dv), so that no iteration stands between an offset and its effect.
#include "core/worn_gear.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/cylinder_line.h"
#include "core/parallel.h"
#include "core/solver.h"

namespace {
// [SECTION] One crank position of the worn gear

// The members of the run at one position that no clearance moves.
struct FixedMembers {
    const DimensionSet* d;
    double return_pin_x, return_pin_y;
    double foot_x, foot_y; // the crosshead arm's foot
    double arm_x, arm_y;   // the lifting-arm end
    double eccentric_rod_length;
    bool axle_line;
    StrokeFrame frame;
    double base_x, base_y; // the spindle's point square above the axle's foot
};

FixedMembers fixed_members(const MechanismState& s, int i) {
    FixedMembers m{};
    m.d = &s.current_record.dimensions;
    m.return_pin_x = s.point_x[i][RETURN_CRANK_PIN];
    m.return_pin_y = s.point_y[i][RETURN_CRANK_PIN];
    m.foot_x = s.point_x[i][DROP_LINK_FOOT];
    m.foot_y = s.point_y[i][DROP_LINK_FOOT];
    m.arm_x = s.point_x[i][LIFTING_ARM_END];
    m.arm_y = s.point_y[i][LIFTING_ARM_END];
    m.eccentric_rod_length = s.eccentric_rod_length;
    m.axle_line = is_axle_line(s.cylinder_line);
    m.frame = stroke_frame(s.cylinder_line);
    point_on_line(m.frame, 0, m.d->valve_spindle_height, m.base_x, m.base_y);
    return m;
}

// The direction of the valve spindle, along which the valve's place is measured.
void spindle_direction(const FixedMembers& m, double& x, double& y) {
    x = m.axle_line ? 1 : m.frame.along_x;
    y = m.axle_line ? 0 : m.frame.along_y;
}

struct Arc {
    double x, y; // the link arc's centre
};

// The link arc's centre with the eccentric rod's two pins stood off by (ex, ey) between them.
bool link_arc(const FixedMembers& m, double ex, double ey, Arc& arc) {
    const DimensionSet& d = *m.d;
    double foot_x, foot_y;
    if (!intersect_circles(m.return_pin_x + ex, m.return_pin_y + ey, m.eccentric_rod_length,
                           d.link_pivot_x, d.link_pivot_y, d.link_pivot_to_eccentric_rod, 1, foot_x,
                           foot_y))
        return false;
    double lambda = std::atan2(d.link_pivot_x - foot_x, d.link_pivot_y - foot_y);
    double turn = lambda - radians_by_pi(d.link_backset_angle);
    arc.x = d.link_pivot_x + d.radius_rod_length * std::cos(turn);
    arc.y = d.link_pivot_y - d.radius_rod_length * std::sin(turn);
    return true;
}

// The offset of joint k.
struct Offset {
    double x, y;
};
Offset offset_of(const JointOffsets& e, int k) {
    return {e.x[k], e.y[k]};
}

// The lever's joint for the radius rod with the valve at v (raw): the lever's top pin beside
// the spindle crosshead's, its foot on the union link whose two pins act in series from the
// crosshead arm. False where the union link cannot meet the lever.
struct Eye {
    double x, y;
};
bool lever_eye(const FixedMembers& m, double v, const JointOffsets& e, Eye& eye) {
    const DimensionSet& d = *m.d;
    double along_x, along_y;
    spindle_direction(m, along_x, along_y);
    Offset top = offset_of(e, PIN_LEVER_SPINDLE);
    double jx = (m.axle_line ? v : m.base_x + v * along_x) + top.x;
    double jy = (m.axle_line ? d.valve_spindle_height : m.base_y + v * along_y) + top.y;
    Offset arm = offset_of(e, PIN_UNION_LINK_CROSSHEAD), foot = offset_of(e, PIN_LEVER_UNION_LINK);
    double l = d.admission_sign == 1 ? d.combination_lever_length - d.combination_lever_top
                                     : d.combination_lever_length;
    double lx, ly;
    if (!intersect_circles(m.foot_x + arm.x + foot.x, m.foot_y + arm.y + foot.y,
                           d.anchor_link_length, jx, jy, l, 1, lx, ly))
        return false;
    eye.x = jx + d.admission_sign * d.combination_lever_top * (jx - lx) / l;
    eye.y = jy + d.admission_sign * d.combination_lever_top * (jy - ly) / l;
    return true;
}

// How far the radius rod misses its length from the lever's joint at eye (the rod's own eye
// stood off it) to the link arc at arc; not a number where a member cannot be met.
double rod_closure(const FixedMembers& m, const Eye& lever, const Arc& arc, const JointOffsets& e) {
    const DimensionSet& d = *m.d;
    constexpr double MISSED = NAN;
    Offset eye = offset_of(e, PIN_RADIUS_ROD_LEVER);
    double rx = lever.x + eye.x, ry = lever.y + eye.y;
    Offset lift = offset_of(e, PIN_LIFTING_ARM);
    double tx = m.arm_x + lift.x, ty = m.arm_y + lift.y;
    if (d.radius_rod_support == -1) {
        double sx, sy;
        if (!intersect_circles(tx, ty, d.suspension_link_length, rx, ry, d.suspension_point_offset,
                               1, sx, sy))
            return MISSED;
        tx = sx;
        ty = sy;
    } else if (d.radius_rod_support != 1) {
        return MISSED;
    }
    // the rod's end: the die stands off it, so the rod's end meets the arc moved back by that
    Offset die = offset_of(e, PIN_DIE_BLOCK);
    double bx, by;
    if (!intersect_line_circle(rx, ry, tx, ty, arc.x - die.x, arc.y - die.y, d.radius_rod_length, 1,
                               bx, by))
        return MISSED;
    return std::sqrt((bx - rx) * (bx - rx) + (by - ry) * (by - ry)) - d.radius_rod_length;
}

// The valve side's closure with the valve at v and the link arc at arc.
double closure(const FixedMembers& m, double v, const Arc& arc, const JointOffsets& e) {
    Eye eye;
    return lever_eye(m, v, e, eye) ? rod_closure(m, eye, arc, e) : NAN;
}

// The whole closure: the link arc from the eccentric rod's offsets, then the valve side.
double worn_closure(const FixedMembers& m, double v, const JointOffsets& e) {
    Arc arc;
    if (!link_arc(m, e.x[PIN_RETURN_CRANK] + e.x[PIN_ECCENTRIC_ROD_LINK],
                  e.y[PIN_RETURN_CRANK] + e.y[PIN_ECCENTRIC_ROD_LINK], arc))
        return NAN;
    return closure(m, v, arc, e);
}

// The closure with joint k stood off by e, the members that k does not move taken as they are
// in the gear as new (eye and arc): only what lies beyond the joint is placed again.
double closure_beyond(const FixedMembers& m, double v, const Eye& eye, const Arc& arc, int k,
                      const JointOffsets& e) {
    switch (k) {
    case PIN_RETURN_CRANK:
    case PIN_ECCENTRIC_ROD_LINK: {
        Arc moved;
        if (!link_arc(m, e.x[k], e.y[k], moved)) return NAN;
        return rod_closure(m, eye, moved, e);
    }
    case PIN_LEVER_SPINDLE:
    case PIN_LEVER_UNION_LINK:
    case PIN_UNION_LINK_CROSSHEAD:
        return closure(m, v, arc, e);
    default:
        return rod_closure(m, eye, arc, e);
    }
}

// The step of the central differences: small against the gear, large against the rounding of
// its coordinates.
double difference_step(const DimensionSet& d) {
    return 1e-6 * std::max(1.0, std::fabs(d.radius_rod_length));
}

// [SECTION] The envelope

// The joints by cost, largest first, ties in table order.
void order_by_cost(WornEnvelope& out) {
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        out.order[k] = k;
    std::stable_sort(out.order, out.order + PIN_JOINT_COUNT,
                     [&](int a, int b) { return out.travel_cost[a] > out.travel_cost[b]; });
}

// The length of joint k's gradient at position i.
double gradient_length(const WearSensitivity& g, int i, int k) {
    return std::sqrt(g.x[i][k] * g.x[i][k] + g.y[i][k] * g.y[i][k]);
}
} // namespace

void find_wear_sensitivity(const MechanismState& s, WearSensitivity& out) {
    const double h = difference_step(s.current_record.dimensions);
    const JointOffsets none;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        const FixedMembers m = fixed_members(s, i);
        const double v = s.valve_travel[i] + s.valve_centre; // raw, as the closure takes it
        Arc arc;
        Eye eye;
        bool placed = link_arc(m, 0, 0, arc) && lever_eye(m, v, none, eye);
        double slope =
            placed ? (closure(m, v + h, arc, none) - closure(m, v - h, arc, none)) / (2 * h) : NAN;
        placed = placed && std::isfinite(slope) && slope != 0;
        for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
            // the eccentric rod's and the union link's two pins act in series: one gradient
            if (k == PIN_ECCENTRIC_ROD_LINK || k == PIN_UNION_LINK_CROSSHEAD) {
                out.x[i][k] = out.x[i][k - 1];
                out.y[i][k] = out.y[i][k - 1];
                continue;
            }
            double* gradient[2] = {&out.x[i][k], &out.y[i][k]};
            for (int axis = 0; axis < 2; ++axis) {
                JointOffsets plus, minus;
                (axis == 0 ? plus.x : plus.y)[k] = h;
                (axis == 0 ? minus.x : minus.y)[k] = -h;
                double change = closure_beyond(m, v, eye, arc, k, plus) -
                                closure_beyond(m, v, eye, arc, k, minus);
                *gradient[axis] = placed ? -change / (2 * h) / slope : NAN;
            }
        }
        out.placed[i] = placed && std::isfinite(out.x[i][0] + out.x[i][2] + out.x[i][3] +
                                                out.x[i][4] + out.x[i][6] + out.x[i][7]);
    }
}

bool solve_worn_valve(const MechanismState& s, int i, const JointOffsets& offsets, double& valve) {
    const FixedMembers m = fixed_members(s, i);
    const double h = difference_step(*m.d);
    double v = s.valve_travel[i] + s.valve_centre;
    // Newton's steps from the gear as new; the closure is smooth and its root near
    for (int pass = 0; pass < 50; ++pass) {
        double f = worn_closure(m, v, offsets);
        double slope =
            (worn_closure(m, v + h, offsets) - worn_closure(m, v - h, offsets)) / (2 * h);
        double step = f / slope;
        if (!std::isfinite(step)) return false;
        v -= step;
        if (std::fabs(step) <= 1e-13 * std::max(1.0, std::fabs(v))) {
            valve = v;
            return true;
        }
    }
    return false;
}

void find_worn_envelope(const MechanismState& s, const PinClearances& clearances,
                        const WearSensitivity& g, WornEnvelope& out) {
    out.placed = true;
    int highest = 0, lowest = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double w = 0;
        for (int k = 0; k < PIN_JOINT_COUNT; ++k)
            if (clearances.radial[k] != 0) w += gradient_length(g, i, k) * clearances.radial[k];
        if (!g.placed[i]) w = NAN;
        out.placed = out.placed && g.placed[i];
        out.half_width[i] = w;
        out.valve[i] = s.valve_travel[i];
        out.upper[i] = s.valve_travel[i] + w;
        out.lower[i] = s.valve_travel[i] - w;
        if (s.valve_travel[i] > s.valve_travel[highest]) highest = i;
        if (s.valve_travel[i] < s.valve_travel[lowest]) lowest = i;
    }
    out.valve[POSITION_COUNT] = out.valve[0];
    out.half_width[POSITION_COUNT] = out.half_width[0];
    out.upper[POSITION_COUNT] = out.upper[0];
    out.lower[POSITION_COUNT] = out.lower[0];
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        out.travel_cost[k] =
            clearances.radial[k] * (gradient_length(g, highest, k) + gradient_length(g, lowest, k));
    order_by_cost(out);
}

void take_up_offsets(MechanismState& s, const WearSensitivity& g, const JointOffsets& offsets) {
    for (int i = 0; i < POSITION_COUNT; ++i) {
        double shift = 0;
        for (int k = 0; k < PIN_JOINT_COUNT; ++k)
            shift += g.x[i][k] * offsets.x[k] + g.y[i][k] * offsets.y[k];
        s.valve_travel[i] += shift;
    }
    s.valve_travel[POSITION_COUNT] = s.valve_travel[0];
}

WornNotch calculate_worn_notch(const EngineRecord& engine, const CylinderLine& line,
                               double angle_deg, const GearCondition& condition,
                               const CheckLimits& limits) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    // with the axle risen the state holds the geometry the axle sees, which the gradients take
    calculate_in_condition(s, angle_deg, condition);
    WornNotch out{};
    out.nominal = notch_figures_of_run(s, angle_deg, limits);
    auto g = std::make_unique<WearSensitivity>();
    find_wear_sensitivity(s, *g);
    find_worn_envelope(s, condition.pins, *g, out.envelope);
    auto edge = std::make_unique<MechanismState>(s);
    for (bool upper : {true, false}) {
        const double* table = upper ? out.envelope.upper : out.envelope.lower;
        std::copy(table, table + POSITION_COUNT + 1, edge->valve_travel);
        NotchFigures& figures = upper ? out.upper : out.lower;
        figures = notch_figures_of_run(*edge, angle_deg, limits);
        figures.failed = figures.failed || !out.envelope.placed;
    }
    return out;
}

std::vector<WornNotch> calculate_worn_notches(const EngineRecord& engine, const CylinderLine& line,
                                              const std::vector<double>& angles,
                                              const GearCondition& condition,
                                              const CheckLimits& limits, int threads) {
    std::vector<WornNotch> out(angles.size());
    run_parallel(static_cast<int>(angles.size()), threads, [&](int k) {
        size_t at = static_cast<size_t>(k);
        out[at] = calculate_worn_notch(engine, line, angles[at], condition, limits);
    });
    return out;
}

JointOffsets borne_offsets(const PinClearances& clearances, const double angle[PIN_JOINT_COUNT]) {
    JointOffsets e;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
        e.x[k] = clearances.radial[k] * std::cos(angle[k]);
        e.y[k] = clearances.radial[k] * std::sin(angle[k]);
    }
    return e;
}

namespace {
std::unique_ptr<MechanismState> state_in_condition(const DimensionSet& d, const CylinderLine& line,
                                                   double angle_deg,
                                                   const GearCondition& condition) {
    auto state = std::make_unique<MechanismState>();
    state->current_record.dimensions = d;
    state->cylinder_line = line;
    calculate_in_condition(*state, angle_deg, condition);
    return state;
}
} // namespace

void wear_sensitivity_of(const DimensionSet& d, const CylinderLine& line, double angle_deg,
                         const GearCondition& condition, WearSensitivity& g) {
    find_wear_sensitivity(*state_in_condition(d, line, angle_deg, condition), g);
}

NotchFigures calculate_worn_figures(const DimensionSet& d, const CylinderLine& line,
                                    double angle_deg, const GearCondition& condition,
                                    const WearSensitivity& g, const JointOffsets& offsets) {
    auto state = state_in_condition(d, line, angle_deg, condition);
    take_up_offsets(*state, g, offsets);
    return notch_figures_of_run(*state, angle_deg, {});
}
