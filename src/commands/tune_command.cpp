// commands/tune_command.cpp: the tune's options, the engine it starts from, and its store.
// Needs the search of tune_search.cpp and the report of tune_report.cpp.
#include "commands/tune_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "commands/command_support.h"
#include "commands/tune_report.h"
#include "core/followed_figures.h"
#include "records/engine_file.h"
#include "records/sheet_file.h"

namespace {
// [SECTION] Options

void print_dimension_names() {
    std::fprintf(stderr, "valvegear: the dimensions that can be varied are:\n");
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!dimension_is_switch(k)) std::fprintf(stderr, "  %s\n", DIMENSIONS[k].name);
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
            if (dimension_is_switch(k)) {
                std::fprintf(stderr,
                             "valvegear: --vary: %s is a switch (1 or -1) and cannot be varied\n",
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

// Applies one --bounds DIM=LO:HI to the variables, each named once (bounded holds the
// dimensions given so far); prints the error and returns false.
bool apply_bounds(const std::string& text, std::vector<TuneVariable>& variables,
                  std::vector<int>& bounded) {
    size_t equals = text.find('=');
    size_t colon = equals == std::string::npos ? equals : text.find(':', equals + 1);
    double low = 0, high = 0;
    if (colon == std::string::npos ||
        !parse_decimal(text.substr(equals + 1, colon - equals - 1), low) ||
        !parse_decimal(text.substr(colon + 1), high)) {
        std::fprintf(stderr, "valvegear: --bounds '%s' is not DIM=LO:HI\n", text.c_str());
        return false;
    }
    std::string name = text.substr(0, equals);
    for (TuneVariable& v : variables) {
        if (name != DIMENSIONS[v.dimension].name) continue;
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

} // namespace

// A name a new record may have (the one rule of records/engine_name.h); prints the fault.
bool valid_store_name(const std::string& name) {
    std::string fault = engine_name_fault(name, NameOrigin::NEW);
    if (fault.empty()) return true;
    std::fprintf(stderr, "valvegear: --store: %s\n", fault.c_str());
    return false;
}

namespace {
// False, with the message, when a record is named exactly name.
bool name_is_free(const StoredRecords& stored, const std::string& name, const std::string& path) {
    for (size_t k = 0; k < stored.count(); ++k)
        if (stored_name(stored.record(k)) == name) {
            std::fprintf(stderr,
                         "valvegear: --store: an engine named '%s' is stored already in %s\n",
                         printable_name(name).c_str(), path.c_str());
            return false;
        }
    return true;
}

} // namespace

// Refuses a name that is stored already and warns, before any tuning, when the interactive
// program could never choose the new record: it takes the first record that agrees with the
// four characters typed, and the new one goes at the end.
bool store_name_is_free(const std::string& path, const std::string& name) {
    StoredRecords stored;
    std::string error;
    if (!read_data_file(path, stored, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
    if (!name_is_free(stored, name, path)) return false;
    for (size_t k = 0; k < stored.count(); ++k) {
        std::string earlier = stored_name(stored.record(k));
        if (!agrees_for_load(earlier.c_str(), name.c_str())) continue;
        std::fprintf(stderr,
                     "warning: --store '%s': its first four characters choose '%s', an earlier "
                     "record, so the interactive program can never choose it (the batch commands "
                     "take its full name)\n",
                     printable_name(name).c_str(), printable_name(earlier).c_str());
        break;
    }
    return true;
}

// Appends the tuned engine as one new record under the writers' lock, replacing the file in
// one step; the other records keep every stored byte. Another writer's lock is waited for a
// while, as the interactive program waits, so that a tune's work is not lost to a short save.
bool store_engine(const std::string& path, const std::string& name, const DimensionSet& dims,
                  const EngineSheet& sheet) {
    HeldDataFile held;
    StoredRecords stored;
    std::string error;
    HoldResult hold =
        wait_for_lock([&] { return hold_data_file(path, false, held, error); },
                      [&] { std::fprintf(stderr, "note: %s; waiting for it\n", error.c_str()); });
    if (hold != HoldResult::HELD || !read_held_records(held, stored, error)) {
        std::fprintf(stderr, "valvegear: cannot store the engine: %s\n", error.c_str());
        return false;
    }
    if (!name_is_free(stored, name, path)) return false; // stored by another while we tuned
    HeldSections sections;
    if (!read_held_sections(path, sections, "the tuned engine is not stored")) return false;
    if (stored.tail_bytes > 0)
        std::fprintf(stderr,
                     "warning: %s: the %zu bytes after the last whole record are left out "
                     "of the new file\n",
                     path.c_str(), stored.tail_bytes);
    EngineRecord record{};
    std::memcpy(record.name, name.data(), name.size());
    record.dimensions = dims;
    stored.bytes.resize(stored.bytes.size() + ENGINE_RECORD_SIZE);
    encode_record(record, stored.record(stored.count() - 1));
    if (!replace_held_data_file(held, stored.bytes, error)) {
        std::fprintf(stderr, "valvegear: cannot store the engine: %s\n", error.c_str());
        return false;
    }
    // the tuned engine keeps what its sheet says beyond the dimensions, under its new name
    EngineSheet kept = sheet;
    kept.engine = record;
    put_sections(sections.all, kept);
    return write_held_sections(sections);
}

namespace {
// Refuses dimensions that no calculation can make sense of; prints the checks that fail.
bool dimensions_make_sense(const DimensionSet& dims, const char* whose) {
    std::vector<CheckFinding> findings;
    check_dimensions(dims, findings);
    if (!any_meaningless(findings)) return true;
    for (const CheckFinding& f : findings)
        std::fprintf(stderr, "valvegear: %s: %s\n", whose, check_text(f).c_str());
    return false;
}

// What a goal needs reached, for a message.
const char* needed_events(int goal) {
    const char* word = goal == GOAL_WORK ? nullptr : tune_goal_word(goal);
    return word ? word : "cut-off, release or compression";
}

// Names the settings that fail at the start; prints them and returns false if there are any.
bool start_is_feasible(const TuneProblem& problem, const std::vector<SweepRow>& rows) {
    std::string failing;
    int count = 0;
    for (const SweepRow& row : rows) {
        if (!std::isnan(tune_setting_difference(row, problem.goal, problem.engine.dimensions.stroke,
                                                &problem.cards)))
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
                 count, rows.size(), failing.c_str(), needed_events(problem.goal));
    return false;
}

// [SECTION] Limits and rounding

// A limit's number: finite, and not negative but for the leads; prints the error.
bool parse_limit(const char* option, const std::string& text, bool may_be_negative, double& value) {
    if (parse_decimal(text, value) && (may_be_negative || value >= 0)) return true;
    std::fprintf(stderr, "valvegear: %s needs a number%s, not '%s'\n", option,
                 may_be_negative ? "" : " of 0 or more", text.c_str());
    return false;
}

// Appends the limit an option gives, if it was given.
bool add_limit(const char* option, const std::string& text, TuneLimit kind,
               std::vector<TuneConstraint>& constraints) {
    if (text.empty()) return true;
    double limit = 0;
    if (!parse_limit(option, text, false, limit)) return false;
    if (kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF && !(limit < 100)) {
        std::fprintf(stderr, "valvegear: %s: a cut-off is less than 100 %% of stroke, not %s\n",
                     option, text.c_str());
        return false;
    }
    constraints.push_back({kind, limit});
    return true;
}

// --lead-band LO:HI: two limits, LO <= HI.
bool add_lead_band(const std::string& text, std::vector<TuneConstraint>& constraints) {
    if (text.empty()) return true;
    size_t colon = text.find(':');
    double low = 0, high = 0;
    if (colon == std::string::npos || !parse_decimal(text.substr(0, colon), low) ||
        !parse_decimal(text.substr(colon + 1), high) || !(low <= high)) {
        std::fprintf(stderr, "valvegear: --lead-band '%s' is not LO:HI with LO at most HI\n",
                     text.c_str());
        return false;
    }
    constraints.push_back({TuneLimit::MIN_LEAD, low});
    constraints.push_back({TuneLimit::MAX_LEAD, high});
    return true;
}

// The limits and the machining step the options give; prints the error.
bool parse_limits(const TuneOptions& o, TuneProblem& problem) {
    std::vector<TuneConstraint>& c = problem.constraints;
    return add_limit("--min-full-gear-cutoff", o.min_full_gear_cutoff_text,
                     TuneLimit::MIN_FULL_GEAR_CUT_OFF, c) &&
           add_limit("--max-link-swing", o.max_link_swing_text, TuneLimit::MAX_LINK_SWING, c) &&
           add_limit("--max-die-slip", o.max_die_slip_text, TuneLimit::MAX_DIE_SLIP, c) &&
           add_limit("--max-valve-travel", o.max_valve_travel_text, TuneLimit::MAX_VALVE_TRAVEL,
                     c) &&
           add_lead_band(o.lead_band_text, c) &&
           parse_limit("--round", o.round_text, false, problem.round_step);
}

// What a limit concerns and its unit, for a message.
void limit_words(TuneLimit kind, const char*& what, const char*& unit) {
    switch (kind) {
    case TuneLimit::MIN_FULL_GEAR_CUT_OFF:
        what = "full-gear cut-off", unit = " %";
        return;
    case TuneLimit::MAX_LINK_SWING:
        what = "link swing", unit = " deg";
        return;
    case TuneLimit::MAX_DIE_SLIP:
        what = "die slip", unit = "";
        return;
    case TuneLimit::MAX_VALVE_TRAVEL:
        what = "valve travel", unit = "";
        return;
    default:
        what = "lead", unit = "";
        return;
    }
}

// The limits the rows break, each as "figure, what was asked: how far off".
std::vector<std::string> broken_limits(const TuneProblem& problem,
                                       const std::vector<SweepRow>& settings) {
    std::vector<std::string> lines;
    for (const TuneConstraint& c : problem.constraints) {
        double figure = tune_limit_figure(c.kind, settings);
        double excess = tune_limit_excess(c, figure);
        if (excess <= 0) continue;
        const char *what, *unit;
        limit_words(c.kind, what, unit);
        bool at_least = c.kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF || c.kind == TuneLimit::MIN_LEAD;
        char text[200];
        if (std::isnan(excess))
            std::snprintf(text, sizeof text, "the %s cannot be told: some setting fails", what);
        else
            std::snprintf(text, sizeof text, "%s %.6g%s, %s %g%s asked: %.4g %s", what, figure,
                          unit, at_least ? "at least" : "at most", c.limit, unit, excess,
                          at_least ? "short" : "over");
        lines.push_back(text);
    }
    return lines;
}

// Warns of every limit whose rows break it; true when none does.
bool warn_broken_limits(const TuneProblem& problem, const std::vector<SweepRow>& settings,
                        const char* whose) {
    std::vector<std::string> lines = broken_limits(problem, settings);
    for (const std::string& line : lines)
        std::fprintf(stderr, "warning: %s breaks a limit: %s\n", whose, line.c_str());
    return lines.empty();
}

// The ideal cards the work goal weighs: the sheet's cylinder and steam, the typed figures
// over them; prints the error.
bool read_tune_cards(const TuneOptions& options, const EngineSheet& sheet, IdealCards& cards) {
    SteamOptions ideal = options.steam;
    ideal.wire_drawing = "none";
    IndicatorSetup setup;
    double rpm = 0;
    std::string units = sheet_figure_options(options.figures, sheet).units;
    if (!read_indicator_options(ideal, sheet, units, setup, rpm)) return false;
    cards = {setup.steam, setup.cylinder};
    return true;
}

// Refuses a machining step that would round a varied dimension out of its bounds; names it.
bool round_steps_fit(const TuneProblem& problem, const std::string& round_text) {
    for (const TuneVariable& v : problem.variables) {
        if (round_step_fits(v, problem.round_step)) continue;
        const DimensionRule& rule = DIMENSIONS[v.dimension];
        const double step = tune_round_step(v.dimension, problem.round_step);
        if (!std::isfinite(std::max(std::fabs(v.low), std::fabs(v.high)) / step)) {
            std::fprintf(stderr,
                         "valvegear: --round %s is too fine: the values of %s, %s to %s, are "
                         "more steps of it than a number can hold\n",
                         round_text.c_str(), rule.name, csv_number(v.low).c_str(),
                         csv_number(v.high).c_str());
            return false;
        }
        std::fprintf(stderr,
                     "valvegear: --round %s: no multiple of %s%s lies within the bounds of %s, "
                     "%s to %s, so rounding would move it out of them; round to a step within "
                     "their width of %.6g, or widen its --bounds\n",
                     round_text.c_str(), csv_number(step).c_str(),
                     rule.kind == DimensionKind::ANGLE ? " deg (the angles' step)" : "", rule.name,
                     csv_number(v.low).c_str(), csv_number(v.high).c_str(), v.high - v.low);
        return false;
    }
    return true;
}

// The full-gear cut-off is held at the range's first and last settings: neither may be mid
// gear, where no engine is in full gear.
bool full_gear_ends_fit(const TuneProblem& problem, const SweepRange& range,
                        const std::string& from_text) {
    bool limited = false;
    for (const TuneConstraint& c : problem.constraints)
        limited = limited || c.kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF;
    if (!limited || range.settings.empty()) return true;
    std::string end;
    if (range.settings.front() == 0)
        end = "--from " + from_text;
    else if (range.settings.back() == 0)
        end = "the last setting, 0 deg,";
    else
        return true;
    std::fprintf(stderr,
                 "valvegear: --min-full-gear-cutoff holds at the range's first and last "
                 "settings, but %s is mid gear, where no engine is in full gear; give --from "
                 "and --to as the full-gear angles\n",
                 end.c_str());
    return false;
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
    if (!parse_threads(options.threads_text, problem.threads)) return false;
    problem.comparison = tune_goal_comparison(options.goal);
    for (int k : indexes)
        problem.variables.push_back(default_tune_variable(problem.engine.dimensions, k));
    std::vector<int> bounded;
    for (const std::string& text : options.bounds)
        if (!apply_bounds(text, problem.variables, bounded)) return false;
    return true;
}
} // namespace

int run_tune_command(const TuneOptions& options) {
    SweepRange range;
    FigureUnits units;
    CheckLimits limits;
    if (!read_figure_options(options.figures, units, limits)) return 1;
    if (!parse_sweep_range(options.from_text, options.to_text, options.step_text, range)) return 1;
    int goal = parse_tune_goal(options.goal);
    if (goal == 0) {
        std::fprintf(stderr,
                     "valvegear: --goal must be cutoff, lead, release or all (or compression, "
                     "cutoff-at-angle or work), not '%s'\n",
                     options.goal.c_str());
        return 1;
    }
    int max_evaluations = 0;
    if (!parse_whole_number(options.max_evaluations_text, max_evaluations) || max_evaluations < 1 ||
        max_evaluations > TUNE_MAX_EVALUATIONS) {
        std::fprintf(stderr, "valvegear: --max-evaluations must be 1 to %d, not '%s'\n",
                     TUNE_MAX_EVALUATIONS, options.max_evaluations_text.c_str());
        return 1;
    }
    TuneProblem problem;
    if (!parse_limits(options, problem)) return 1;
    if (!full_gear_ends_fit(problem, range, options.from_text)) return 1;
    const bool store = options.store;
    if (store && !valid_store_name(options.store_name)) return 1;
    EngineSheet sheet;
    if (!load_engine(sheet, options.data_path, options.name)) return 1;
    read_figure_options(sheet_figure_options(options.figures, sheet), units, limits);
    const EngineRecord engine = sheet.engine;
    if (store && !store_name_is_free(options.data_path, options.store_name)) return 1;

    if (!plan_problem(options, engine, range.settings, goal, max_evaluations, problem)) return 1;
    problem.line = cylinder_line_of(sheet);
    if (!round_steps_fit(problem, options.round_text)) return 1;
    if (!read_gear_condition_options(options.condition, sheet, problem.line, problem.condition))
        return 1;
    // the valve stays where the fitter set it on the engine as it stands: the tune alters the
    // rods, as a fitter evens the leads
    if (problem.condition.valve)
        problem.condition.kept_valve_centre =
            set_valve_centre(engine, problem.line, *problem.condition.valve);
    if (goal == GOAL_WORK && !read_tune_cards(options, sheet, problem.cards)) return 1;
    if (!dimensions_make_sense(problem.engine.dimensions, "the engine as it stands")) return 1;
    std::vector<SweepRow> start_rows = calculate_sweep_rows(
        problem.engine, problem.line, problem.settings, {}, problem.threads, problem.condition);
    if (!start_is_feasible(problem, start_rows)) return 1;
    warn_broken_limits(problem, start_rows, "the engine as it stands");

    TuneResult result = tune_engine(problem, start_rows); // the start is not calculated again
    // an engine that breaks a limit is reported, never stored
    const bool tuned_kept = broken_limits(problem, result.tuned.settings).empty();
    const bool stored = store && tuned_kept;
    if (stored && !store_engine(options.data_path, options.store_name, result.dimensions, sheet))
        return 1;
    TuneReport report{options.goal, stored ? options.store_name : "", units};
    if (options.json)
        print_tune_json(problem, result, report);
    else
        print_tune_text(problem, result, report);
    std::fflush(stdout);
    // of the tuned engine at the range's angles: a comparison angle beyond them is never reached
    warn_setting_checks(result.tuned.settings, "settings");
    bool kept = warn_broken_limits(problem, result.tuned.settings, "the tuned engine");
    if (kept) kept = warn_broken_limits(problem, result.rounded.settings, "the engine rounded");
    if (store && !stored)
        std::fprintf(stderr, "warning: the tuned engine breaks a limit: it is not stored\n");
    return kept ? 0 : 3;
}
