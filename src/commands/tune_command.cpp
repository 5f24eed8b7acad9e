// commands/tune_command.cpp: changes chosen dimensions until both cylinder ends get the same
// events over a range of settings. Needs the sweep's rows and NLopt's BOBYQA.
#include "commands/tune_command.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <nlopt.h>
#include <unistd.h>

#include "commands/command_support.h"
#include "commands/text_table.h"
#include "records/engine_file.h"

namespace {
// stop once the mean square difference is this small: the ends agree to a millionth of a percent
constexpr double GOOD_ENOUGH = 1e-12;

struct GoalName {
    const char* name; // as --goal takes it
    int goal;
    const char* text; // for the report
};
const GoalName GOAL_NAMES[] = {{"cutoff", GOAL_CUT_OFF, "cut-off"},
                               {"lead", GOAL_LEAD, "lead"},
                               {"release", GOAL_RELEASE, "release"},
                               {"all", GOAL_ALL, "cut-off, lead and release"}};

const char* goal_text(int goal) {
    for (const GoalName& g : GOAL_NAMES)
        if (g.goal == goal) return g.text;
    return "?";
}

// [SECTION] The differences of one setting

// Head-end minus crank-end figure of one kind: cut-off and release in percent of stroke,
// lead in the engine's units.
double cut_off_difference(const SweepRow& row) {
    return row.events[HEAD_CUT_OFF] - row.events[CRANK_CUT_OFF];
}
double lead_difference(const SweepRow& row) {
    return row.summary.lead_head_end - row.summary.lead_crank_end;
}
double release_difference(const SweepRow& row) {
    return row.events[HEAD_EXHAUST] - row.events[CRANK_EXHAUST];
}

// The largest absolute difference of one kind over the rows (NaN when a row has none).
double largest(const std::vector<SweepRow>& rows, double (*difference)(const SweepRow&)) {
    double most = 0;
    for (const SweepRow& row : rows) {
        double d = std::fabs(difference(row));
        if (!(d <= most)) most = d; // NOTE: a not-a-number difference spreads
    }
    return most;
}

// [SECTION] The optimiser's view: variables scaled to their bounds

// NOTE: BOBYQA works on u in [0, 1] per variable, u = (value - low) / (high - low), so that a
// backset in degrees and a link length in millimetres get steps of the same size.
double to_value(const TuneVariable& v, double u) {
    if (u <= 0) return v.low;
    if (u >= 1) return v.high;
    return v.low + u * (v.high - v.low);
}

struct TuneTrial {
    const TuneProblem* problem;
    EngineRecord engine; // the trial engine, rewritten for every evaluation
    int evaluations;
    double best; // least feasible objective so far
    std::vector<double> best_u;
};

// The engine with the variables set from u.
void set_variables(const TuneProblem& problem, const double* u, EngineRecord& engine) {
    engine = problem.engine;
    for (size_t i = 0; i < problem.variables.size(); ++i) {
        const TuneVariable& v = problem.variables[i];
        dimension(engine.dimensions, v.dimension) = to_value(v, u[i]);
    }
}

void show_progress(const TuneTrial& trial) {
    const TuneProblem& p = *trial.problem;
    std::fprintf(stderr, "\rtune: evaluation %d of at most %d, best rms %s difference %.6f %%   ",
                 trial.evaluations + 1, p.max_evaluations + 1, goal_text(p.goal),
                 std::sqrt(trial.best));
}

// NLopt's objective: a failed setting makes the trial infeasible, and the penalty grows with
// the number of failed settings so that the optimiser is still led out of the bad region.
double trial_objective(unsigned n, const double* u, double* gradient, void* data) {
    (void)gradient; // BOBYQA asks for none
    TuneTrial& trial = *static_cast<TuneTrial*>(data);
    const TuneProblem& p = *trial.problem;
    set_variables(p, u, trial.engine);
    std::vector<SweepRow> rows = calculate_sweep_rows(trial.engine, p.settings);
    double value = tune_objective(rows, p.goal, trial.engine.dimensions.stroke);
    ++trial.evaluations;
    if (std::isfinite(value) && value < trial.best) {
        trial.best = value;
        trial.best_u.assign(u, u + n);
    }
    if (p.show_progress) show_progress(trial);
    if (std::isfinite(value)) return value;
    int failed = 0;
    for (const SweepRow& row : rows)
        failed += std::isnan(tune_setting_difference(row, p.goal, trial.engine.dimensions.stroke));
    return TUNE_INFEASIBLE * (1.0 + static_cast<double>(failed) / static_cast<double>(rows.size()));
}

std::string stop_text(nlopt_result result) {
    switch (result) {
    case NLOPT_STOPVAL_REACHED: return "the ends agree to within a millionth of a percent";
    case NLOPT_XTOL_REACHED: return "the steps fell below the tolerance";
    case NLOPT_FTOL_REACHED: return "the objective stopped changing";
    case NLOPT_MAXEVAL_REACHED: return "the evaluation limit was reached";
    case NLOPT_ROUNDOFF_LIMITED: return "rounding errors limited the progress";
    case NLOPT_SUCCESS: return "the search closed in to the step tolerance";
    default: return "the optimiser failed (NLopt code " + std::to_string(result) + ")";
    }
}

// [SECTION] Options

// admission_sign and radius_rod_support are switches (1 or -1), never lengths to vary.
bool is_switch(int k) {
    return k == dimension_index("admission_sign") || k == dimension_index("radius_rod_support");
}

void print_dimension_names() {
    std::fprintf(stderr, "valvegear: the dimensions that can be varied are:\n");
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!is_switch(k)) std::fprintf(stderr, "  %s\n", DIMENSION_NAMES[k]);
}

// The text without the blanks around it: --vary "stroke, steam_lap" names two dimensions.
std::string without_blanks(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The dimension indexes named by --vary, each once; prints the error and returns false.
bool parse_vary(const std::vector<std::string>& entries, std::vector<int>& indexes) {
    for (const std::string& entry : entries) {
        size_t start = 0;
        while (start <= entry.size()) {
            size_t comma = entry.find(',', start);
            if (comma == std::string::npos) comma = entry.size();
            std::string name = without_blanks(entry.substr(start, comma - start));
            start = comma + 1;
            int k = dimension_index(name.c_str());
            if (k < 0) {
                std::fprintf(stderr, "valvegear: --vary: '%s' is not a dimension\n", name.c_str());
                print_dimension_names();
                return false;
            }
            if (is_switch(k)) {
                std::fprintf(stderr, "valvegear: --vary: %s is a switch (1 or -1) and cannot be varied\n",
                             name.c_str());
                return false;
            }
            for (int seen : indexes)
                if (seen == k) {
                    std::fprintf(stderr, "valvegear: --vary names %s twice\n", name.c_str());
                    return false;
                }
            indexes.push_back(k);
        }
    }
    if (indexes.empty()) {
        std::fprintf(stderr, "valvegear: --vary needs at least one dimension\n");
        return false;
    }
    return true;
}

// Default bounds: the value -10 % to +10 %, or -1 to +1 for a value of zero.
TuneVariable default_variable(const DimensionSet& dims, int k) {
    double value = dimension(dims, k);
    double reach = value == 0 ? 1.0 : TUNE_DEFAULT_BOUND * std::fabs(value);
    return {k, value, value - reach, value + reach};
}

// Applies one --bounds DIM=LO:HI to the variables, each named once (bounded holds the
// dimensions given so far); prints the error and returns false.
bool apply_bounds(const std::string& text, std::vector<TuneVariable>& variables,
                  std::vector<int>& bounded) {
    size_t equals = text.find('=');
    size_t colon = equals == std::string::npos ? equals : text.find(':', equals + 1);
    double low = 0, high = 0;
    if (colon == std::string::npos || !parse_decimal(text.substr(equals + 1, colon - equals - 1), low) ||
        !parse_decimal(text.substr(colon + 1), high)) {
        std::fprintf(stderr, "valvegear: --bounds '%s' is not DIM=LO:HI\n", text.c_str());
        return false;
    }
    std::string name = text.substr(0, equals);
    for (TuneVariable& v : variables) {
        if (name != DIMENSION_NAMES[v.dimension]) continue;
        for (int seen : bounded)
            if (seen == v.dimension) {
                std::fprintf(stderr, "valvegear: --bounds names %s twice\n", name.c_str());
                return false;
            }
        bounded.push_back(v.dimension);
        if (!(low < high)) {
            std::fprintf(stderr, "valvegear: --bounds %s: the interval %g to %g is empty\n",
                         name.c_str(), low, high);
            return false;
        }
        // NOTE: the search works on (value - low) / (high - low): the width must be a number
        if (!std::isfinite(high - low)) {
            std::fprintf(stderr,
                         "valvegear: --bounds %s: the interval %g to %g is too wide to search\n",
                         name.c_str(), low, high);
            return false;
        }
        if (v.start < low || v.start > high) {
            std::fprintf(stderr,
                         "valvegear: --bounds %s: %g to %g leaves out the engine's value %g\n",
                         name.c_str(), low, high, v.start);
            return false;
        }
        v.low = low;
        v.high = high;
        return true;
    }
    std::fprintf(stderr, "valvegear: --bounds %s: not a dimension named by --vary\n", name.c_str());
    return false;
}

// A name the record file can hold: 1 to 29 characters, no control characters.
bool valid_store_name(const std::string& name) {
    if (name.empty() || name.size() >= ENGINE_NAME_SIZE) {
        std::fprintf(stderr, "valvegear: --store: an engine name has 1 to %d characters\n",
                     ENGINE_NAME_SIZE - 1);
        return false;
    }
    for (unsigned char c : name)
        if (std::iscntrl(c)) {
            std::fprintf(stderr, "valvegear: --store: the name must not hold control characters\n");
            return false;
        }
    return true;
}

bool name_is_stored(const std::vector<EngineRecord>& records, const std::string& name) {
    for (const EngineRecord& r : records)
        if (name == r.name) return true;
    return false;
}

// Refuses a name that is stored already; prints the error.
bool store_name_is_free(const std::string& path, const std::string& name) {
    std::vector<EngineRecord> records;
    if (!read_records_or_report(path, records)) return false;
    if (name_is_stored(records, name)) {
        std::fprintf(stderr, "valvegear: --store: an engine named '%s' is stored already in %s\n",
                     name.c_str(), path.c_str());
        return false;
    }
    return true;
}

// Appends the tuned engine as one new record, replacing the file atomically.
bool store_engine(const std::string& path, const std::string& name, const DimensionSet& dims) {
    std::vector<EngineRecord> records;
    if (!read_records_or_report(path, records)) return false;
    if (name_is_stored(records, name)) { // stored by someone else while we were tuning
        std::fprintf(stderr, "valvegear: --store: an engine named '%s' is stored already in %s\n",
                     name.c_str(), path.c_str());
        return false;
    }
    EngineRecord record{};
    std::memcpy(record.name, name.data(), name.size());
    record.dimensions = dims;
    records.push_back(record);
    std::string error;
    if (!write_records_atomically(path, records, error)) {
        std::fprintf(stderr, "valvegear: cannot store the tuned engine: %s\n", error.c_str());
        return false;
    }
    // engines are chosen by their first four characters: say when an earlier one wins
    int chosen = find_engine_for_load(records, name.c_str());
    if (chosen != static_cast<int>(records.size()) - 1)
        std::fprintf(stderr,
                     "warning: '%s' is stored, but its first four characters choose '%s'; "
                     "a name that begins differently can be chosen on its own\n",
                     name.c_str(), records[chosen].name);
    return true;
}

// Refuses dimensions that no calculation can make sense of; prints the checks that fail.
bool dimensions_make_sense(const DimensionSet& dims, const char* whose) {
    std::vector<CheckFinding> findings;
    check_dimensions(dims, findings);
    if (!any_meaningless(findings)) return true;
    for (const CheckFinding& f : findings)
        std::fprintf(stderr, "valvegear: %s: %s\n", whose, check_text(f).c_str());
    return false;
}

// Names the settings that fail at the start; prints them and returns false if there are any.
bool start_is_feasible(const TuneProblem& problem, const std::vector<SweepRow>& rows) {
    std::string failing;
    int count = 0;
    for (const SweepRow& row : rows) {
        if (!std::isnan(tune_setting_difference(row, problem.goal, problem.engine.dimensions.stroke)))
            continue;
        char text[48];
        std::snprintf(text, sizeof text, "%s%g", count ? ", " : "", row.angle_deg);
        failing += text;
        ++count;
    }
    if (count == 0) return true;
    std::fprintf(stderr,
                 "valvegear: the engine as it stands fails at %d of %zu settings (%s deg): the "
                 "linkage cannot be placed there or the %s is never reached; choose a range "
                 "where it works\n",
                 count, rows.size(), failing.c_str(), goal_text(problem.goal));
    return false;
}

// [SECTION] Text report

constexpr int COLUMN_WIDTH = 10;

std::string cell(double value, int decimals) {
    return table_cell(value, COLUMN_WIDTH, decimals);
}

// A title centred in dashes over the six columns of one engine.
std::string engine_title(const std::string& title) {
    return group_title(title, 6 * COLUMN_WIDTH, 2);
}

// Head and crank cut-off, lead and release of one row, in six columns.
std::string row_cells(const SweepRow& row) {
    return cell(row.events[HEAD_CUT_OFF], 2) + cell(row.events[CRANK_CUT_OFF], 2) +
           cell(row.summary.lead_head_end, 4) + cell(row.summary.lead_crank_end, 4) +
           cell(row.events[HEAD_EXHAUST], 2) + cell(row.events[CRANK_EXHAUST], 2);
}

void print_changes(const TuneProblem& problem, const TuneResult& result) {
    std::printf("  Dimensions varied (old -> new, within the bounds):\n");
    for (const TuneVariable& v : problem.variables)
        std::printf("    %-28s %12.6f -> %12.6f   [%g, %g]\n", DIMENSION_NAMES[v.dimension],
                    v.start, dimension(result.dimensions, v.dimension), v.low, v.high);
}

void print_table(const TuneResult& result, const FigureUnits& units) {
    std::printf("\n  Cut-off and release in %% of stroke, lead in %s; H head end, C crank end\n",
                units.long_name.c_str());
    std::printf("%*s%s%s\n", COLUMN_WIDTH, "", engine_title("before").c_str(),
                engine_title("after").c_str());
    std::printf("%*s", COLUMN_WIDTH, "angle");
    for (int pass = 0; pass < 2; ++pass)
        for (const char* column : {"cut-off H", "cut-off C", "lead H", "lead C", "release H", "release C"})
            std::printf("%*s", COLUMN_WIDTH, column);
    std::printf("\n");
    for (size_t i = 0; i < result.before.size(); ++i)
        std::printf("%*g%s%s\n", COLUMN_WIDTH, result.before[i].angle_deg,
                    row_cells(result.before[i]).c_str(), row_cells(result.after[i]).c_str());
}

void print_largest(const TuneResult& result, const FigureUnits& units) {
    std::printf("\n  Largest difference between the ends      before      after\n");
    std::printf("    cut-off (%% of stroke)           %12.4f %10.4f\n",
                largest(result.before, cut_off_difference), largest(result.after, cut_off_difference));
    std::string lead = "lead (" + units.short_name + ")";
    std::printf("    %-31s%14.6f %10.6f\n", lead.c_str(), largest(result.before, lead_difference),
                largest(result.after, lead_difference));
    std::printf("    release (%% of stroke)           %12.4f %10.4f\n",
                largest(result.before, release_difference), largest(result.after, release_difference));
}

void print_text(const TuneProblem& problem, const TuneResult& result, const std::string& stored,
                const FigureUnits& units) {
    std::printf("  ENGINE: %s\n", problem.engine.name);
    std::printf("  Tuned for equal %s at %zu settings from %g to %g deg\n", goal_text(problem.goal),
                problem.settings.size(), problem.settings.front(), problem.settings.back());
    std::printf("  BOBYQA: %d of at most %d evaluations; %s\n", result.evaluations,
                problem.max_evaluations + 1, result.stop_reason.c_str());
    std::printf("  Mean square difference (%% of stroke squared): %.6g before, %.6g after\n",
                result.start_objective, result.objective);
    print_changes(problem, result);
    print_table(result, units);
    print_largest(result, units);
    if (!stored.empty()) std::printf("\n  Stored as '%s'\n", stored.c_str());
}

// [SECTION] JSON report

nlohmann::ordered_json end_json(double cut_off, double lead, double release) {
    return {{"cut_off", json_number(cut_off)}, {"lead", json_number(lead)},
            {"release", json_number(release)}};
}

nlohmann::ordered_json events_json(const SweepRow& row) {
    return {{"head_end", end_json(row.events[HEAD_CUT_OFF], row.summary.lead_head_end,
                                  row.events[HEAD_EXHAUST])},
            {"crank_end", end_json(row.events[CRANK_CUT_OFF], row.summary.lead_crank_end,
                                   row.events[CRANK_EXHAUST])}};
}

nlohmann::ordered_json largest_json(const std::vector<SweepRow>& rows) {
    return end_json(largest(rows, cut_off_difference), largest(rows, lead_difference),
                    largest(rows, release_difference));
}

void print_json(const TuneProblem& problem, const TuneResult& result, const std::string& goal,
                const std::string& stored, const FigureUnits& units) {
    nlohmann::ordered_json out;
    out["engine"] = problem.engine.name;
    out["units"] = units.short_name;
    out["goal"] = goal;
    out["method"] = "BOBYQA";
    out["evaluations"] = result.evaluations;
    out["max_evaluations"] = problem.max_evaluations + 1;
    out["stop_reason"] = result.stop_reason;
    out["objective_before"] = json_number(result.start_objective);
    out["objective_after"] = json_number(result.objective);
    out["dimensions"] = nlohmann::ordered_json::array();
    for (const TuneVariable& v : problem.variables)
        out["dimensions"].push_back({{"name", DIMENSION_NAMES[v.dimension]},
                                     {"before", v.start},
                                     {"after", dimension(result.dimensions, v.dimension)},
                                     {"low", v.low},
                                     {"high", v.high}});
    out["settings"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < result.before.size(); ++i)
        out["settings"].push_back({{"lifting_arm_angle_deg", result.before[i].angle_deg},
                                   {"before", events_json(result.before[i])},
                                   {"after", events_json(result.after[i])}});
    out["largest_difference"] = {{"before", largest_json(result.before)},
                                 {"after", largest_json(result.after)}};
    out["stored_as"] = stored.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(stored);
    // a stored name need not be UTF-8: its stray bytes become U+FFFD rather than an abort
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Builds the problem from the options and the engine; prints the error.
bool plan_problem(const TuneOptions& options, const EngineRecord& engine,
                  const std::vector<double>& settings, int goal, int max_evaluations,
                  TuneProblem& problem) {
    std::vector<int> indexes;
    if (!parse_vary(options.vary, indexes)) return false;
    problem.engine = engine;
    problem.settings = settings;
    problem.goal = goal;
    problem.max_evaluations = max_evaluations - 1; // the start is one of them
    problem.show_progress = isatty(STDERR_FILENO) != 0;
    for (int k : indexes) problem.variables.push_back(default_variable(problem.engine.dimensions, k));
    std::vector<int> bounded;
    for (const std::string& text : options.bounds)
        if (!apply_bounds(text, problem.variables, bounded)) return false;
    return true;
}
} // namespace

double tune_setting_difference(const SweepRow& row, int goal, double stroke) {
    if (row.failed || any_meaningless(row.checks)) return NAN; // a gear that cannot be built
    double sum = 0;
    if (goal & GOAL_CUT_OFF) sum += std::pow(cut_off_difference(row), 2);
    if (goal & GOAL_LEAD) sum += std::pow(100 * lead_difference(row) / stroke, 2);
    if (goal & GOAL_RELEASE) sum += std::pow(release_difference(row), 2);
    return std::isfinite(sum) ? sum : NAN;
}

double tune_objective(const std::vector<SweepRow>& rows, int goal, double stroke) {
    if (rows.empty()) return NAN;
    double sum = 0;
    for (const SweepRow& row : rows) sum += tune_setting_difference(row, goal, stroke);
    return sum / static_cast<double>(rows.size());
}

int parse_tune_goal(const std::string& text) {
    for (const GoalName& g : GOAL_NAMES)
        if (text == g.name) return g.goal;
    return 0;
}

TuneResult tune_engine(const TuneProblem& problem) {
    return tune_engine(problem, calculate_sweep_rows(problem.engine, problem.settings));
}

TuneResult tune_engine(const TuneProblem& problem, const std::vector<SweepRow>& start_rows) {
    TuneResult result{};
    result.dimensions = problem.engine.dimensions;
    result.before = start_rows;
    result.start_objective = tune_objective(result.before, problem.goal, problem.engine.dimensions.stroke);
    result.objective = result.start_objective;
    result.evaluations = 1;
    result.after = result.before;
    const unsigned n = static_cast<unsigned>(problem.variables.size());
    if (n == 0 || problem.max_evaluations < 1 || !(result.start_objective > GOOD_ENOUGH)) {
        result.stop_reason = problem.max_evaluations < 1 ? "the evaluation limit was reached"
                                                         : "the ends agree already";
        return result;
    }

    std::vector<double> u(n), lower(n, 0.0), upper(n, 1.0);
    for (unsigned i = 0; i < n; ++i) {
        const TuneVariable& v = problem.variables[i];
        u[i] = (v.start - v.low) / (v.high - v.low);
    }
    TuneTrial trial{&problem, problem.engine, 0, result.start_objective, {}};
    nlopt_opt opt = nlopt_create(NLOPT_LN_BOBYQA, n);
    nlopt_set_lower_bounds(opt, lower.data());
    nlopt_set_upper_bounds(opt, upper.data());
    nlopt_set_min_objective(opt, trial_objective, &trial);
    nlopt_set_xtol_abs1(opt, TUNE_STEP_TOLERANCE);
    nlopt_set_stopval(opt, GOOD_ENOUGH);
    nlopt_set_maxeval(opt, problem.max_evaluations);
    nlopt_set_initial_step1(opt, TUNE_INITIAL_STEP);
    double least = 0;
    nlopt_result code = nlopt_optimize(opt, u.data(), &least);
    nlopt_destroy(opt);
    if (problem.show_progress) std::fprintf(stderr, "\n");

    // NOTE: the best is what this file saw, not NLopt's answer: BOBYQA may move a start that
    // lies near a bound before evaluating it, and a trial is only taken when it beats the start.
    result.evaluations += trial.evaluations;
    result.stop_reason = stop_text(code);
    if (!trial.best_u.empty()) {
        EngineRecord tuned;
        set_variables(problem, trial.best_u.data(), tuned);
        result.dimensions = tuned.dimensions;
        result.after = calculate_sweep_rows(tuned, problem.settings);
        result.objective = tune_objective(result.after, problem.goal, tuned.dimensions.stroke);
    }
    return result;
}

int run_tune_command(const TuneOptions& options) {
    SweepRange range;
    FigureUnits units;
    CheckLimits limits;
    if (!read_figure_options(options.figures, units, limits)) return 1;
    if (!parse_sweep_range(options.from_text, options.to_text, options.step_text, range))
        return 1;
    int goal = parse_tune_goal(options.goal);
    if (goal == 0) {
        std::fprintf(stderr, "valvegear: --goal must be cutoff, lead, release or all, not '%s'\n",
                     options.goal.c_str());
        return 1;
    }
    int max_evaluations = 0;
    if (!parse_whole_number(options.max_evaluations_text, max_evaluations) ||
        max_evaluations < 1 || max_evaluations > TUNE_MAX_EVALUATIONS) {
        std::fprintf(stderr, "valvegear: --max-evaluations must be 1 to %d, not '%s'\n",
                     TUNE_MAX_EVALUATIONS, options.max_evaluations_text.c_str());
        return 1;
    }
    const bool store = options.store;
    if (store && !valid_store_name(options.store_name)) return 1;
    EngineRecord engine{};
    if (!load_engine_read_only(engine, options.data_path, options.name)) return 1;
    if (store && !store_name_is_free(options.data_path, options.store_name)) return 1;

    TuneProblem problem;
    if (!plan_problem(options, engine, range.settings, goal, max_evaluations, problem)) return 1;
    if (!dimensions_make_sense(problem.engine.dimensions, "the engine as it stands")) return 1;
    std::vector<SweepRow> start_rows = calculate_sweep_rows(problem.engine, problem.settings);
    if (!start_is_feasible(problem, start_rows)) return 1;

    TuneResult result = tune_engine(problem, start_rows); // the start is not calculated again
    if (store && !store_engine(options.data_path, options.store_name, result.dimensions)) return 1;
    if (options.json)
        print_json(problem, result, options.goal, store ? options.store_name : "", units);
    else
        print_text(problem, result, store ? options.store_name : "", units);
    warn_setting_checks(result.after, "settings"); // of the tuned engine
    return 0;
}
