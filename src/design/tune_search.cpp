// design/tune_search.cpp: the search of the tune: the rows of a trial engine, compared at
// the angles or at equal mean cut-off, the designer's limits, and NLopt's BOBYQA or COBYLA.
// Needs the sweep's rows, the cut-off search of core/cut_off_search.cpp and run_parallel.
#include "design/tune_search.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlopt.h>

#include "core/cut_off_search.h"
#include "core/parallel.h"

const TuneGoalName TUNE_GOALS[TUNE_GOAL_COUNT] = {
    {"cutoff", GOAL_CUT_OFF, TuneComparison::AT_CUT_OFF},
    {"cutoff-at-angle", GOAL_CUT_OFF, TuneComparison::AT_ANGLE},
    {"lead", GOAL_LEAD, TuneComparison::AT_ANGLE},
    {"release", GOAL_RELEASE, TuneComparison::AT_CUT_OFF},
    {"compression", GOAL_COMPRESSION, TuneComparison::AT_CUT_OFF},
    {"all", GOAL_ALL, TuneComparison::AT_CUT_OFF},
    {"work", GOAL_WORK, TuneComparison::AT_CUT_OFF},
};

namespace {
// stop once the mean square difference is this small: the ends agree to a millionth of a percent
constexpr double GOOD_ENOUGH = 1e-12;
// what the solver is told of a limit whose figure cannot be had (a setting failed)
constexpr double LIMIT_OUT_OF_REACH = 1e3;

// [SECTION] Rows at equal mean cut-off

// A row for a notch that was not found: failed, with no figures.
SweepRow missing_row() {
    SweepRow row{};
    row.angle_deg = NAN;
    for (double& e : row.events)
        e = NAN;
    row.summary = {NAN, NAN, NAN, NAN};
    row.link_angle_min_deg = row.link_angle_max_deg = row.die_deflection = NAN;
    row.gear.valve_travel = row.gear.die_slip = NAN;
    row.failed = true;
    return row;
}

// The targets of one gear: the mean cut-offs of the start at the settings of that gear.
void gear_targets(const TuneProblem& problem, const std::vector<SweepRow>& start, int gear,
                  double& lowest, double& highest) {
    lowest = INFINITY;
    highest = -INFINITY;
    for (size_t i = 0; i < problem.settings.size(); ++i) {
        if (!(problem.settings[i] * gear > 0)) continue;
        lowest = std::min(lowest, mean_cut_off(start[i]));
        highest = std::max(highest, mean_cut_off(start[i]));
    }
}

int threads_of(const TuneProblem& problem) {
    return problem.threads > 0 ? problem.threads : available_cores();
}

// [SECTION] The optimiser's view: variables scaled to their bounds

// NOTE: the optimiser works on u in [0, 1] per variable, u = (value - low) / (high - low), so
// that a backset in degrees and a link length in millimetres get steps of the same size.
double to_value(const TuneVariable& v, double u) {
    if (u <= 0) return v.low;
    if (u >= 1) return v.high;
    return v.low + u * (v.high - v.low);
}

// The engine with the variables set from u.
void set_variables(const TuneProblem& problem, const double* u, EngineRecord& engine) {
    engine = problem.engine;
    for (size_t i = 0; i < problem.variables.size(); ++i) {
        const TuneVariable& v = problem.variables[i];
        dimension(engine.dimensions, v.dimension) = to_value(v, u[i]);
    }
}

// Whether every limit holds for the rows.
bool limits_kept(const TuneProblem& problem, const TuneRows& rows) {
    for (const TuneConstraint& c : problem.constraints)
        if (!(tune_limit_excess(c, tune_limit_figure(c.kind, rows.settings)) <= 0)) return false;
    return true;
}

bool acceptable(const TuneProblem& problem, const TuneRows& rows) {
    return std::isfinite(rows.objective) && limits_kept(problem, rows);
}

// The size of one unit of a limit for the solver: a point of cut-off, a degree of swing, and a
// hundredth of the stroke for a length, so that no limit outweighs the others by its unit.
double limit_scale(TuneLimit kind, double stroke) {
    if (kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF || kind == TuneLimit::MAX_LINK_SWING) return 1;
    return std::fabs(stroke) / 100;
}

struct TuneTrial {
    const TuneProblem* problem;
    nlopt_opt opt;                      // the optimiser, for the watch to stop
    const std::vector<SweepRow>* start; // the start's rows at the settings
    int evaluations;
    double best; // least objective of an acceptable trial so far
    std::vector<double> best_u;
    TuneRows best_rows;
    std::vector<double> last_u; // the point last calculated, whose limits follow its objective
    TuneRows last;
};

const char* goal_word(int goal) {
    const char* word = tune_goal_word(goal);
    return word ? word : "event";
}

void show_progress(const TuneTrial& trial) {
    const TuneProblem& p = *trial.problem;
    std::fprintf(stderr, "\rtune: evaluation %d of at most %d, best rms %s difference %.6f %%   ",
                 trial.evaluations + 1, p.max_evaluations + 1, goal_word(p.goal),
                 std::sqrt(trial.best));
}

// The rows of the trial at u. The objective calculates every point it is asked for (each
// counts as an evaluation, as the optimiser counts them); the limits of the same point reuse
// its rows.
const TuneRows& evaluate(TuneTrial& trial, unsigned n, const double* u, bool reuse) {
    if (reuse && trial.last_u.size() == n && std::equal(u, u + n, trial.last_u.begin()))
        return trial.last;
    const TuneProblem& p = *trial.problem;
    EngineRecord engine;
    set_variables(p, u, engine);
    trial.last = calculate_tune_rows(p, engine, *trial.start);
    trial.last_u.assign(u, u + n);
    ++trial.evaluations;
    if (acceptable(p, trial.last) && trial.last.objective < trial.best) {
        trial.best = trial.last.objective;
        trial.best_u = trial.last_u;
        trial.best_rows = trial.last;
    }
    if (p.show_progress) show_progress(trial);
    if (p.watch && !p.watch(engine.dimensions, trial.last, trial.best)) nlopt_force_stop(trial.opt);
    return trial.last;
}

// NLopt's objective: a failed setting makes the trial infeasible, and the penalty grows with
// the number of failed settings so that the optimiser is still led out of the bad region.
double trial_objective(unsigned n, const double* u, double* gradient, void* data) {
    (void)gradient; // neither optimiser asks for one
    TuneTrial& trial = *static_cast<TuneTrial*>(data);
    const TuneProblem& p = *trial.problem;
    const TuneRows& rows = evaluate(trial, n, u, false);
    if (std::isfinite(rows.objective)) return rows.objective;
    int failed = 0;
    for (const SweepRow& row : rows.compared)
        failed +=
            std::isnan(tune_setting_difference(row, p.goal, p.engine.dimensions.stroke, &p.cards));
    return TUNE_INFEASIBLE *
           (1.0 + static_cast<double>(failed) / static_cast<double>(rows.compared.size()));
}

// NLopt's constraints, each at most 0 where its limit holds, in the units of limit_scale.
void trial_limits(unsigned m, double* result, unsigned n, const double* u, double* gradient,
                  void* data) {
    (void)gradient;
    TuneTrial& trial = *static_cast<TuneTrial*>(data);
    const TuneProblem& p = *trial.problem;
    const TuneRows& rows = evaluate(trial, n, u, true);
    for (unsigned i = 0; i < m; ++i) {
        const TuneConstraint& c = p.constraints[i];
        double excess = tune_limit_excess(c, tune_limit_figure(c.kind, rows.settings));
        result[i] = std::isnan(excess) ? LIMIT_OUT_OF_REACH
                                       : excess / limit_scale(c.kind, p.engine.dimensions.stroke);
    }
}

std::string stop_text(nlopt_result result) {
    switch (result) {
    case NLOPT_STOPVAL_REACHED:
        return "the ends agree to within a millionth of a percent";
    case NLOPT_XTOL_REACHED:
        return "the steps fell below the tolerance";
    case NLOPT_FTOL_REACHED:
        return "the objective stopped changing";
    case NLOPT_MAXEVAL_REACHED:
        return "the evaluation limit was reached";
    case NLOPT_ROUNDOFF_LIMITED:
        return "rounding errors limited the progress";
    case NLOPT_SUCCESS:
        return "the search closed in to the step tolerance";
    case NLOPT_FORCED_STOP:
        return "the search was stopped before its end";
    default:
        return "the optimiser failed (NLopt code " + std::to_string(result) + ")";
    }
}

// Runs the optimiser from the start; the best acceptable trial ends up in trial.
nlopt_result run_optimiser(const TuneProblem& problem, TuneTrial& trial) {
    const unsigned n = static_cast<unsigned>(problem.variables.size());
    std::vector<double> u(n), lower(n, 0.0), upper(n, 1.0);
    for (unsigned i = 0; i < n; ++i) {
        const TuneVariable& v = problem.variables[i];
        u[i] = (v.start - v.low) / (v.high - v.low);
    }
    const bool limited = !problem.constraints.empty();
    nlopt_opt opt = nlopt_create(limited ? NLOPT_LN_COBYLA : NLOPT_LN_BOBYQA, n);
    trial.opt = opt;
    nlopt_set_lower_bounds(opt, lower.data());
    nlopt_set_upper_bounds(opt, upper.data());
    nlopt_set_min_objective(opt, trial_objective, &trial);
    if (limited) {
        std::vector<double> tolerances(problem.constraints.size(), 0.0);
        nlopt_add_inequality_mconstraint(opt, static_cast<unsigned>(tolerances.size()),
                                         trial_limits, &trial, tolerances.data());
    }
    nlopt_set_xtol_abs1(opt, TUNE_STEP_TOLERANCE);
    nlopt_set_stopval(opt, GOOD_ENOUGH);
    nlopt_set_maxeval(opt, problem.max_evaluations);
    nlopt_set_initial_step1(opt, TUNE_INITIAL_STEP);
    double least = 0;
    nlopt_result code = nlopt_optimize(opt, u.data(), &least);
    nlopt_destroy(opt);
    if (problem.show_progress) std::fprintf(stderr, "\n");
    return code;
}

// The step of dimension k's grid next to value, above it or below it; the nearest step when
// that one lies beyond the bounds.
double grid_neighbour(double value, int k, double step, bool up, const TuneVariable& v) {
    double s = tune_round_step(k, step);
    double next = (up ? std::ceil(value / s) : std::floor(value / s)) * s;
    if (next < v.low || next > v.high) return round_to_step(value, k, step, v.low, v.high);
    return next;
}

// The rows of the tuned engine with its variables set to values.
TuneRows rows_with(const TuneProblem& problem, const std::vector<SweepRow>& start,
                   const DimensionSet& dims) {
    EngineRecord engine = problem.engine;
    engine.dimensions = dims;
    return calculate_tune_rows(problem, engine, start);
}

// The tuned engine rounded to the machining steps, calculated again. When the nearest steps
// break a limit that the tuned engine keeps, the other corners of the grid cell around it are
// tried (at most 2^TUNE_MAX_CORNER_VARIABLES), and the best that keeps every limit is taken.
void round_result(const TuneProblem& problem, const std::vector<SweepRow>& start,
                  TuneResult& result) {
    result.rounded_dimensions = result.dimensions;
    if (!(problem.round_step > 0)) {
        result.rounded = result.tuned;
        return;
    }
    for (const TuneVariable& v : problem.variables) {
        double& value = dimension(result.rounded_dimensions, v.dimension);
        value = round_to_step(value, v.dimension, problem.round_step, v.low, v.high);
    }
    result.rounded = rows_with(problem, start, result.rounded_dimensions);
    const size_t n = problem.variables.size();
    if (limits_kept(problem, result.rounded) || !limits_kept(problem, result.tuned) ||
        n > TUNE_MAX_CORNER_VARIABLES)
        return;
    for (unsigned corner = 0; corner < (1u << n); ++corner) {
        DimensionSet dims = result.dimensions;
        for (size_t i = 0; i < n; ++i) {
            const TuneVariable& v = problem.variables[i];
            double& value = dimension(dims, v.dimension);
            value = grid_neighbour(value, v.dimension, problem.round_step, corner >> i & 1, v);
        }
        TuneRows rows = rows_with(problem, start, dims);
        bool better =
            !limits_kept(problem, result.rounded) || rows.objective < result.rounded.objective;
        if (acceptable(problem, rows) && better) {
            result.rounded_dimensions = dims;
            result.rounded = rows;
            result.rounded_to_keep_limits = true;
        }
    }
}
} // namespace

// [SECTION] Differences and limits

double tune_end_difference(const SweepRow& row, int kind) {
    switch (kind) {
    case GOAL_CUT_OFF:
        return row.events[HEAD_CUT_OFF] - row.events[CRANK_CUT_OFF];
    case GOAL_LEAD:
        return row.summary.lead_head_end - row.summary.lead_crank_end;
    case GOAL_RELEASE:
        return row.events[HEAD_EXHAUST] - row.events[CRANK_EXHAUST];
    default:
        return row.events[HEAD_COMPRESSION] - row.events[CRANK_COMPRESSION];
    }
}

double tune_work_imbalance(const SweepRow& row, const IdealCards& cards) {
    if (row.failed || any_meaningless(row.checks)) return NAN;
    return ideal_work_imbalance(row.events, cards);
}

double tune_setting_difference(const SweepRow& row, int goal, double stroke,
                               const IdealCards* cards) {
    if (row.failed || any_meaningless(row.checks)) return NAN; // a gear that cannot be built
    double sum = 0;
    if (goal & GOAL_WORK) sum += cards ? std::pow(tune_work_imbalance(row, *cards), 2) : NAN;
    if (goal & GOAL_CUT_OFF) sum += std::pow(tune_end_difference(row, GOAL_CUT_OFF), 2);
    if (goal & GOAL_LEAD) sum += std::pow(100 * tune_end_difference(row, GOAL_LEAD) / stroke, 2);
    if (goal & GOAL_RELEASE) sum += std::pow(tune_end_difference(row, GOAL_RELEASE), 2);
    if (goal & GOAL_COMPRESSION) sum += std::pow(tune_end_difference(row, GOAL_COMPRESSION), 2);
    return std::isfinite(sum) ? sum : NAN;
}

double tune_objective(const std::vector<SweepRow>& rows, int goal, double stroke,
                      const IdealCards* cards) {
    if (rows.empty()) return NAN;
    double sum = 0;
    for (const SweepRow& row : rows)
        sum += tune_setting_difference(row, goal, stroke, cards);
    return sum / static_cast<double>(rows.size());
}

double tune_limit_figure(TuneLimit kind, const std::vector<SweepRow>& settings) {
    if (settings.empty() || any_setting_failed(settings)) return NAN;
    if (kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF) {
        const SweepRow& a = settings.front();
        const SweepRow& b = settings.back();
        double least = a.events[HEAD_CUT_OFF];
        for (double c : {a.events[CRANK_CUT_OFF], b.events[HEAD_CUT_OFF], b.events[CRANK_CUT_OFF]})
            if (!(c >= least)) least = c; // NOTE: a cut-off never reached spreads
        return least;
    }
    const bool lowest = kind == TuneLimit::MIN_LEAD;
    double figure = lowest ? INFINITY : -INFINITY;
    for (const SweepRow& r : settings) {
        double values[2] = {r.summary.lead_head_end, r.summary.lead_crank_end};
        if (kind == TuneLimit::MAX_LINK_SWING) {
            values[0] = std::fabs(r.link_angle_min_deg);
            values[1] = std::fabs(r.link_angle_max_deg);
        } else if (kind == TuneLimit::MAX_DIE_SLIP) {
            values[0] = values[1] = r.gear.die_slip;
        } else if (kind == TuneLimit::MAX_VALVE_TRAVEL) {
            values[0] = values[1] = r.gear.valve_travel;
        }
        for (double v : values) {
            if (std::isnan(v)) return NAN;
            figure = lowest ? std::min(figure, v) : std::max(figure, v);
        }
    }
    return figure;
}

double tune_limit_excess(const TuneConstraint& c, double figure) {
    bool at_least = c.kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF || c.kind == TuneLimit::MIN_LEAD;
    return at_least ? c.limit - figure : figure - c.limit;
}

// [SECTION] Goals and variables

int tune_bound_reached(const TuneVariable& v, double value) {
    const double near = TUNE_ON_BOUND * (v.high - v.low);
    if (value - v.low <= near) return -1;
    if (v.high - value <= near) return 1;
    return 0;
}

TuneVariable default_tune_variable(const DimensionSet& dims, int k) {
    double value = dimension(dims, k);
    double reach = value == 0 ? 1.0 : TUNE_DEFAULT_BOUND * std::fabs(value);
    return {k, value, value - reach, value + reach};
}

int parse_tune_goal(const std::string& text) {
    for (const TuneGoalName& g : TUNE_GOALS)
        if (text == g.name) return g.goal;
    return 0;
}

TuneComparison tune_goal_comparison(const std::string& text) {
    for (const TuneGoalName& g : TUNE_GOALS)
        if (text == g.name) return g.comparison;
    return TuneComparison::AT_ANGLE;
}

const char* tune_goal_word(int goal) {
    switch (goal) {
    case GOAL_CUT_OFF:
        return "cut-off";
    case GOAL_LEAD:
        return "lead";
    case GOAL_RELEASE:
        return "release";
    case GOAL_COMPRESSION:
        return "compression";
    case GOAL_WORK:
        return "work";
    default:
        return nullptr;
    }
}

// [SECTION] Rows, rounding and the search

TuneRows calculate_tune_rows(const TuneProblem& problem, const EngineRecord& engine,
                             const std::vector<SweepRow>& start) {
    const int n = static_cast<int>(problem.settings.size());
    TuneRows rows{calculate_sweep_rows(engine, problem.line, problem.settings, {},
                                       threads_of(problem), problem.condition),
                  {},
                  NAN};
    if (problem.comparison == TuneComparison::AT_ANGLE) {
        rows.compared = rows.settings;
    } else {
        GearScan scans[2];
        for (int g = 0; g < 2; ++g) { // forward gear, then back gear
            int gear = g == 0 ? FORWARD_GEAR : BACK_GEAR;
            double lowest, highest;
            gear_targets(problem, start, gear, lowest, highest);
            if (highest >= lowest)
                scans[g] = scan_gear(engine, problem.line, gear, highest, false, {}, rows.settings,
                                     lowest);
        }
        rows.compared.resize(static_cast<size_t>(n));
        run_parallel(n, threads_of(problem), [&](int job) {
            auto i = static_cast<size_t>(job);
            double angle = problem.settings[i];
            if (angle == 0) { // mid gear is its own notch
                rows.compared[i] = rows.settings[i];
                return;
            }
            NotchSearch found = find_cut_off(engine, problem.line, scans[angle > 0 ? 0 : 1],
                                             mean_cut_off(start[i]), {});
            // the notch is the drawn gear's; its figures then the gear's as it stands
            if (found.found && !is_as_drawn(problem.condition))
                found.notch = calculate_notch_in_condition(
                    engine, problem.line, found.notch.angle_deg, problem.condition);
            rows.compared[i] = found.found ? found.notch : missing_row();
        });
    }
    rows.objective =
        tune_objective(rows.compared, problem.goal, engine.dimensions.stroke, &problem.cards);
    return rows;
}

double tune_round_step(int k, double step) {
    return DIMENSIONS[k].kind == DimensionKind::ANGLE ? TUNE_ANGLE_ROUND : step;
}

double round_to_step(double value, int k, double step, double low, double high) {
    step = tune_round_step(k, step);
    double rounded = std::round(value / step) * step;
    if (rounded > high && rounded - step >= low) rounded -= step;
    if (rounded < low && rounded + step <= high) rounded += step;
    return rounded;
}

bool round_step_fits(const TuneVariable& v, double step) {
    if (!(step > 0)) return true; // not rounded
    // the multiple nearest the low bound, stepped inwards: inside whenever any multiple is
    double first = round_to_step(v.low, v.dimension, step, v.low, v.high);
    return first >= v.low && first <= v.high;
}

TuneResult tune_engine(const TuneProblem& problem) {
    return tune_engine(problem, calculate_sweep_rows(problem.engine, problem.line, problem.settings,
                                                     {}, problem.threads, problem.condition));
}

TuneResult tune_engine(const TuneProblem& problem, const std::vector<SweepRow>& start_rows) {
    TuneResult result{};
    result.method = problem.constraints.empty() ? "BOBYQA" : "COBYLA";
    result.dimensions = problem.engine.dimensions;
    const double stroke = problem.engine.dimensions.stroke;
    result.start = {start_rows, start_rows,
                    tune_objective(start_rows, problem.goal, stroke, &problem.cards)};
    result.start_objective = result.start.objective;
    result.evaluations = 1;
    result.tuned = result.start;
    const bool kept = limits_kept(problem, result.start);
    const unsigned n = static_cast<unsigned>(problem.variables.size());
    if (n == 0 || problem.max_evaluations < 1 ||
        (kept && !(result.start_objective > GOOD_ENOUGH))) {
        result.stop_reason = problem.max_evaluations < 1 ? "the evaluation limit was reached"
                                                         : "the ends agree already";
    } else {
        // a start that breaks a limit gives way to any trial that keeps them all
        TuneTrial trial{&problem, nullptr, &start_rows, 0, kept ? result.start_objective : INFINITY,
                        {},       {},      {},          {}};
        nlopt_result code = run_optimiser(problem, trial);
        // NOTE: the best is what this file saw, not NLopt's answer: BOBYQA may move a start
        // that lies near a bound before evaluating it, and a trial is only taken when it beats
        // the start (or, from a start that breaks a limit, when it keeps every limit).
        result.evaluations += trial.evaluations;
        result.stop_reason = stop_text(code);
        if (trial.best_u.empty() && !kept)
            result.stop_reason += "; no trial kept every limit, so the engine is left as it stands";
        if (!trial.best_u.empty()) {
            EngineRecord tuned;
            set_variables(problem, trial.best_u.data(), tuned);
            result.dimensions = tuned.dimensions;
            result.tuned = trial.best_rows;
        }
    }
    result.objective = result.tuned.objective;
    result.before = result.start.compared;
    result.after = result.tuned.compared;
    round_result(problem, start_rows, result);
    return result;
}
