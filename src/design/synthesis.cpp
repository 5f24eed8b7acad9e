// design/synthesis.cpp: a first gear from requirements. Each dimension comes from a
// requirement, a proportion of the stroke or the radius rod, or a root search that makes one
// layout rule hold; the result is then checked by every rule.
#include "design/synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/angles.h"
#include "core/cut_off_search.h"
#include "core/notch.h"
#include "design/root_search.h"
#include "design/tune_search.h"

namespace {
constexpr double NOT_A_NUMBER = NAN;

// The proportions of a first layout, from the practice of the engines this tool was tried
// on: each is a starting place that a rule then corrects.
constexpr double VALVE_HEIGHT_OF_STROKE = 0.93;
constexpr double LINK_X_OF_ROD = 0.55;           // link pivot from the axle, of the connecting rod
constexpr double DROP_LINK_OF_STROKE = 0.36;     // drop-link foot below the line of stroke
constexpr double ANCHOR_OF_STROKE = 0.5;         // union link
constexpr double CROSSHEAD_ARM_OF_STROKE = 0.14; // crosshead pin back to the drop link
constexpr double TAIL_OF_STROKE = 0.5;           // link pivot to the eccentric-rod pin
constexpr double START_BACKSET_DEG = 3;
constexpr double SWING_AIM_OF_LIMIT = 0.95; // the link swings this much of its limit
constexpr double MAX_LEVER_RATIO = 0.5;     // (lap + lead) over the crank radius
constexpr double CUT_OFF_AGREEMENT = 2;     // points: a travel and a cut-off asked together

// The lifting arm and its weighshaft, as fractions of the radius rod: from the link pivot
// along, and above the radius rod.
struct ArmProportions {
    double weighshaft_along;
    double weighshaft_above;
    double arm;
    double suspension_link;
    double suspension_point; // from the lever joint back along the radius rod
};
constexpr ArmProportions SLOT_ARM = {0.10, 0.12, 0.29, 0, 0};
constexpr ArmProportions SUSPENSION_ARM = {0.48, 0.29, 0.29, 0.39, 0.81};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The layout in progress: the engine and the record of which rule set what.
struct Layout {
    const Requirements& r;
    LayoutInput input;
    std::vector<DesignStep> steps;
    const DesignProgress& progress;

    DimensionSet& d() { return input.engine.dimensions; }
    void set(const char* name, double value, const std::string& rule) {
        dimension(d(), dimension_index(name)) = value;
        for (DesignStep& s : steps)
            if (s.dimension == name) {
                s.value = value;
                s.rule = rule;
                return;
            }
        steps.push_back({name, value, rule});
    }
    void stage(const std::string& what) const {
        if (progress) progress(what);
    }
};

// Dimension name made to give f zero by a root search from its value in hand; false when the
// search finds no root (the value is left as it was).
bool solve_for(Layout& layout, const char* name, const std::string& rule,
               const std::function<double(const LayoutInput&)>& f, bool positive = true) {
    int k = dimension_index(name);
    double start = dimension(layout.d(), k);
    double stroke = layout.d().stroke;
    RootProblem problem{start, std::max(0.04 * std::fabs(start), 0.02 * stroke), 25, positive,
                        1e-9 * std::max(std::fabs(start), stroke)};
    if (std::strcmp(name, "link_backset_angle") == 0) problem.step = 1, problem.steps = 30;
    LayoutInput trial = layout.input;
    RootResult root = find_root(problem, [&](double x) {
        dimension(trial.engine.dimensions, k) = x;
        return f(trial);
    });
    if (!root.found) return false;
    layout.set(name, root.x, rule);
    return true;
}

std::function<double(const LayoutInput&)> rule_aim(const char* key, double aim) {
    return [key, aim](const LayoutInput& in) { return rule_value(in, key) - aim; };
}

double travel_at(const LayoutInput& in, double angle) {
    NotchFigures n = calculate_notch(in.engine, layout_line(in), angle);
    return n.failed ? NOT_A_NUMBER : n.gear.valve_travel;
}

double cut_off_at(const LayoutInput& in, double angle) {
    NotchFigures n = calculate_notch(in.engine, layout_line(in), angle);
    return n.failed ? NOT_A_NUMBER : mean_cut_off(n);
}

// [SECTION] The steps of the layout

// The lever ratio from lap + lead over the crank radius; the lever's length from the valve
// spindle down to a level union link.
void lay_out_lever(Layout& l) {
    const Requirements& r = l.r;
    double ratio = (r.lap + r.lead) / (r.stroke / 2);
    double height = l.d().valve_spindle_height + l.d().drop_link_length; // spindle to foot
    if (r.inside_admission) {
        double whole = height / (1 - ratio); // the radius-rod joint above the spindle
        l.set("combination_lever_length", whole, "spindle to a level union link, and the top");
        l.set("combination_lever_top", ratio * whole, "lap + lead = lever ratio x crank radius");
    } else {
        l.set("combination_lever_length", height, "spindle to a level union link");
        l.set("combination_lever_top", ratio * height / (1 + ratio),
              "lap + lead = lever ratio x crank radius");
    }
}

// The radius rod level from the link pivot to the lever's joint in mid gear, the lever upright.
void lay_out_radius_rod(Layout& l) {
    DimensionSet& d = l.d();
    double p = d.admission_sign > 0 ? d.combination_lever_length
                                    : d.combination_lever_length - d.combination_lever_top;
    double joint_y = d.valve_spindle_height + d.admission_sign * d.combination_lever_top *
                                                  std::sqrt(1 - d.stroke * d.stroke / (p * p) / 4);
    double lever_x = d.connecting_rod_length - d.crosshead_pin_to_drop_link + d.anchor_link_length;
    l.set("link_pivot_y", joint_y, "radius rod level in mid gear");
    l.set("radius_rod_length", lever_x - d.link_pivot_x, "from the link pivot to the lever");
}

void lay_out_arm(Layout& l) {
    DimensionSet& d = l.d();
    const ArmProportions& a = l.r.die_in_slot ? SLOT_ARM : SUSPENSION_ARM;
    double rod = d.radius_rod_length;
    l.set("weighshaft_x", d.link_pivot_x + a.weighshaft_along * rod,
          "proportion of the radius rod");
    l.set("weighshaft_y", d.link_pivot_y + a.weighshaft_above * rod,
          "proportion of the radius rod");
    l.set("lifting_arm_length", a.arm * rod, "proportion of the radius rod");
    if (!l.r.die_in_slot) {
        l.set("suspension_link_length", a.suspension_link * rod, "proportion of the radius rod");
        l.set("suspension_point_offset", a.suspension_point * rod, "proportion of the radius rod");
    }
}

// Dimensions straight from the requirements and the first proportions.
void lay_out_start(Layout& l) {
    const Requirements& r = l.r;
    DimensionSet& d = l.d();
    d = DimensionSet{};
    l.set("stroke", r.stroke, "required");
    l.set("connecting_rod_length", r.connecting_rod, "required");
    l.set("steam_lap", r.lap, "required");
    l.set("exhaust_lap", r.exhaust_lap, "required");
    l.set("port_width", r.port, "required");
    l.set("admission_sign", r.inside_admission ? 1 : -1, "required");
    l.set("radius_rod_support", r.die_in_slot ? 1 : -1, "required");
    l.set("valve_spindle_height",
          std::isfinite(r.valve_height) ? r.valve_height : VALVE_HEIGHT_OF_STROKE * r.stroke,
          std::isfinite(r.valve_height) ? "required" : "proportion of the stroke");
    l.set("link_pivot_x", std::isfinite(r.link_x) ? r.link_x : LINK_X_OF_ROD * r.connecting_rod,
          std::isfinite(r.link_x) ? "required" : "proportion of the connecting rod");
    l.set("drop_link_length", DROP_LINK_OF_STROKE * r.stroke, "proportion of the stroke");
    l.set("anchor_link_length", ANCHOR_OF_STROKE * r.stroke, "proportion of the stroke");
    l.set("crosshead_pin_to_drop_link", CROSSHEAD_ARM_OF_STROKE * r.stroke,
          "proportion of the stroke");
    l.set("link_pivot_to_eccentric_rod", TAIL_OF_STROKE * r.stroke, "proportion of the stroke");
    l.set("link_backset_angle", START_BACKSET_DEG, "first guess");
    l.set("return_crank_radius", 0.1 * r.stroke, "first guess");
    lay_out_lever(l);
    lay_out_radius_rod(l);
    lay_out_arm(l);
}

// The full gear asked for in a gear: the travel, or the cut-off when it is asked.
double full_gear_miss(const Requirements& r, const LayoutInput& in, double angle) {
    if (std::isfinite(r.full_gear_cut_off)) return cut_off_at(in, angle) - r.full_gear_cut_off;
    return travel_at(in, angle) - r.travel;
}

// The reverser's end of one gear: where full gear is reached, searched out from the laid-out end.
bool full_gear_angle(const Requirements& r, const LayoutInput& in, int gear, double& angle) {
    double start = gear == FORWARD_GEAR ? r.forward_deg : r.back_deg;
    RootProblem problem{start, 1, 40, false, 1e-6};
    RootResult root = find_root(problem, [&](double a) {
        if (gear * a <= 0 || std::fabs(a) > NOTCH_SCAN_LIMIT_DEG) return NOT_A_NUMBER;
        return full_gear_miss(r, in, a);
    });
    angle = root.x;
    return root.found;
}

void lay_out(Layout& l) {
    const Requirements& r = l.r;
    l.stage("laying out");
    lay_out_start(l);
    double swing_aim = SWING_AIM_OF_LIMIT * r.link_swing_limit_deg;
    for (int round = 0; round < 2; ++round) {
        l.stage("link and return crank");
        solve_for(l, "return_crank_radius", "link swing within the limit",
                  rule_aim("link_swing_limit", swing_aim));
        if (std::fabs(rule_value(l.input, "link_swing_even")) > 0.5 * LINK_EVEN_TOLERANCE_DEG)
            solve_for(l, "link_backset_angle", "link swings equally either way",
                      rule_aim("link_swing_even", 0), false);
        double square = rule_value(l.input, "rod_square_to_tail");
        if (std::fabs(square - 90) > 0.8 * ROD_SQUARE_TOLERANCE_DEG)
            solve_for(l, "link_pivot_to_eccentric_rod", "eccentric rod square to the link tail",
                      rule_aim("rod_square_to_tail", 90 + 0.8 * ROD_SQUARE_TOLERANCE_DEG));
        l.stage("combination lever and union link");
        solve_for(l, "crosshead_pin_to_drop_link", "combination lever upright at mid-stroke",
                  rule_aim("lever_upright", 0), false);
        solve_for(l, "drop_link_length", "union link level at mid-stroke",
                  rule_aim("union_link_level", 0), false);
        lay_out_lever(l);
        lay_out_radius_rod(l);
        l.stage("lifting arm");
        solve_for(l, "lifting_arm_length", "full gear at the end of the reverser's range",
                  [&](const LayoutInput& in) { return full_gear_miss(r, in, r.forward_deg); });
    }
}
bool required(const Layout& l, const std::string& name) {
    for (const DesignStep& s : l.steps)
        if (s.dimension == name) return s.rule == "required";
    return false;
}

// The reverser's range where full gear is reached in each gear; false when it is not.
bool find_range(const Requirements& r, LayoutInput& in) {
    double back = r.back_deg, forward = r.forward_deg;
    if (!full_gear_angle(r, in, FORWARD_GEAR, forward) || !full_gear_angle(r, in, BACK_GEAR, back))
        return false;
    in.range_given = true;
    in.back_deg = back;
    in.forward_deg = forward;
    return true;
}

constexpr int REPAIR_ROUNDS = 3;

// The changes the check proposes for the rules that fail, each of a dimension not required,
// until every rule holds or nothing more can be changed; the range found again after each.
bool repair(Layout& l, int threads) {
    for (int round = 0; round < REPAIR_ROUNDS; ++round) {
        l.stage("applying the rules' changes");
        LayoutCheck check = check_layout(l.input, threads);
        bool changed = false;
        for (const RuleFinding& f : check.findings) {
            if (f.verdict != RuleVerdict::FAILS || !f.change.found || f.change.dimension < 0 ||
                required(l, f.change.quantity))
                continue;
            l.set(DIMENSIONS[f.change.dimension].name, f.change.to, f.title);
            changed = true;
        }
        if (!changed) return true;
        if (!find_range(l.r, l.input)) return false;
    }
    return true;
}
constexpr int TUNE_EVALUATIONS = 120;
constexpr double TUNE_SETTING_FRACTIONS[] = {0.25, 0.5, 0.75, 1}; // of each gear's full gear
constexpr double TUNE_BACKSET_BOUND_DEG = 2;
constexpr double TUNE_LEAD_BAND = 0.1;    // of the lead wanted, either way
constexpr double TUNE_FULL_GEAR_ROOM = 2; // points of cut-off full gear may lose
constexpr double TUNE_TRAVEL_ROOM = 0.01; // of the travel full gear may gain

// The constrained tune for equal cut-off at both ends, compared at equal mean cut-off over
// the reverser's range, on the dimensions of the lifting arm and the link's backset, within
// the swing limit and the lead band; false when it gains nothing.
bool refine(Layout& l, int threads) {
    const DimensionSet& d = l.d();
    TuneProblem p;
    p.engine = l.input.engine;
    p.line = layout_line(l.input);
    for (int gear : {BACK_GEAR, FORWARD_GEAR})
        for (double f : TUNE_SETTING_FRACTIONS)
            p.settings.push_back(f *
                                 (gear == FORWARD_GEAR ? l.input.forward_deg : l.input.back_deg));
    std::sort(p.settings.begin(), p.settings.end());
    p.goal = GOAL_CUT_OFF;
    p.comparison = TuneComparison::AT_CUT_OFF;
    // the lifting arm's length stays as full gear set it
    std::vector<const char*> names = {"weighshaft_x", "weighshaft_y", "link_backset_angle"};
    if (!l.r.die_in_slot) {
        names.push_back("suspension_link_length");
        names.push_back("suspension_point_offset");
    }
    for (const char* name : names) {
        TuneVariable v = default_tune_variable(d, dimension_index(name));
        if (std::strcmp(name, "link_backset_angle") == 0) {
            v.low = v.start - TUNE_BACKSET_BOUND_DEG;
            v.high = v.start + TUNE_BACKSET_BOUND_DEG;
        }
        p.variables.push_back(v);
    }
    p.max_evaluations = TUNE_EVALUATIONS;
    p.show_progress = false;
    p.threads = threads;
    NotchFigures back = calculate_notch(p.engine, p.line, l.input.back_deg);
    NotchFigures forward = calculate_notch(p.engine, p.line, l.input.forward_deg);
    double full = std::min({back.events[HEAD_CUT_OFF], back.events[CRANK_CUT_OFF],
                            forward.events[HEAD_CUT_OFF], forward.events[CRANK_CUT_OFF]});
    p.constraints = {
        {TuneLimit::MAX_LINK_SWING, l.r.link_swing_limit_deg},
        {TuneLimit::MIN_LEAD, (1 - TUNE_LEAD_BAND) * l.r.lead},
        {TuneLimit::MAX_LEAD, (1 + TUNE_LEAD_BAND) * l.r.lead},
        {TuneLimit::MIN_FULL_GEAR_CUT_OFF, full - TUNE_FULL_GEAR_ROOM},
        {TuneLimit::MAX_VALVE_TRAVEL, (1 + TUNE_TRAVEL_ROOM) * forward.gear.valve_travel}};
    int trials = 0;
    p.watch = [&](const DimensionSet&, const TuneRows&, double) {
        l.stage("tuning for equal cut-off, trial " + std::to_string(++trials) + " of " +
                std::to_string(TUNE_EVALUATIONS));
        return true;
    };
    TuneResult t = tune_engine(p);
    if (!(t.objective < t.start_objective)) return false;
    for (const TuneVariable& v : p.variables)
        l.set(DIMENSIONS[v.dimension].name, dimension(t.dimensions, v.dimension),
              "equal cut-off at both ends (the constrained tune)");
    return true;
}
} // namespace

double harmonic_cut_off(double travel, double lap, double lead) {
    double a = travel / 2;
    if (!(a > lap + lead) || !(a > lap)) return NOT_A_NUMBER;
    double advance = std::asin((lap + lead) / a);
    double crank = PI - std::asin(lap / a) - advance; // from dead centre to cut-off
    return 50 * (1 - std::cos(crank));
}

double harmonic_travel(double cut_off, double lap, double lead) {
    double low = 2 * (lap + lead), high = 1e3 * std::max(low, 1.0);
    if (!(harmonic_cut_off(high, lap, lead) > cut_off)) return NOT_A_NUMBER;
    for (int k = 0; k < 200; ++k) {
        double mid = (low + high) / 2;
        double c = harmonic_cut_off(mid, lap, lead);
        if (std::isnan(c) || c < cut_off)
            low = mid;
        else
            high = mid;
    }
    return (low + high) / 2;
}

std::vector<RequirementConflict> requirement_conflicts(const Requirements& r) {
    std::vector<RequirementConflict> out;
    auto add = [&](std::string conflict, std::string resolution) {
        out.push_back({std::move(conflict), std::move(resolution)});
    };
    struct Needed {
        const char* option;
        double value;
        bool zero_allowed;
    };
    const Needed needed[] = {{"--stroke", r.stroke, false},
                             {"--connecting-rod", r.connecting_rod, false},
                             {"--lap", r.lap, true},
                             {"--lead", r.lead, true},
                             {"--port", r.port, false}};
    for (const Needed& n : needed)
        if (!(n.zero_allowed ? n.value >= 0 : n.value > 0))
            add(std::string(n.option) +
                    (std::isnan(n.value) ? " is not given" : " is " + number(n.value)),
                std::string("give ") + n.option + (n.zero_allowed ? " of 0 or more" : " above 0"));
    if (!out.empty()) return out;
    if (!(r.connecting_rod > r.stroke))
        add("the connecting rod is no longer than the stroke",
            "give a connecting rod longer than the stroke");
    if (!(r.back_deg < 0 && r.forward_deg > 0 && r.back_deg >= -60 && r.forward_deg <= 60))
        add("the reverser's range " + number(r.back_deg) + ":" + number(r.forward_deg) +
                " does not hold mid gear inside it",
            "give --range BACK:FORWARD with -60 <= BACK < 0 < FORWARD <= 60");
    double lap_lead = r.lap + r.lead;
    if (lap_lead / (r.stroke / 2) >= MAX_LEVER_RATIO)
        add("lap + lead = " + number(lap_lead) +
                " is half the crank radius or more: the "
                "combination lever's top would be half the lever",
            "a smaller lap or lead, or a longer stroke (lap + lead below " +
                number(MAX_LEVER_RATIO * r.stroke / 2) + ")");
    bool travel = std::isfinite(r.travel), cut_off = std::isfinite(r.full_gear_cut_off);
    if (!travel && !cut_off)
        add("neither the full-gear travel nor the full-gear cut-off is given",
            "give --travel T or --full-gear-cutoff C");
    if (travel && !(r.travel > 2 * lap_lead))
        add("a travel of " + number(r.travel) + " is no more than twice lap plus lead (" +
                number(2 * lap_lead) + "): the valve would never open the port in full gear",
            "a travel above " + number(2 * lap_lead) + ", or a smaller lap or lead");
    if (cut_off) {
        double least = harmonic_cut_off(2 * lap_lead * (1 + 1e-9), r.lap, r.lead);
        if (!(r.full_gear_cut_off > least && r.full_gear_cut_off < 95))
            add("a full-gear cut-off of " + number(r.full_gear_cut_off) +
                    " % cannot be had with a "
                    "lap of " +
                    number(r.lap) + " and a lead of " + number(r.lead) + " (it must lie between " +
                    number(least) + " and 95 %)",
                "a full-gear cut-off in that range, or another lap and lead");
    }
    if (travel && cut_off && out.empty()) {
        double given = harmonic_cut_off(r.travel, r.lap, r.lead);
        double needs = harmonic_travel(r.full_gear_cut_off, r.lap, r.lead);
        if (!(std::fabs(given - r.full_gear_cut_off) <= CUT_OFF_AGREEMENT))
            add("a travel of " + number(r.travel) + " gives a full-gear cut-off of about " +
                    number(given) + " % with this lap and lead, not " +
                    number(r.full_gear_cut_off) + " %",
                "give only one of --travel and --full-gear-cutoff, or a travel of about " +
                    number(needs) + " for " + number(r.full_gear_cut_off) + " %");
    }
    if (std::isfinite(r.link_x) && !(r.link_x > 0 && r.link_x < r.connecting_rod - r.stroke / 2))
        add("a link pivot " + number(r.link_x) +
                " from the axle leaves no room between the "
                "crank and the crosshead",
            "a link pivot between 0 and " + number(r.connecting_rod - r.stroke / 2));
    return out;
}

Design design_gear(const Requirements& r, int threads, const DesignProgress& progress) {
    Design design;
    design.conflicts = requirement_conflicts(r);
    if (!design.conflicts.empty()) return design;
    Layout l{r, {}, {}, progress};
    std::snprintf(l.input.engine.name, sizeof l.input.engine.name, "%s", r.name.c_str());
    l.input.inclination_deg = r.inclination_deg;
    l.input.offset = r.offset;
    l.input.link_swing_limit_deg = r.link_swing_limit_deg;
    l.input.wanted_lead = r.lead;
    lay_out(l);

    l.stage("full gear");
    if (!find_range(r, l.input) || !repair(l, threads)) {
        design.conflicts.push_back(
            {"the laid-out gear does not reach the full gear asked for within 90 degrees of the "
             "lifting arm",
             "a shorter travel or an earlier full-gear cut-off"});
        return design;
    }
    const LayoutInput laid = l.input;
    const std::vector<DesignStep> laid_steps = l.steps;
    l.stage("tuning for equal cut-off");
    if (refine(l, threads)) {
        // the tune may move full gear and a rule: found and mended again, else undone
        if (!find_range(r, l.input) || !repair(l, threads) ||
            !layout_holds(check_layout(l.input, threads))) {
            l.input = laid;
            l.steps = laid_steps;
        }
    }
    double back = l.input.back_deg, forward = l.input.forward_deg;
    NotchFigures full = calculate_notch(l.input.engine, layout_line(l.input), forward);
    design.reached_travel = full.gear.valve_travel;
    design.reached_cut_off = mean_cut_off(full);

    l.stage("checking");
    design.check = check_layout(l.input, threads);
    EngineSheet& sheet = design.sheet;
    sheet.engine = l.input.engine;
    sheet.note = "laid out from requirements by valvegear design";
    if (!r.units.empty()) sheet.units = r.units;
    if (r.inclination_deg != 0 || r.offset != 0) {
        SheetCylinder c;
        c.inclination_deg = r.inclination_deg;
        c.offset = r.offset;
        sheet.cylinder = c;
    }
    SheetReverser reverser;
    reverser.back_deg = back;
    reverser.forward_deg = forward;
    sheet.reverser = reverser;
    SheetLimits limits;
    limits.link_swing_deg = r.link_swing_limit_deg;
    sheet.limits = limits;
    SheetValve valve;
    valve.lead = r.lead;
    sheet.valve = valve;
    design.steps = l.steps;
    design.made = true;
    return design;
}
