// commands/tune_report.cpp: the tune's report, as text a person reads in ten seconds, or JSON.
// Needs the text-table helper and the JSON figures of command_support.cpp.
#include "commands/tune_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/text_table.h"

namespace {
// Header and body share this width: engine_title spans six of these columns and row_cells fills
// six, so a change here moves both together, while a seventh figure would need engine_title
// changed as well.
constexpr int COLUMN_WIDTH = 10;
// Counts the indent: the heading of print_limits is indented by 2 and padded to this less 2, the
// rows by 4 and padded to this less 4, so both end at column 34.
constexpr int LIMIT_LABEL_WIDTH = 34;
constexpr int LIMIT_WIDTH = 14;

// GOAL_ALL and GOAL_WORK are compared whole and get wording of their own; other goals take the
// word tune_goal_word has for them. A null word becomes "?", since the result is printed with %s.
const char* goal_text(int goal) {
    if (goal == GOAL_ALL) return "cut-off, lead, release and compression";
    if (goal == GOAL_WORK) return "indicated work on the ideal cards";
    const char* word = tune_goal_word(goal);
    return word ? word : "?";
}

const char* comparison_text(TuneComparison c) {
    return c == TuneComparison::AT_CUT_OFF ? "the ends compared at equal mean cut-off"
                                           : "the ends compared at each lifting-arm angle";
}

// Decimals of a limit's figures: cut-off to a thousandth of a percent, angles to a hundredth
// of a degree, lengths to a ten-thousandth.
int limit_decimals(TuneLimit kind) {
    if (kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF) return 3;
    return kind == TuneLimit::MAX_LINK_SWING ? 2 : 4;
}

// Decimals that show a rounded value on its step: 3 for 0.001, 2 for 0.01.
int step_decimals(double step) {
    // Multiplies by ten until the step is whole: 0.001 becomes 0.01, 0.1, then 1, giving 3; 0.25
    // becomes 2.5, then 25, giving 2. The relative tolerance absorbs the rounding error of the
    // repeated products. The cap of 9 ends the loop for a step such as 1/3, which never becomes
    // whole, and a step of 0 gives 0 decimals.
    int decimals = 0;
    while (decimals < 9 && std::fabs(step - std::round(step)) > 1e-9 * std::fabs(step)) {
        step *= 10;
        ++decimals;
    }
    return decimals;
}

// Brings the squared objective back to the scale of the differences, so an objective of 0.04 shows
// as 0.2000 in the goal row. The JSON objectives do not pass through here.
double rms(double objective) {
    return std::sqrt(objective);
}

// The largest absolute difference of one kind over the rows (NaN when a row has none).
double largest(const std::vector<SweepRow>& rows, int kind) {
    // The sign, which tells the ends apart, is dropped: differences of -0.8 and 0.5 give 0.8. With
    // no rows the result is 0.
    double most = 0;
    for (const SweepRow& row : rows) {
        double d = std::fabs(tune_end_difference(row, kind));
        if (!(d <= most)) most = d; // NOTE: a not-a-number difference spreads
    }
    return most;
}

// The largest absolute imbalance of the ideal cards' work over the rows, percent.
double largest_work_imbalance(const std::vector<SweepRow>& rows, const IdealCards& cards) {
    double most = 0;
    for (const SweepRow& row : rows) {
        double d = std::fabs(tune_work_imbalance(row, cards));
        if (!(d <= most)) most = d; // NOTE: a not-a-number imbalance spreads
    }
    return most;
}

// Whether a comparison angle lies beyond the range of the settings, where the lifting arm
// does not go.
bool beyond_range(const TuneProblem& problem, double angle) {
    // The ends themselves count as inside, and no order of the settings is assumed, hence the
    // search for both extremes. The settings must not be empty, or the iterators dereferenced here
    // point at nothing.
    const std::vector<double>& a = problem.settings;
    return angle < *std::min_element(a.begin(), a.end()) ||
           angle > *std::max_element(a.begin(), a.end());
}

// [SECTION] Text

std::string cell(double value, int decimals) {
    return table_cell(value, COLUMN_WIDTH, decimals);
}

// A title centred in dashes over the six columns of one engine.
std::string engine_title(const std::string& title) {
    return group_title(title, 6 * COLUMN_WIDTH, 2);
}

// Head and crank cut-off, lead and release of one row, in six columns.
std::string row_cells(const SweepRow& row) {
    // The order must match the column names in print_rows, which are written separately. Release
    // is read from the exhaust events, and the events are percentages with two decimals while the
    // leads are lengths with four.
    return cell(row.events[HEAD_CUT_OFF], 2) + cell(row.events[CRANK_CUT_OFF], 2) +
           cell(row.summary.lead_head_end, 4) + cell(row.summary.lead_crank_end, 4) +
           cell(row.events[HEAD_EXHAUST], 2) + cell(row.events[CRANK_EXHAUST], 2);
}

void print_changes(const TuneProblem& problem, const TuneResult& result) {
    // A step of 0 means no rounding, which drops both the third figure of each line and the words
    // about it in the heading. The two tests on this flag must agree, or the heading would
    // describe a column that is not there.
    const bool rounded = problem.round_step > 0;
    if (rounded)
        std::printf(
            "  Dimensions varied (old -> new -> rounded to %g, angles to %g deg; within the "
            "bounds):\n",
            problem.round_step, TUNE_ANGLE_ROUND);
    else
        std::printf("  Dimensions varied (old -> new, within the bounds):\n");
    for (const TuneVariable& v : problem.variables) {
        std::printf("    %-28s %12.6f -> %12.6f", DIMENSIONS[v.dimension].name, v.start,
                    dimension(result.dimensions, v.dimension));
        if (rounded) {
            // The step is asked for each dimension, as angles are rounded to another step than
            // lengths, and the decimals follow from it: a step of 0.001 prints three, so the
            // rounded figure appears exactly as it would be set out.
            std::printf(" -> %10.*f",
                        step_decimals(tune_round_step(v.dimension, problem.round_step)),
                        dimension(result.rounded_dimensions, v.dimension));
        }
        std::printf("   [%g, %g]\n", v.low, v.high);
    }
    if (result.rounded_to_keep_limits)
        std::printf(
            "  The nearest steps break a limit: rounded to the neighbouring steps that keep "
            "them all\n");
    // The hints look at the dimensions the search ended on, not the rounded ones, so rounding a
    // value away from its bound does not silence its hint.
    for (const std::string& line : tune_bound_lines(problem, result))
        std::printf("  %s\n", line.c_str());
}

// The two engines side by side, one row per setting; with a last column of after's angles
// (marked * beyond the range) when given.
void print_rows(const std::vector<SweepRow>& before, const std::vector<SweepRow>& after,
                const TuneProblem* angles_of) {
    // The blank cell stands over the angle column, so that each title sits above its own six
    // figures.
    std::printf("%*s%s%s\n", COLUMN_WIDTH, "", engine_title("before").c_str(),
                engine_title("after").c_str());
    std::printf("%*s", COLUMN_WIDTH, "angle");
    // One pass for each engine, as the same six names head both halves of the table.
    for (int pass = 0; pass < 2; ++pass)
        for (const char* column :
             {"cut-off H", "cut-off C", "lead H", "lead C", "release H", "release C"})
            std::printf("%*s", COLUMN_WIDTH, column);
    // Without the extra column the format is a bare newline, and the arguments left over are
    // evaluated and ignored, which printf allows.
    std::printf(angles_of ? "%*s\n" : "\n", COLUMN_WIDTH, "angle");
    // Rows are paired by index, so after must have at least as many rows as before and list the
    // settings in the same order. The first column is the angle of before; that of after may
    // differ and appears only in the last column.
    for (size_t i = 0; i < before.size(); ++i) {
        std::printf("%*g%s%s", COLUMN_WIDTH, before[i].angle_deg, row_cells(before[i]).c_str(),
                    row_cells(after[i]).c_str());
        if (angles_of)
            std::printf("%s%s", cell(after[i].angle_deg, 3).c_str(),
                        beyond_range(*angles_of, after[i].angle_deg) ? "*" : "");
        std::printf("\n");
    }
}

void print_table(const TuneProblem& problem, const TuneResult& result, const FigureUnits& units) {
    const bool by_cut_off = problem.comparison == TuneComparison::AT_CUT_OFF;
    // Worked out ahead of the rows because the heading above them has to explain the asterisk, and
    // it does so only when some row will carry one. At equal angles it stays false.
    bool beyond = false;
    for (const SweepRow& row : result.after)
        beyond = beyond || (by_cut_off && beyond_range(problem, row.angle_deg));
    std::printf(
        "\n  Cut-off and release in %% of stroke, lead in %s; H head end, C crank end%s%s\n",
        units.long_name.c_str(),
        by_cut_off ? "; after: at the angle that gives the mean cut-off of before" : "",
        beyond ? " (* beyond the range, where the lifting arm does not go)" : "");
    // Passing the problem is what switches on the last column and its asterisks, so it is given
    // only when the rows of after may lie at other angles than those of before.
    print_rows(result.before, result.after, by_cut_off ? &problem : nullptr);
    if (!by_cut_off) return;
    std::printf("\n  The same at the lifting-arm angles of the range\n");
    // These are the rows of the two engines at the settings themselves, where the table above
    // moved the tuned engine to the angle of matching mean cut-off. Reading both shows how far the
    // gear itself has changed at a given angle.
    print_rows(result.start.settings, result.tuned.settings, nullptr);
}

void print_largest(const TuneProblem& problem, const TuneResult& result, const FigureUnits& units) {
    // Cut-off, lead and release are shown whatever the goal was, so a gain in one that was paid
    // for by another stays visible. The work line is added only when the goal includes work.
    std::printf("\n  Largest difference between the ends      before      after\n");
    std::printf("    cut-off (%% of stroke)           %12.4f %10.4f\n",
                largest(result.before, GOAL_CUT_OFF), largest(result.after, GOAL_CUT_OFF));
    std::string lead = "lead (" + units.short_name + ")";
    std::printf("    %-31s%14.6f %10.6f\n", lead.c_str(), largest(result.before, GOAL_LEAD),
                largest(result.after, GOAL_LEAD));
    std::printf("    release (%% of stroke)           %12.4f %10.4f\n",
                largest(result.before, GOAL_RELEASE), largest(result.after, GOAL_RELEASE));
    if (problem.goal & GOAL_WORK)
        std::printf("    work, ideal cards (%% of mean)   %12.4f %10.4f\n",
                    largest_work_imbalance(result.before, problem.cards),
                    largest_work_imbalance(result.after, problem.cards));
}

// How a limit fares after the search and after rounding, in words; empty when it holds.
std::string limit_verdict(const TuneConstraint& c, double after, double rounded) {
    // An excess of 0 or less means the limit holds; a positive one is the amount it is broken by,
    // so 0.5 on the cut-off limit reads "broken by 0.500".
    double broken_after = tune_limit_excess(c, after);
    double broken_rounded = tune_limit_excess(c, rounded);
    char text[96];
    // The negated test also catches a not-a-number excess, which would otherwise pass as a limit
    // that holds. A breach after the search is reported ahead of one after rounding, so "after
    // rounding" appears only where rounding alone broke the limit.
    if (!(broken_after <= 0))
        std::snprintf(text, sizeof text, "  broken by %.*f", limit_decimals(c.kind), broken_after);
    else if (!(broken_rounded <= 0))
        std::snprintf(text, sizeof text, "  broken by %.*f after rounding", limit_decimals(c.kind),
                      broken_rounded);
    else
        return "";
    // Overrides whatever was written above when either excess is not a number, so that "broken by
    // nan" is never shown.
    return std::isnan(broken_after) || std::isnan(broken_rounded) ? "  cannot be told" : text;
}

// The label of a limit's row, a length's with its unit: "die slip, largest (in)".
std::string limit_label(TuneLimit kind, const FigureUnits& units) {
    // Cut-off and link swing already name their percent or degrees in the text. The other kinds
    // are lengths, and gain a unit only when its short name differs from that of a default
    // FigureUnits.
    std::string label = tune_limit_text(kind);
    if (kind != TuneLimit::MIN_FULL_GEAR_CUT_OFF && kind != TuneLimit::MAX_LINK_SWING &&
        units.short_name != FigureUnits{}.short_name)
        label += " (" + units.short_name + ")";
    return label;
}

void print_limits(const TuneProblem& problem, const TuneResult& result, const FigureUnits& units) {
    std::printf("\n  %-*s%*s%*s%*s%*s\n", LIMIT_LABEL_WIDTH - 2, "Goal and limits", LIMIT_WIDTH,
                "limit", COLUMN_WIDTH, "before", COLUMN_WIDTH, "after", COLUMN_WIDTH, "rounded");
    // Only a goal of work alone is called an imbalance; every other goal is labelled a difference.
    const char* goal =
        problem.goal == GOAL_WORK ? "goal: rms work imbalance (%)" : "goal: rms difference (%)";
    std::printf("    %-*s%*s%s%s%s\n", LIMIT_LABEL_WIDTH - 4, goal, LIMIT_WIDTH, "",
                cell(rms(result.start.objective), 4).c_str(),
                cell(rms(result.tuned.objective), 4).c_str(),
                cell(rms(result.rounded.objective), 4).c_str());
    for (const TuneConstraint& c : problem.constraints) {
        // In the order of the columns: before, after, rounded. They are taken from the rows at the
        // settings, not from those matched by cut-off, so a limit is judged over the angles of the
        // range. The verdict looks at the last two only; the engine as it was is shown but not
        // judged.
        double figures[3] = {tune_limit_figure(c.kind, result.start.settings),
                             tune_limit_figure(c.kind, result.tuned.settings),
                             tune_limit_figure(c.kind, result.rounded.settings)};
        std::printf("    %-*s%*s", LIMIT_LABEL_WIDTH - 4, limit_label(c.kind, units).c_str(),
                    LIMIT_WIDTH, tune_limit_bound_text(c).c_str());
        for (double f : figures)
            std::printf("%s", cell(f, limit_decimals(c.kind)).c_str());
        std::printf("%s\n", limit_verdict(c, figures[1], figures[2]).c_str());
    }
}

// [SECTION] JSON

nlohmann::ordered_json end_json(const SweepRow& row, bool head) {
    // A braced list of pairs that each begin with a string becomes a JSON object. Compression is
    // given here although the text tables have no column for it.
    return {{"cut_off", json_number(row.events[head ? HEAD_CUT_OFF : CRANK_CUT_OFF])},
            {"lead", json_number(head ? row.summary.lead_head_end : row.summary.lead_crank_end)},
            {"release", json_number(row.events[head ? HEAD_EXHAUST : CRANK_EXHAUST])},
            {"compression", json_number(row.events[head ? HEAD_COMPRESSION : CRANK_COMPRESSION])}};
}

nlohmann::ordered_json events_json(const SweepRow& row) {
    return {{"head_end", end_json(row, true)}, {"crank_end", end_json(row, false)}};
}

nlohmann::ordered_json largest_json(const std::vector<SweepRow>& rows) {
    // The work imbalance is left out, as it needs the ideal cards; print_tune_json adds it under a
    // key of its own.
    return {{"cut_off", json_number(largest(rows, GOAL_CUT_OFF))},
            {"lead", json_number(largest(rows, GOAL_LEAD))},
            {"release", json_number(largest(rows, GOAL_RELEASE))}};
}

const char* limit_key(TuneLimit kind) {
    // These keys are what a program reading the JSON looks up, so rewording the text labels must
    // not touch them. The default serves the largest lead, and would also take a newly added kind,
    // which therefore needs its own case here and in tune_limit_text.
    switch (kind) {
    case TuneLimit::MIN_FULL_GEAR_CUT_OFF:
        return "min_full_gear_cutoff";
    case TuneLimit::MAX_LINK_SWING:
        return "max_link_swing_deg";
    case TuneLimit::MAX_DIE_SLIP:
        return "max_die_slip";
    case TuneLimit::MAX_VALVE_TRAVEL:
        return "max_valve_travel";
    case TuneLimit::MIN_LEAD:
        return "min_lead";
    default:
        return "max_lead";
    }
}

nlohmann::ordered_json limits_json(const TuneProblem& problem, const TuneResult& result) {
    // Made an array at once, so a run without limits prints [] and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TuneConstraint& c : problem.constraints) {
        double after = tune_limit_figure(c.kind, result.tuned.settings);
        double rounded = tune_limit_figure(c.kind, result.rounded.settings);
        // An excess that is not a number compares false with 0, so kept_after and kept_rounded
        // then say false: a limit that cannot be told is not reported as kept.
        out.push_back({{"name", limit_key(c.kind)},
                       {"limit", c.limit},
                       {"before", json_number(tune_limit_figure(c.kind, result.start.settings))},
                       {"after", json_number(after)},
                       {"rounded", json_number(rounded)},
                       {"kept_after", tune_limit_excess(c, after) <= 0},
                       {"kept_rounded", tune_limit_excess(c, rounded) <= 0}});
    }
    return out;
}

// "low", "high" or null: the bound a variable ends on.
nlohmann::ordered_json bound_json(const TuneVariable& v, double value) {
    // Negative for the low bound, positive for the high one, 0 for neither. The text hints of
    // tune_bound_lines are decided by this same function, so both reports name the same variables.
    const int bound = tune_bound_reached(v, value);
    if (bound < 0) return "low";
    if (bound > 0) return "high";
    return nullptr;
}

nlohmann::ordered_json dimensions_json(const TuneProblem& problem, const TuneResult& result) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const TuneVariable& v : problem.variables) {
        // on_bound is judged on this value, before rounding, as the text hints are.
        double after = dimension(result.dimensions, v.dimension);
        out.push_back({{"name", DIMENSIONS[v.dimension].name},
                       {"before", v.start},
                       {"after", after},
                       {"rounded", dimension(result.rounded_dimensions, v.dimension)},
                       {"low", v.low},
                       {"high", v.high},
                       {"on_bound", bound_json(v, after)}});
    }
    return out;
}

nlohmann::ordered_json settings_json(const TuneProblem& problem, const TuneResult& result) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    // One index runs through before, after and the rounded rows, and through the rows at the
    // settings as well when comparing by cut-off. All of these lists must hold the settings in the
    // same order and be at least as long as before.
    for (size_t i = 0; i < result.before.size(); ++i) {
        nlohmann::ordered_json s;
        s["lifting_arm_angle_deg"] = result.before[i].angle_deg;
        s["before"] = events_json(result.before[i]);
        s["after"] = events_json(result.after[i]);
        s["rounded"] = events_json(result.rounded.compared[i]);
        // Here the after and rounded rows sit at the angles that match the mean cut-off of before,
        // not at lifting_arm_angle_deg. The added keys give those angles and, under the at_angle
        // names, the events at the setting itself. When comparing by angle the keys are absent
        // altogether.
        if (problem.comparison == TuneComparison::AT_CUT_OFF) {
            s["after_angle_deg"] = json_number(result.after[i].angle_deg);
            s["rounded_angle_deg"] = json_number(result.rounded.compared[i].angle_deg);
            s["after_angle_beyond_range"] = beyond_range(problem, result.after[i].angle_deg);
            s["after_at_angle"] = events_json(result.tuned.settings[i]);
            s["rounded_at_angle"] = events_json(result.rounded.settings[i]);
        }
        out.push_back(s);
    }
    return out;
}
} // namespace

// Die slip, valve travel and lead carry no unit here, since the text does not know it; limit_label
// appends it for the printed table.
const char* tune_limit_text(TuneLimit kind) {
    switch (kind) {
    case TuneLimit::MIN_FULL_GEAR_CUT_OFF:
        return "full-gear cut-off, least (%)";
    case TuneLimit::MAX_LINK_SWING:
        return "link swing, largest (deg)";
    case TuneLimit::MAX_DIE_SLIP:
        return "die slip, largest";
    case TuneLimit::MAX_VALVE_TRAVEL:
        return "valve travel, largest";
    case TuneLimit::MIN_LEAD:
        return "lead, least";
    default:
        return "lead, largest";
    }
}

std::string tune_limit_bound_text(const TuneConstraint& c) {
    // Two kinds are floors and the rest are ceilings, so a new floor has to be named here or it
    // would read "at most". The figure is cut to six significant digits by %g: 0.1234567 shows as
    // 0.123457.
    bool at_least = c.kind == TuneLimit::MIN_FULL_GEAR_CUT_OFF || c.kind == TuneLimit::MIN_LEAD;
    char text[64];
    std::snprintf(text, sizeof text, "%s %g", at_least ? "at least" : "at most", c.limit);
    return text;
}

std::vector<std::string> tune_bound_lines(const TuneProblem& problem, const TuneResult& result) {
    std::vector<std::string> lines;
    for (const TuneVariable& v : problem.variables) {
        nlohmann::ordered_json bound = bound_json(v, dimension(result.dimensions, v.dimension));
        if (bound.is_null()) continue;
        bool low = bound == "low";
        // For bounds of 10 and 14 half is 2: a value ending on the lower bound suggests 8:14, one
        // ending on the upper suggests 10:16. The other side is repeated unchanged, so the hint
        // can be typed as it stands.
        double half = (v.high - v.low) / 2; // the hint widens that side by half the interval
        char text[256];
        std::snprintf(text, sizeof text,
                      "%s ends on its %s bound, %g: the best may lie beyond it; widen it, e.g. "
                      "--bounds %s=%g:%g",
                      DIMENSIONS[v.dimension].name, low ? "lower" : "upper", low ? v.low : v.high,
                      DIMENSIONS[v.dimension].name, low ? v.low - half : v.low,
                      low ? v.high : v.high + half);
        lines.push_back(text);
    }
    return lines;
}

void print_tune_text(const TuneProblem& problem, const TuneResult& result,
                     const TuneReport& report) {
    std::printf("  ENGINE: %s\n", printable_name(problem.engine.name).c_str());
    // The settings must not be empty, as the first and last are read here. They are shown in the
    // order given, so a range running downwards prints from the larger angle to the smaller.
    std::printf("  Tuned for equal %s at %zu settings from %g to %g deg, %s\n",
                goal_text(problem.goal), problem.settings.size(), problem.settings.front(),
                problem.settings.back(), comparison_text(problem.comparison));
    print_gear_condition_lines(problem.condition);
    // The ceiling shown is one above max_evaluations, so 400 prints as 401. The JSON adds the same
    // one, and the two must change together.
    std::printf("  %s: %d of at most %d evaluations; %s\n", result.method, result.evaluations,
                problem.max_evaluations + 1, result.stop_reason.c_str());
    print_changes(problem, result);
    print_table(problem, result, report.units);
    print_largest(problem, result, report.units);
    print_limits(problem, result, report.units);
    if (!report.stored.empty()) std::printf("\n  Stored as '%s'\n", report.stored.c_str());
}

void print_tune_json(const TuneProblem& problem, const TuneResult& result,
                     const TuneReport& report) {
    // The ordered kind of object keeps the keys as they are inserted, so the order of the
    // statements below is the order of the output.
    nlohmann::ordered_json out;
    out["engine"] = problem.engine.name;
    put_gear_condition_json(out, problem.condition);
    out["units"] = report.units.short_name;
    out["goal"] = report.goal_name;
    out["compared_at"] = problem.comparison == TuneComparison::AT_CUT_OFF ? "equal_mean_cut_off"
                                                                          : "lifting_arm_angle";
    out["method"] = result.method;
    out["evaluations"] = result.evaluations;
    out["max_evaluations"] = problem.max_evaluations + 1;
    out["stop_reason"] = result.stop_reason;
    // The objectives are given as they are, without the square root that the goal row of the text
    // takes, so the two reports differ in these figures by design of the scale: 0.04 here is
    // 0.2000 there.
    out["objective_before"] = json_number(result.start_objective);
    out["objective_after"] = json_number(result.objective);
    out["objective_rounded"] = json_number(result.rounded.objective);
    out["round"] = problem.round_step;
    out["rounded_to_keep_limits"] = result.rounded_to_keep_limits;
    out["dimensions"] = dimensions_json(problem, result);
    out["limits"] = limits_json(problem, result);
    out["settings"] = settings_json(problem, result);
    out["largest_difference"] = {{"before", largest_json(result.before)},
                                 {"after", largest_json(result.after)},
                                 {"rounded", largest_json(result.rounded.compared)}};
    // Tested as a bit, as in print_largest, so the key is present exactly when the goal includes
    // work. A reader must expect it to be missing otherwise.
    if (problem.goal & GOAL_WORK) {
        const IdealCards& cards = problem.cards;
        out["largest_work_imbalance_pct"] = {
            {"before", json_number(largest_work_imbalance(result.before, cards))},
            {"after", json_number(largest_work_imbalance(result.after, cards))},
            {"rounded", json_number(largest_work_imbalance(result.rounded.compared, cards))}};
    }
    // Both branches are wrapped because the two sides of the conditional need one common type. An
    // engine that was not stored gives null, which keeps the key present in every run.
    out["stored_as"] = report.stored.empty() ? nlohmann::ordered_json(nullptr)
                                             : nlohmann::ordered_json(report.stored);
    // a stored name need not be UTF-8: its stray bytes become U+FFFD rather than an abort
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}
