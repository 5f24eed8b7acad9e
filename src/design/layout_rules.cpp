// design/layout_rules.cpp: the layout rules, one table of them: what each measures, its
// target, and the dimension that answers for it; the answers found by a root search.
// Needs the whole calculation (calculate_and_centre, calculate_notch, the notch search).
#include "design/layout_rules.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/cut_off_search.h"
#include "core/notch.h"
#include "core/parallel.h"
#include "design/root_search.h"

namespace {
constexpr double NOT_A_NUMBER = NAN;

double degrees(double radians) {
    return radians * 180.0 / PI;
}

// [SECTION] The runs the rules measure on

// The lifting-arm settings the rules measure at besides mid gear, found once for the engine
// as it stands and kept for every trial of a search, so that a trial is judged where the
// engine is run.
struct RuleSettings {
    std::vector<double> running; // the running notches' angles
    std::string running_missing; // why some running notch could not be found
};

// The engine's runs, each calculated the first time a rule asks for it.
class LayoutRuns {
  public:
    LayoutRuns(const LayoutInput& input, const RuleSettings& settings)
        : input_(input), settings_(settings) {}

    const LayoutInput& input() const { return input_; }
    const RuleSettings& settings() const { return settings_; }

    // Mid gear in forward gear; null when the linkage could not be placed.
    const MechanismState* mid_gear() {
        if (!mid_) {
            mid_ = std::make_unique<MechanismState>();
            mid_->current_record = input_.engine;
            mid_->cylinder_line = layout_line(input_);
            calculate_and_centre(*mid_, 0);
            mid_placed_ = mid_->run_report.mid_gear == 0 && failed_position_count(*mid_) == 0;
        }
        return mid_placed_ ? mid_.get() : nullptr;
    }

    // The notch at a lifting-arm angle; null when it failed.
    const NotchFigures* notch(double angle) {
        for (const auto& [at, figures] : notches_)
            if (at == angle) return figures.failed ? nullptr : &figures;
        CheckLimits limits;
        limits.link_swing_deg = input_.link_swing_limit_deg;
        notches_.emplace_back(angle,
                              calculate_notch(input_.engine, layout_line(input_), angle, limits));
        const NotchFigures& figures = notches_.back().second;
        return figures.failed ? nullptr : &figures;
    }

  private:
    const LayoutInput& input_;
    const RuleSettings& settings_;
    std::unique_ptr<MechanismState> mid_;
    bool mid_placed_ = false;
    std::vector<std::pair<double, NotchFigures>> notches_;
};

double piston_at(const MechanismState& s, int i) {
    return s.piston_travel[i];
}

// The positions where the piston stands farthest either way: the two dead centres.
void dead_centres(const MechanismState& s, int& out, int& in) {
    out = in = 0;
    for (int i = 1; i < POSITION_COUNT; ++i) {
        if (s.piston_travel[i] > s.piston_travel[out]) out = i;
        if (s.piston_travel[i] < s.piston_travel[in]) in = i;
    }
}

// [SECTION] What each rule measures

double lever_lean_at_mid_stroke(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    double incl = runs.input().inclination_deg;
    return mean_at_crossings([&](int i) { return piston_at(*s, i); },
                             [&](int i) { return lever_lean(*s, i, incl); });
}

// The middle of the lever's swing: the mean of its leans at the two ends of the swing.
double lever_swing_middle(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    double incl = runs.input().inclination_deg;
    double least = lever_lean(*s, 0, incl), most = least;
    for (int i = 1; i < POSITION_COUNT; ++i) {
        least = std::min(least, lever_lean(*s, i, incl));
        most = std::max(most, lever_lean(*s, i, incl));
    }
    return (least + most) / 2;
}

double union_angle_at_mid_stroke(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    double incl = runs.input().inclination_deg;
    return mean_at_crossings([&](int i) { return piston_at(*s, i); },
                             [&](int i) { return union_angle(*s, i, incl); });
}

// The union link's angle at the dead centre nearer the cylinder minus that at the other.
double union_angle_difference(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    double incl = runs.input().inclination_deg;
    int out, in;
    dead_centres(*s, out, in);
    return union_angle(*s, out, incl) - union_angle(*s, in, incl);
}

double link_swing_largest(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    return degrees(std::max(-s->link_angle_min, s->link_angle_max));
}

// The middle of the link's swing, from its mid position.
double link_swing_middle(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    return degrees(s->link_angle_min + s->link_angle_max) / 2;
}

double rod_to_tail_at_mid_swing(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    return mean_at_crossings([&](int i) { return link_turn(*s, i); },
                             [&](int i) { return rod_to_tail(*s, i); });
}

// The radius-rod joint's height above the link pivot in mid gear, the die on the pivot.
double radius_rod_drop(LayoutRuns& runs) {
    const MechanismState* s = runs.mid_gear();
    if (s == nullptr) return NOT_A_NUMBER;
    const DimensionSet& d = runs.input().engine.dimensions;
    return d.radius_rod_length * std::sin(s->radius_rod_mid_angle);
}

double running_die_slip(LayoutRuns& runs) {
    double most = 0;
    for (double angle : runs.settings().running) {
        const NotchFigures* n = runs.notch(angle);
        if (n == nullptr) return NOT_A_NUMBER;
        most = std::max(most, n->gear.die_slip);
    }
    return most;
}

double full_gear_die_reach(LayoutRuns& runs) {
    double most = 0;
    for (double angle : {runs.input().back_deg, runs.input().forward_deg}) {
        const NotchFigures* n = runs.notch(angle);
        if (n == nullptr) return NOT_A_NUMBER;
        most = std::max({most, -n->gear.die_offset_min, n->gear.die_offset_max});
    }
    return most;
}

double least_toggle_margin(LayoutRuns& runs) {
    double least = INFINITY;
    for (double angle : {runs.input().back_deg, runs.input().forward_deg}) {
        const NotchFigures* n = runs.notch(angle);
        if (n == nullptr) return NOT_A_NUMBER;
        least = std::min(least, n->gear.toggle_margin_deg);
    }
    return least;
}

double lead_of_lever(LayoutRuns& runs) {
    return lever_lead(runs.input().engine.dimensions);
}

// [SECTION] Targets

struct Aim {
    bool given; // false: the rule cannot be checked
    double target;
    double tolerance;    // NEAR only
    std::string missing; // what the check lacks
};

Aim exactly(double target, double tolerance) {
    return {true, target, tolerance, {}};
}

Aim lever_aim(const LayoutInput&) {
    return exactly(0, LEVER_TOLERANCE_DEG);
}
Aim union_aim(const LayoutInput&) {
    return exactly(0, UNION_TOLERANCE_DEG);
}
Aim link_limit_aim(const LayoutInput& in) {
    return exactly(in.link_swing_limit_deg, 0);
}
Aim link_even_aim(const LayoutInput&) {
    return exactly(0, LINK_EVEN_TOLERANCE_DEG);
}
Aim square_aim(const LayoutInput&) {
    return exactly(90, ROD_SQUARE_TOLERANCE_DEG);
}
Aim drop_aim(const LayoutInput& in) {
    return exactly(0, in.engine.dimensions.radius_rod_length * RADIUS_ROD_DROP_SLOPE);
}
Aim die_slip_aim(const LayoutInput& in) {
    return exactly(DIE_SLIP_OF_STROKE * in.engine.dimensions.stroke, 0);
}
Aim range_missing() {
    return {false, NOT_A_NUMBER, 0, "the reverser's range is not given"};
}
Aim slot_aim(const LayoutInput& in) {
    if (!in.range_given) return range_missing();
    if (!(in.slot_half_length > 0))
        return {false, NOT_A_NUMBER, 0, "the link slot's half length is not given"};
    return exactly(in.slot_half_length, 0);
}
Aim toggle_aim(const LayoutInput& in) {
    if (!in.range_given) return range_missing();
    return exactly(TOGGLE_MARGIN_DEG, 0);
}
Aim lead_aim(const LayoutInput& in) {
    if (!std::isfinite(in.wanted_lead)) return {false, NOT_A_NUMBER, 0, "no wanted lead is given"};
    return exactly(in.wanted_lead, LEAD_TOLERANCE * std::fabs(in.wanted_lead));
}

// [SECTION] The rules

int by_name(const char* name) {
    return dimension_index(name);
}
int lever_answer(const DimensionSet&) {
    return by_name("connecting_rod_length");
}
int swing_answer(const DimensionSet&) {
    return by_name("crosshead_pin_to_drop_link");
}
int union_level_answer(const DimensionSet&) {
    return by_name("drop_link_length");
}
int union_even_answer(const DimensionSet&) {
    return by_name("anchor_link_length");
}
int link_limit_answer(const DimensionSet&) {
    return by_name("return_crank_radius");
}
int link_even_answer(const DimensionSet&) {
    return by_name("link_backset_angle");
}
int square_answer(const DimensionSet&) {
    return by_name("link_pivot_to_eccentric_rod");
}
int drop_answer(const DimensionSet&) {
    return by_name("link_pivot_y");
}
int die_slip_answer(const DimensionSet& d) {
    return by_name(d.radius_rod_support == 1 ? "weighshaft_y" : "suspension_point_offset");
}
int slot_answer(const DimensionSet&) {
    return -1; // the slot's own length
}
int toggle_answer(const DimensionSet&) {
    return by_name("lifting_arm_length");
}
int lead_answer(const DimensionSet&) {
    return by_name("combination_lever_top");
}

struct LayoutRule {
    const char* key;
    const char* title;
    const char* unit;
    const char* effect;
    RuleSense sense;
    double (*measure)(LayoutRuns&);
    Aim (*aim)(const LayoutInput&);
    int (*answer)(const DimensionSet&);
    const char* how; // where and how it is measured
};

const LayoutRule RULES[] = {
    {"lever_upright", "combination lever upright at mid-stroke", "deg", "sets it upright",
     RuleSense::NEAR, lever_lean_at_mid_stroke, lever_aim, lever_answer,
     "lean at the piston's mid-stroke in mid gear, + with its top towards the cylinder"},
    {"lever_swing_even", "combination lever swings equally either side", "deg", "evens its swing",
     RuleSense::NEAR, lever_swing_middle, lever_aim, swing_answer,
     "middle of its swing in mid gear, the mean of its two extreme leans"},
    {"union_link_level", "union link level at mid-stroke", "deg", "levels it", RuleSense::NEAR,
     union_angle_at_mid_stroke, union_aim, union_level_answer,
     "rise towards the lever at the piston's mid-stroke in mid gear"},
    {"union_link_even", "union link at equal angles at the two dead centres", "deg",
     "evens its angles", RuleSense::NEAR, union_angle_difference, union_aim, union_even_answer,
     "its angle at the front dead centre minus that at the back one, in mid gear"},
    {"link_swing_limit", "link swing within the limit", "deg", "brings it within the limit",
     RuleSense::AT_MOST, link_swing_largest, link_limit_aim, link_limit_answer,
     "largest link angle either way over a revolution"},
    {"link_swing_even", "link swings equally either way of its mid position", "deg",
     "evens the swing", RuleSense::NEAR, link_swing_middle, link_even_aim, link_even_answer,
     "middle of the link's swing from its mid position"},
    {"rod_square_to_tail", "eccentric rod square to the link tail at mid swing", "deg",
     "squares them", RuleSense::NEAR, rod_to_tail_at_mid_swing, square_aim, square_answer,
     "angle between the rod and the tail where the link passes its mid position"},
    {"radius_rod_drop", "radius rod level in mid gear", "length", "levels it", RuleSense::NEAR,
     radius_rod_drop, drop_aim, drop_answer,
     "radius-rod joint's height above the link pivot in mid gear"},
    {"die_slip", "die slip small in the running notches", "length", "lessens it",
     RuleSense::AT_MOST, running_die_slip, die_slip_aim, die_slip_answer,
     "largest die slip at 15 % and 25 % cut-off in both gears"},
    {"die_in_slot", "die within the slot in full gear", "length", "holds the die",
     RuleSense::AT_MOST, full_gear_die_reach, slot_aim, slot_answer,
     "die's farthest place from the link pivot at the ends of the reverser's range"},
    {"lifting_arm_toggle", "lifting arm short of its toggle", "deg", "keeps it short",
     RuleSense::AT_LEAST, least_toggle_margin, toggle_aim, toggle_answer,
     "least turn left before the toggle at the ends of the reverser's range"},
    {"lead", "lead the lever gives equal to the lead wanted", "length", "gives the lead",
     RuleSense::NEAR, lead_of_lever, lead_aim, lead_answer,
     "lever ratio x crank radius - steam lap"},
};
constexpr int RULE_COUNT = static_cast<int>(sizeof RULES / sizeof RULES[0]);

bool holds(RuleSense sense, double value, double target, double tolerance) {
    switch (sense) {
    case RuleSense::NEAR:
        return std::fabs(value - target) <= tolerance;
    case RuleSense::AT_MOST:
        return value <= target;
    case RuleSense::AT_LEAST:
        return value >= target;
    }
    return false;
}

// Where a search aims: the target itself, or a little inside a one-sided limit so that the
// change keeps it with room.
constexpr double LIMIT_ROOM = 0.02; // of the limit

double aim_point(RuleSense sense, double target) {
    if (sense == RuleSense::AT_MOST) return target - LIMIT_ROOM * std::fabs(target);
    if (sense == RuleSense::AT_LEAST) return target + LIMIT_ROOM * std::fabs(target);
    return target;
}

// The rule's value for the engine with dimension k at x, the others held.
double measure_with(const LayoutRule& rule, const LayoutInput& input, const RuleSettings& settings,
                    int k, double x) {
    LayoutInput trial = input;
    dimension(trial.engine.dimensions, k) = x;
    LayoutRuns runs(trial, settings);
    return rule.measure(runs);
}

// The change of the rule's dimension that meets it: a bracketed root of its value minus the
// aim, scanned outwards from the value in hand.
RuleChange find_change(const LayoutRule& rule, const LayoutInput& input,
                       const RuleSettings& settings, double target) {
    RuleChange change;
    const DimensionSet& d = input.engine.dimensions;
    int k = rule.answer(d);
    change.dimension = k;
    change.quantity = DIMENSIONS[k].name;
    change.from = dimension(d, k);
    bool angle = k == dimension_index("link_backset_angle");
    bool signed_dimension = angle || k == dimension_index("crosshead_pin_to_drop_link") ||
                            k == dimension_index("link_pivot_y") ||
                            k == dimension_index("weighshaft_y") ||
                            k == dimension_index("drop_link_length");
    RootProblem problem;
    problem.start = change.from;
    problem.step = angle ? 1.0 : std::max(0.04 * std::fabs(change.from), 0.02 * d.stroke);
    problem.steps = angle ? 20 : 15;
    problem.positive = !signed_dimension;
    problem.tolerance = 1e-7 * std::max(std::fabs(change.from), d.stroke);
    double aim = aim_point(rule.sense, target);
    RootResult root = find_root(
        problem, [&](double x) { return measure_with(rule, input, settings, k, x) - aim; });
    change.found = root.found;
    if (root.found) {
        change.to = root.x;
    } else {
        char text[160];
        std::snprintf(text, sizeof text, "no %s from %.6g to %.6g meets it",
                      change.quantity.c_str(), root.low, root.high);
        change.note = text;
    }
    return change;
}

constexpr double RUNNING_CUT_OFF_TOLERANCE = 1e-3; // percent of stroke

// The lifting-arm angle of a mean cut-off in one gear, to RUNNING_CUT_OFF_TOLERANCE: the die
// slip changes little over such a step.
bool running_angle(const LayoutInput& input, const CrankSideTables& tables, int gear,
                   double cut_off, double& angle) {
    CheckLimits limits;
    limits.link_swing_deg = input.link_swing_limit_deg;
    double end = !input.range_given     ? gear * NOTCH_SCAN_LIMIT_DEG
                 : gear == FORWARD_GEAR ? input.forward_deg
                                        : input.back_deg;
    double start = gear == FORWARD_GEAR ? 0.0 : BACK_GEAR_MID_DEG;
    RootProblem problem{start, NOTCH_SCAN_STEP_DEG, 0, false, 1e-6};
    problem.steps = static_cast<int>(std::ceil(std::fabs(end - start) / NOTCH_SCAN_STEP_DEG));
    RootResult root = find_root(problem, [&](double a) {
        if (gear * (a - end) > 0) a = end;     // never past the range's end
        if (gear * a < 0) return NOT_A_NUMBER; // the other gear
        NotchFigures n = calculate_notch(input.engine, layout_line(input), a, limits, &tables);
        if (n.failed) return NOT_A_NUMBER;
        return mean_cut_off(n) - cut_off;
    });
    angle = gear * (root.x - end) > 0 ? end : root.x;
    return root.found;
}

// The running notches' angles for the engine as it stands, the searches side by side.
RuleSettings rule_settings(const LayoutInput& input, int threads) {
    RuleSettings settings;
    CrankSideTables tables;
    make_crank_side_tables(input.engine, layout_line(input), tables);
    constexpr int CUT_OFFS = static_cast<int>(sizeof RUNNING_CUT_OFFS / sizeof RUNNING_CUT_OFFS[0]);
    double angles[2 * CUT_OFFS];
    bool found[2 * CUT_OFFS];
    run_parallel(2 * CUT_OFFS, threads, [&](int j) {
        int gear = j < CUT_OFFS ? FORWARD_GEAR : BACK_GEAR;
        found[j] = running_angle(input, tables, gear, RUNNING_CUT_OFFS[j % CUT_OFFS], angles[j]);
    });
    for (int j = 0; j < 2 * CUT_OFFS; ++j) {
        if (found[j]) {
            settings.running.push_back(angles[j]);
        } else if (settings.running_missing.empty()) {
            char text[160];
            std::snprintf(text, sizeof text, "%g %% cut-off is not reached in %s gear",
                          RUNNING_CUT_OFFS[j % CUT_OFFS], j < CUT_OFFS ? "forward" : "back");
            settings.running_missing = text;
        }
    }
    return settings;
}
} // namespace

// The lever's lean at position i, degrees from square to the line of stroke; positive when
// its top leans towards the cylinder.
double lever_lean(const MechanismState& s, int i, double inclination_deg) {
    double dx = s.point_x[i][VALVE_SPINDLE_JOINT] - s.point_x[i][LEVER_FOOT];
    double dy = s.point_y[i][VALVE_SPINDLE_JOINT] - s.point_y[i][LEVER_FOOT];
    return degrees(std::atan2(dx, dy)) + inclination_deg;
}

// The union link's rise from the drop-link foot to the lever foot at position i, degrees
// from the line of stroke.
double union_angle(const MechanismState& s, int i, double inclination_deg) {
    double dx = s.point_x[i][LEVER_FOOT] - s.point_x[i][DROP_LINK_FOOT];
    double dy = s.point_y[i][LEVER_FOOT] - s.point_y[i][DROP_LINK_FOOT];
    return degrees(std::atan2(dy, dx)) - inclination_deg;
}

// The link's turn from its mid position at position i, radians, as the solver finds it.
double link_turn(const MechanismState& s, int i) {
    const DimensionSet& d = s.current_record.dimensions;
    double lambda = std::atan2(d.link_pivot_x - s.point_x[i][ECCENTRIC_ROD_FOOT],
                               d.link_pivot_y - s.point_y[i][ECCENTRIC_ROD_FOOT]);
    return lambda - radians_by_pi(d.link_backset_angle);
}

// The angle between the eccentric rod and the link tail at the eccentric-rod pin, degrees.
double rod_to_tail(const MechanismState& s, int i) {
    const double* x = s.point_x[i];
    const double* y = s.point_y[i];
    double rx = x[RETURN_CRANK_PIN] - x[ECCENTRIC_ROD_FOOT];
    double ry = y[RETURN_CRANK_PIN] - y[ECCENTRIC_ROD_FOOT];
    double tx = x[LINK_PIVOT] - x[ECCENTRIC_ROD_FOOT], ty = y[LINK_PIVOT] - y[ECCENTRIC_ROD_FOOT];
    return degrees(std::acos((rx * tx + ry * ty) / std::hypot(rx, ry) / std::hypot(tx, ty)));
}

// The mean of figure over the revolution's crossings of along through zero, each figure
// interpolated between the two positions either side; NaN when along never crosses.
double mean_at_crossings(const std::function<double(int)>& along,
                         const std::function<double(int)>& figure) {
    double sum = 0;
    int count = 0;
    for (int i = 0; i < POSITION_COUNT; ++i) {
        int j = (i + 1) % POSITION_COUNT;
        double a = along(i), b = along(j);
        if ((a < 0) == (b < 0)) continue;
        double t = a / (a - b);
        sum += figure(i) + t * (figure(j) - figure(i));
        ++count;
    }
    return count > 0 ? sum / count : NOT_A_NUMBER;
}

LayoutInput layout_input_of(const EngineSheet& sheet) {
    LayoutInput input;
    input.engine = sheet.engine;
    if (sheet.cylinder) {
        input.inclination_deg = sheet.cylinder->inclination_deg;
        input.offset = sheet.cylinder->offset;
    }
    if (sheet.reverser) {
        input.range_given = true;
        input.back_deg = sheet.reverser->back_deg;
        input.forward_deg = sheet.reverser->forward_deg;
    }
    if (sheet.limits) input.link_swing_limit_deg = sheet.limits->link_swing_deg;
    if (sheet.link) input.slot_half_length = sheet.link->slot_half_length;
    if (sheet.valve && sheet.valve->lead) input.wanted_lead = *sheet.valve->lead;
    return input;
}

CylinderLine layout_line(const LayoutInput& input) {
    return {input.inclination_deg, input.offset};
}

double lever_ratio(const DimensionSet& d) {
    // from the radius-rod joint to the foot: the whole lever inside, less the top outside
    double p = d.admission_sign > 0 ? d.combination_lever_length
                                    : d.combination_lever_length - d.combination_lever_top;
    return d.combination_lever_top / p;
}

double lever_lead(const DimensionSet& d) {
    return lever_ratio(d) * d.stroke / 2 - d.steam_lap;
}

LayoutCheck check_layout(const LayoutInput& input, int threads) {
    LayoutCheck check;
    if (threads == 0) threads = available_cores();
    RuleSettings settings = rule_settings(input, threads);
    LayoutRuns runs(input, settings);
    if (runs.mid_gear() == nullptr) {
        check.failure = "the linkage cannot be placed in mid gear at every crank position";
        return check;
    }
    check.placed = true;
    std::vector<int> failing;
    for (const LayoutRule& rule : RULES) {
        RuleFinding f;
        f.key = rule.key;
        f.title = rule.title;
        f.unit = rule.unit;
        f.effect = rule.effect;
        f.sense = rule.sense;
        Aim aim = rule.aim(input);
        f.reason = rule.how;
        if (!aim.given) {
            f.reason = aim.missing;
        } else if (rule.measure == running_die_slip && !settings.running_missing.empty()) {
            f.reason = settings.running_missing;
        } else {
            f.target = aim.target;
            f.tolerance = aim.tolerance;
            f.value = rule.measure(runs);
            if (std::isnan(f.value)) {
                f.reason = "the gear cannot be placed where the rule is measured";
            } else {
                f.verdict = holds(rule.sense, f.value, f.target, f.tolerance) ? RuleVerdict::HOLDS
                                                                              : RuleVerdict::FAILS;
            }
        }
        if (f.verdict == RuleVerdict::FAILS)
            failing.push_back(static_cast<int>(check.findings.size()));
        check.findings.push_back(f);
    }
    run_parallel(static_cast<int>(failing.size()), threads, [&](int j) {
        RuleFinding& f = check.findings[static_cast<size_t>(failing[static_cast<size_t>(j)])];
        const LayoutRule& rule = RULES[failing[static_cast<size_t>(j)]];
        if (rule.answer(input.engine.dimensions) < 0) {
            f.change.found = true;
            f.change.quantity = "link.slot_half_length";
            f.change.from = input.slot_half_length;
            f.change.to = f.value;
            return;
        }
        f.change = find_change(rule, input, settings, f.target);
    });
    return check;
}

double rule_value(const LayoutInput& input, const std::string& key) {
    for (const LayoutRule& rule : RULES) {
        if (key != rule.key) continue;
        RuleSettings settings;
        if (rule.measure == running_die_slip) settings = rule_settings(input, 1);
        LayoutRuns runs(input, settings);
        return rule.measure(runs);
    }
    return NOT_A_NUMBER;
}

bool layout_holds(const LayoutCheck& check) {
    if (!check.placed) return false;
    for (const RuleFinding& f : check.findings)
        if (f.verdict == RuleVerdict::FAILS) return false;
    return true;
}

const BuiltInRule BUILT_IN_RULES[] = {
    {"the link's radius equal to the radius rod",
     "the slot's arc is drawn about the radius-rod joint with the radius rod's length"},
    {"the die at the link pivot in mid gear",
     "the mid-gear construction sets the lifting arm so that the die stands on the pivot"},
    {"the return crank square to the line from the axle to the eccentric-rod pin",
     "the mid-gear construction gives the eccentric rod the length that makes it so"},
    {"equal lead at the two cylinder ends",
     "the valve is centred between its places at the two dead centres"},
};
const int BUILT_IN_RULE_COUNT = static_cast<int>(sizeof BUILT_IN_RULES / sizeof BUILT_IN_RULES[0]);
