// commands/tolerance_command.cpp: the Monte Carlo of making the gear, its options and reports.
// Needs run_tolerance of core/tolerance.cpp; shows a progress bar on a terminal.
#include "commands/tolerance_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "commands/command_support.h"
#include "commands/figure_output.h"
#include "commands/text_table.h"
#include "core/angles.h"
#include "core/parallel.h"
#include "records/sheet_file.h"

namespace {
// plan_tolerances gives this dimension a tolerance in degrees derived from the general one, and
// print_tolerances reports it apart from the lengths.
constexpr int BACKSET = dimension_of(&DimensionSet::link_backset_angle);
constexpr int ECCENTRIC_ROD_PIN = dimension_of(&DimensionSet::link_pivot_to_eccentric_rod);

// [SECTION] Options

// A tolerance: a finite number, not negative; prints the error naming the option.
bool parse_tolerance(const char* option, const std::string& text, double& value) {
    // The comparison also turns away a NaN. A tolerance of 0 is accepted and means that the
    // dimension is made exactly.
    if (parse_decimal(text, value) && value >= 0) return true;
    std::fprintf(stderr, "valvegear: %s needs a tolerance of 0 or more, not '%s'\n", option,
                 text.c_str());
    return false;
}

// One --per-dimension NAME=TOL; seen holds the dimensions given so far.
bool apply_per_dimension(const std::string& text, double tolerances[DIMENSION_COUNT],
                         std::vector<int>& seen) {
    // The first equals sign splits the entry, so a second one stays in the value and is left to
    // parse_tolerance to judge.
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        std::fprintf(stderr, "valvegear: --per-dimension '%s' is not NAME=TOL\n", text.c_str());
        return false;
    }
    std::string name = text.substr(0, equals);
    int k = dimension_index(name.c_str());
    if (k < 0) {
        std::fprintf(stderr, "valvegear: --per-dimension: '%s' is not a dimension\n", name.c_str());
        return false;
    }
    // Switches keep the 0 that plan_tolerances gave them. One varied within a tolerance would be
    // neither 1 nor -1.
    if (dimension_is_switch(k)) {
        std::fprintf(stderr, "valvegear: --per-dimension: %s is a switch (1 or -1), made exactly\n",
                     name.c_str());
        return false;
    }
    // A repeated name is an error, so the order of the options can never decide which tolerance
    // counts.
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
        std::fprintf(stderr, "valvegear: --per-dimension names %s twice\n", name.c_str());
        return false;
    }
    seen.push_back(k);
    // Overwrites the default already in the array. For link_backset_angle the number is taken as
    // degrees as typed: the conversion from a misplaced hole applies only to the general
    // tolerance.
    return parse_tolerance("--per-dimension", text.substr(equals + 1), tolerances[k]);
}

// Both bounds are allowed: with 1 to 100000, the text 100000 passes and 100001 is refused. The
// caller must stop on false, since value may already hold the refused number.
bool parse_count(const char* option, const std::string& text, int low, int high, int& value) {
    if (parse_whole_number(text, value) && value >= low && value <= high) return true;
    std::fprintf(stderr, "valvegear: %s must be %d to %d, not '%s'\n", option, low, high,
                 text.c_str());
    return false;
}

// --seed: a whole number from 0 to 2^64 - 1.
bool parse_seed(const std::string& text, uint64_t& seed) {
    // from_chars reads straight into the 64-bit seed, so large seeds keep every digit. For an
    // unsigned type it takes no sign, and it skips no leading blanks.
    const char* end = text.c_str() + text.size();
    auto result = std::from_chars(text.c_str(), end, seed);
    // The end pointer catches trailing text: "12x" parses as 12 but stops at the x. A number above
    // the maximum sets result.ec and is refused instead of wrapping round.
    if (!text.empty() && result.ec == std::errc() && result.ptr == end) return true;
    std::fprintf(stderr, "valvegear: --seed must be a whole number from 0 to %llu, not '%s'\n",
                 static_cast<unsigned long long>(UINT64_MAX), text.c_str());
    return false;
}

// The words must match exactly, in lower case; distribution is left as it was on failure.
bool parse_distribution(const std::string& text, ToleranceDistribution& distribution) {
    if (text == "uniform" || text == "normal") {
        distribution =
            text == "uniform" ? ToleranceDistribution::UNIFORM : ToleranceDistribution::NORMAL;
        return true;
    }
    std::fprintf(stderr, "valvegear: --distribution must be uniform or normal, not '%s'\n",
                 text.c_str());
    return false;
}

// Reads every option into the problem but the engine; prints the error.
bool parse_options(const ToleranceOptions& options, ToleranceProblem& p, double& tolerance) {
    // The checks stop at the first bad option, so the user sees one message at a time. None of
    // them needs the engine, so they can run before its file is opened.
    if (!parse_angle("--angle", options.angle_text, p.angle_deg)) return false;
    if (!parse_tolerance("--tolerance", options.tolerance_text, tolerance)) return false;
    if (!parse_count("--samples", options.samples_text, 1, TOLERANCE_MAX_SAMPLES, p.samples))
        return false;
    if (!parse_seed(options.seed_text, p.seed)) return false;
    if (!parse_distribution(options.distribution, p.distribution)) return false;
    // Set before --threads is looked at: an empty option text keeps this default, and a given one
    // replaces it.
    p.threads = available_cores();
    return options.threads_text.empty() ||
           parse_count("--threads", options.threads_text, 1, TOLERANCE_MAX_THREADS, p.threads);
}

// [SECTION] Progress

// A bar on standard error, drawn once the run has taken PROGRESS_AFTER_SECONDS, on a terminal.
struct ProgressBar {
    // Timing starts when the bar is constructed, so construct it just before the run or the delay
    // will include other work.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Standard error is tested, not standard output: the bar still shows when the report is sent
    // to a file, and no carriage returns reach a redirected error log.
    bool terminal = isatty(STDERR_FILENO) != 0;
    // Once set, later calls skip the delay test, and clear_progress knows that there is a line to
    // erase.
    bool shown = false;
    // Has no default and is a divisor in show_progress, so it must be set above 0 before the first
    // call; --samples has a minimum of 1.
    int total;
};

void show_progress(ProgressBar& bar, int done) {
    using seconds = std::chrono::duration<double>;
    if (!bar.terminal) return;
    if (!bar.shown &&
        seconds(std::chrono::steady_clock::now() - bar.start).count() < PROGRESS_AFTER_SECONDS)
        return;
    constexpr int WIDTH = 40;
    // done must lie between 0 and total, or one of the two string lengths below would turn
    // negative and convert to a huge size. With 2500 of 10000 gears done, 2500 * 40 / 10000 gives
    // 10 hashes and 30 dots.
    int filled = static_cast<int>(static_cast<long long>(done) * WIDTH / bar.total);
    // The carriage return redraws the same line. The fixed bar and the padded percentage keep its
    // length constant, so nothing of the previous drawing is left behind. The division rounds
    // down: 100 % appears only when every gear is done.
    std::fprintf(stderr, "\rtolerance: [%s%s] %3d %% of %d gears",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(WIDTH - filled), '.').c_str(),
                 static_cast<int>(static_cast<long long>(done) * 100 / bar.total), bar.total);
    bar.shown = true;
}

void clear_progress(const ProgressBar& bar) {
    // Overwrites the line with 80 blanks and returns to its start. The longest bar, with a
    // six-digit total, takes 75 columns; a longer text in show_progress would need more blanks
    // here.
    if (bar.shown) std::fprintf(stderr, "\r%*s\r", 80, "");
}

// [SECTION] Text report

constexpr int LABEL_WIDTH = 18;
// Shared by the headings in print_text and the cells in print_spread_row, which keeps them
// aligned.
constexpr int COLUMN_WIDTH = 11;

// Completes the sentence "each dimension ..." in print_text; the JSON report writes the option's
// own word instead.
const char* distribution_text(ToleranceDistribution d) {
    return d == ToleranceDistribution::UNIFORM ? "uniform within its tolerance"
                                               : "normal, its tolerance three standard deviations";
}

// The dimensions of a figure by their share, largest first, each explaining more than least.
constexpr double SHOWN_SHARE = 0.005; // the text leaves out what would read "0 %"
// With least at 0.005, shares of 0.2, 0.5 and 0.004 give the second dimension, then the first. A
// NaN share fails the comparison and so never reaches the sort, whose ordering it would break.
std::vector<int> contributors(const FigureSpread& spread, double least) {
    std::vector<int> order;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (spread.share[k] > least) order.push_back(k);
    // Stable, so that equal shares keep the order of the dimension table and the same result
    // prints the same way.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return spread.share[a] > spread.share[b]; });
    return order;
}

void print_tolerances(const ToleranceProblem& p, double tolerance) {
    std::printf("  Tolerances: +-%g on every length, +-%.6g deg on link_backset_angle\n", tolerance,
                p.tolerance[BACKSET]);
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        // Exact equality works here because plan_tolerances copies the general tolerance
        // unchanged. A --per-dimension value equal to it is not listed, as the first line already
        // covers it.
        bool length_default = k != BACKSET && p.tolerance[k] == tolerance;
        if (dimension_is_switch(k) || length_default || k == BACKSET) continue;
        std::printf("    %s +-%g\n", DIMENSIONS[k].name, p.tolerance[k]);
    }
}

void print_spread_row(const char* label, const FigureSpread& s, int decimals) {
    // Four blanks and the padded label fill LABEL_WIDTH, as the two blanks and wider label of the
    // heading row do.
    std::printf("    %-*s", LABEL_WIDTH - 4, label);
    // This order must match the headings in print_text.
    for (double v :
         {s.nominal, s.mean, s.standard_deviation, s.percentile_5, s.percentile_95, s.worst})
        std::printf("%s", table_cell(v, COLUMN_WIDTH, decimals).c_str());
    std::printf("\n");
}

void print_contributions(const ToleranceResult& r) {
    std::printf("\n  Dimensions that contribute most (the part of the figure's variance each "
                "explains alone)\n");
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        std::string line;
        int shown = 0;
        for (int k : contributors(r.figures[f], SHOWN_SHARE)) {
            // Three names pass and the fourth ends the loop. The contributors come largest first,
            // so those cut off are the smaller ones.
            if (shown++ == TOLERANCE_SHOWN_CONTRIBUTORS) break;
            char part[80];
            // A name too long for the buffer is cut short, not written past its end. A share of
            // 0.423 reads "42 %".
            std::snprintf(part, sizeof part, "%s%s %.0f %%", line.empty() ? "" : ", ",
                          DIMENSIONS[k].name, 100 * r.figures[f].share[k]);
            line += part;
        }
        std::printf("    %-5s %-*s %s\n", f < END_FIGURE_COUNT ? "head" : "crank", 12,
                    END_FIGURE_NAMES[f % END_FIGURE_COUNT], line.empty() ? "none" : line.c_str());
    }
}

void print_text(const char* engine, const ToleranceProblem& p, double tolerance,
                const ToleranceResult& r, const FigureUnits& units) {
    std::printf("  ENGINE: %s\n", printable_name(engine).c_str());
    print_gear_condition_lines(p.condition);
    std::printf("  Lifting arm at %g deg relative to mid gear; %d gears made (seed %llu), each "
                "dimension %s\n",
                p.angle_deg, p.samples, static_cast<unsigned long long>(p.seed),
                distribution_text(p.distribution));
    print_tolerances(p, tolerance);
    if (any_clearance(p.condition.pins))
        std::printf("  Pins worn to a radial clearance of %s, each borne fully against its bore "
                    "in a direction of its own at random\n",
                    pin_clearances_text(p.condition.pins).c_str());
    if (r.failed > 0)
        std::printf("  %d of the %d gears could not be placed at some crank position (or their "
                    "figures mean nothing) and are left out\n",
                    r.failed, p.samples);
    std::printf("  Events in %% of stroke, lead and maximum opening in %s; worst: the gear "
                "farthest from the drawing\n\n",
                units.long_name.c_str());
    std::printf("  %-*s", LABEL_WIDTH - 2, "figure");
    for (const char* column : {"as drawn", "mean", "std dev", "5th %", "95th %", "worst"})
        std::printf("%*s", COLUMN_WIDTH, column);
    std::printf("\n");
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f) {
        // The figures lie in one array, the head end's first and then the crank end's, so a
        // multiple of END_FIGURE_COUNT starts a new end.
        if (f % END_FIGURE_COUNT == 0) std::printf("  %s\n", f == 0 ? "head end" : "crank end");
        print_spread_row(END_FIGURE_NAMES[f % END_FIGURE_COUNT], r.figures[f],
                         followed_figure_in_percent(f) ? 4 : 5);
    }
    print_contributions(r);
    if (any_clearance(p.condition.pins))
        std::printf("    the pins' take-up is not split among the joints here: the wear command "
                    "ranks them\n");
}

// [SECTION] JSON report

nlohmann::ordered_json spread_json(const FigureSpread& s) {
    nlohmann::ordered_json out;
    out["as_drawn"] = json_number(s.nominal);
    out["mean"] = json_number(s.mean);
    out["standard_deviation"] = json_number(s.standard_deviation);
    out["standard_error"] = json_number(s.standard_error);
    out["percentile_5"] = json_number(s.percentile_5);
    out["percentile_95"] = json_number(s.percentile_95);
    out["worst"] = json_number(s.worst);
    out["found_in"] = s.count;
    // Created before the loop so that a figure with no contributor gives an empty array instead of
    // lacking the key.
    out["contributions"] = nlohmann::ordered_json::array();
    // A floor of 0 lists every dimension with a share above zero, where the text report stops at
    // the largest few.
    for (int k : contributors(s, 0))
        out["contributions"].push_back({{"name", DIMENSIONS[k].name}, {"share", s.share[k]}});
    return out;
}

void print_json(const char* engine, const ToleranceProblem& p, const ToleranceResult& r,
                const FigureUnits& units) {
    nlohmann::ordered_json out;
    out["engine"] = engine;
    put_gear_condition_json(out, p.condition);
    out["units"] = units.short_name;
    out["lifting_arm_angle_deg"] = p.angle_deg;
    out["samples"] = p.samples;
    out["seed"] = p.seed;
    out["distribution"] = p.distribution == ToleranceDistribution::UNIFORM ? "uniform" : "normal";
    out["tolerances"] = nlohmann::ordered_json::object();
    // These are the tolerances in force, with each --per-dimension value applied and
    // link_backset_angle in degrees.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!dimension_is_switch(k)) out["tolerances"][DIMENSIONS[k].name] = p.tolerance[k];
    // The key is absent, not empty, when no pin has a clearance.
    if (any_clearance(p.condition.pins)) {
        nlohmann::ordered_json pins;
        for (int k = 0; k < PIN_JOINT_COUNT; ++k)
            pins[PIN_JOINTS[k].name] = p.condition.pins.radial[k];
        out["pin_clearances"] = pins;
    }
    out["failed"] = r.failed;
    for (int end = 0; end < 2; ++end) {
        nlohmann::ordered_json figures;
        for (int k = 0; k < END_FIGURE_COUNT; ++k)
            figures[END_FIGURE_KEYS[k]] = spread_json(r.figures[end * END_FIGURE_COUNT + k]);
        out[end == 0 ? "head_end" : "crank_end"] = figures;
    }
    // A stored engine name may hold bytes that are not valid UTF-8. The replace handler
    // substitutes them, where the default would throw and lose the report.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
} // namespace

bool plan_tolerances(const DimensionSet& d, double tolerance,
                     const std::vector<std::string>& per_dimension,
                     double tolerances[DIMENSION_COUNT]) {
    // The order of the steps matters: the general tolerance goes to all but the switches, the
    // backset then gets its own, and the user's entries come last so that they win. On false the
    // array is only partly updated.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        tolerances[k] = dimension_is_switch(k) ? 0 : tolerance;
    // the backset is made by drilling the eccentric-rod pin hole: a hole misplaced by the
    // tolerance across the link turns it by tolerance / radius radians
    double radius = std::fabs(d.link_pivot_to_eccentric_rod);
    // A tolerance of 0.002 at a radius of 5 turns the link 0.0004 radians, about 0.023 degrees. A
    // radius of 0 has no such angle, so the backset is then made exactly and the division is
    // avoided.
    tolerances[BACKSET] = radius > 0 ? degrees_by_pi(tolerance / radius) : 0;
    std::vector<int> seen;
    for (const std::string& text : per_dimension)
        if (!apply_per_dimension(text, tolerances, seen)) return false;
    return true;
}

int run_tolerance_command(const ToleranceOptions& options) {
    FigureUnits units;
    CheckLimits limits;
    // This first reading refuses a bad option before the engine's file is opened; the second,
    // after loading, takes the sheet into account.
    if (!read_figure_options(options.figures, units, limits)) return 1;
    ToleranceProblem p{};
    double tolerance = 0;
    if (!parse_options(options, p, tolerance)) return 1;
    EngineSheet sheet;
    if (!load_engine(sheet, options.data_path, options.name)) return 1;
    read_figure_options(sheet_figure_options(options.figures, sheet), units, limits);
    const EngineRecord engine = sheet.engine;
    p.dimensions = engine.dimensions;
    // The cylinder line must be set before the gear condition is read, because that reading uses
    // it.
    p.line = cylinder_line_of(sheet);
    if (!read_gear_condition_options(options.condition, sheet, p.line, p.condition)) return 1;
    if (!read_pin_clearance_options(options.pins, sheet, p.condition.pins)) return 1;
    // Needs the loaded dimensions for the backset's radius, so a faulty --per-dimension is
    // reported only after the engine has been found.
    if (!plan_tolerances(engine.dimensions, tolerance, options.per_dimension, p.tolerance))
        return 1;

    ProgressBar bar;
    bar.total = p.samples;
    // The callback holds a reference to bar, which must stay alive for the whole run.
    ToleranceResult r = run_tolerance(p, [&bar](int done) { show_progress(bar, done); });
    // Erased before any report is printed, or on a terminal the report would start on the bar's
    // line.
    clear_progress(bar);
    if (options.json)
        print_json(engine.name, p, r, units);
    else
        print_text(engine.name, p, tolerance, r, units);
    // Pushes the report out before the warnings below, so that they follow it when both streams go
    // to the same place.
    std::fflush(stdout);
    // Tested first, so a drawing that fails gives this one warning and not also the count of
    // failed gears. The report has been printed by now in either case, and status 3 marks it as
    // incomplete.
    if (gear_not_made(r.nominal)) {
        std::fprintf(stderr,
                     "warning: the gear as drawn cannot be placed at some crank "
                     "positions at %g deg, or a check makes its figures meaningless; calc at "
                     "this angle says which\n",
                     p.angle_deg);
        return 3;
    }
    if (r.failed > 0) {
        std::fprintf(stderr,
                     "warning: %d of the %d gears made could not be placed at some crank "
                     "position, or a check makes their figures meaningless; they are left out "
                     "of the figures\n",
                     r.failed, p.samples);
        return 3;
    }
    return 0;
}
