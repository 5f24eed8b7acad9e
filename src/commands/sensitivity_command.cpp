// commands/sensitivity_command.cpp: the derivatives of the events by dimension, printed.
// Needs compute_sensitivity of core/sensitivity.cpp.
#include "commands/sensitivity_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/events_command.h"
#include "commands/figure_output.h"
#include "commands/text_table.h"
#include "core/angles.h"
#include "core/cut_off_search.h"
#include "core/parallel.h"
#include "core/sensitivity.h"
#include "records/sheet_file.h"

namespace {
// One setting the derivatives are taken at: an angle asked, or the notch of an asked cut-off.
struct AskedSetting {
    // run_sensitivity_command keeps one of these per result, at the same index; the printers use
    // it to word what was asked.
    double angle_deg;
    double asked_cut_off; // percent of stroke; NaN for an angle asked
    bool full = false;    // full forward gear was asked (asked_cut_off: its mean cut-off)
};

// The width includes the two blanks each row starts with, which is why the rows pad the name to
// NAME_WIDTH - 2.
constexpr int NAME_WIDTH = 30;
constexpr int COLUMN_WIDTH = 10;
// The order must be that of the followed figures within one end, since the headings are matched to
// the values by position alone. The same names serve both ends.
const char* const COLUMNS[END_FIGURE_COUNT] = {"adm.",   "cut-off", "exhaust",
                                               "compr.", "lead",    "max open"};

// The figures of one setting in the order of the followed figures.
void setting_values(const NotchFigures& figures, double values[FOLLOWED_FIGURE_COUNT]) {
    // The nominal figures are put into the same array form as the derivatives, so that
    // figure_cells and ends_json can print either.
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        values[f] = followed_figure(figures, f);
}

bool any_disagreement(const SensitivityResult& r) {
    for (const DimensionSensitivity& s : r.dimensions)
        if (!s.agrees) return true;
    return false;
}

// A missing derivative counts only where the drawing itself has that figure. A figure that is
// already NaN in the nominal gear has no derivative to miss.
bool any_missing(const SensitivityResult& r) {
    for (const DimensionSensitivity& s : r.dimensions)
        for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
            if (std::isnan(s.derivative[f]) && !std::isnan(followed_figure(r.nominal, f)))
                return true;
    return false;
}

// [SECTION] Text table

std::string figure_cells(const double values[FOLLOWED_FIGURE_COUNT]) {
    // The cells have no separator and stay in line with the headings because both use
    // COLUMN_WIDTH.
    std::string cells;
    for (int f = 0; f < FOLLOWED_FIGURE_COUNT; ++f)
        cells += table_cell(values[f], COLUMN_WIDTH, 4);
    return cells;
}

void print_heading(const SensitivityResult& r, const AskedSetting& asked, double stroke,
                   const FigureUnits& units) {
    // The NaN test comes first because it marks a typed angle, printed in short form with %g. The
    // angles of the other two headings come from a search and get four decimals.
    if (std::isnan(asked.asked_cut_off))
        std::printf("  Lifting arm at %g deg relative to mid gear: the change of each figure per "
                    "unit change of each dimension\n",
                    r.angle_deg);
    else if (asked.full)
        std::printf("  Lifting arm at %.4f deg, full gear (%.2f %% mean cut-off): the change of "
                    "each figure per unit change of each dimension\n",
                    r.angle_deg, asked.asked_cut_off);
    else
        std::printf("  Lifting arm at %.4f deg, the notch of %g %% mean cut-off: the change of "
                    "each figure per unit change of each dimension\n",
                    r.angle_deg, asked.asked_cut_off);
    std::printf("  Events in %% of stroke, lead and maximum opening in %s; per unit (%s) of the "
                "dimension, per degree of link_backset_angle\n",
                units.long_name.c_str(), units.short_name.c_str());
    // The stroke's magnitude is taken so that the step prints as a positive length. The angle step
    // is converted to degrees for print.
    std::printf("  Central differences with a step of %g of the stroke (%.6g) and %.6g deg, "
                "checked at a step %g times smaller\n",
                SENSITIVITY_STEP, SENSITIVITY_STEP * std::fabs(stroke),
                degrees_by_pi(SENSITIVITY_ANGLE_STEP), SENSITIVITY_CHECK_RATIO);
    // The 40 blanks skip the name and influence columns, and each title then spans the figures of
    // one end.
    std::printf("%*s%s%s\n", NAME_WIDTH + COLUMN_WIDTH, "",
                group_title("head end", END_FIGURE_COUNT * COLUMN_WIDTH, 1).c_str(),
                group_title("crank end", END_FIGURE_COUNT * COLUMN_WIDTH, 1).c_str());
    std::printf("  %-*s%*s", NAME_WIDTH - 2, "dimension", COLUMN_WIDTH, "influence");
    for (int end = 0; end < 2; ++end)
        for (const char* column : COLUMNS)
            std::printf("%*s", COLUMN_WIDTH, column);
    std::printf("\n");
}

void print_table(const SensitivityResult& r, const AskedSetting& asked, double stroke,
                 const FigureUnits& units) {
    print_heading(r, asked, stroke, units);
    double drawn[FOLLOWED_FIGURE_COUNT];
    setting_values(r.nominal, drawn);
    // This row gives the figures themselves, not changes of them, so its influence column is
    // blank.
    std::printf("  %-*s%*s%s\n", NAME_WIDTH - 2, "(as drawn)", COLUMN_WIDTH, "",
                figure_cells(drawn).c_str());
    for (const DimensionSensitivity& s : r.dimensions) {
        // The star is added before padding, so it takes up room in the name column and does not
        // shift the figures.
        std::string name = std::string(DIMENSIONS[s.dimension].name) + (s.agrees ? "" : " *");
        std::printf("  %-*s%s%s\n", NAME_WIDTH - 2, name.c_str(),
                    table_cell(s.influence, COLUMN_WIDTH, 4).c_str(),
                    figure_cells(s.derivative).c_str());
    }
    std::printf("  Influence: the largest change of the eight events, in %% of stroke per unit; "
                "admission_sign and radius_rod_support are switches, not varied\n");
    // The note appears when at least one row has a star: any_disagreement tests the same flag that
    // sets it.
    if (any_disagreement(r))
        std::printf("  * differs by more than %g %% from the check at the smaller step: an event "
                    "moves to the next crank position within the step, or a trial failed\n",
                    100 * SENSITIVITY_AGREEMENT);
}

// [SECTION] CSV

void print_csv_header() {
    // The column order is a contract with print_csv, which writes its values without naming them:
    // six fixed columns, then the head end's figures, then the crank end's.
    std::string line = "lifting_arm_angle_deg,asked_cut_off_pct,dimension,step,influence,agrees";
    for (const char* end : {"head_", "crank_"})
        for (const char* key : END_FIGURE_KEYS)
            line.append(",").append(end).append(key);
    std::printf("%s\n", line.c_str());
}

// A setting gives one row per dimension and repeats its angle and asked cut-off in each, so rows
// of several settings can share one header. The figures as drawn are not part of the CSV.
void print_csv(const SensitivityResult& r, const AskedSetting& asked) {
    for (const DimensionSensitivity& s : r.dimensions) {
        std::string line = csv_number(r.angle_deg) + "," +
                           (asked.full ? "full" : csv_number(asked.asked_cut_off)) + "," +
                           DIMENSIONS[s.dimension].name + "," + csv_number(s.step) + "," +
                           csv_number(s.influence) + (s.agrees ? ",1" : ",0");
        for (double d : s.derivative)
            line.append(",").append(csv_number(d));
        std::printf("%s\n", line.c_str());
    }
}

// [SECTION] JSON

nlohmann::ordered_json ends_json(const double values[FOLLOWED_FIGURE_COUNT]) {
    // The array holds the head end's figures first and then the crank end's. With the six figures
    // named in COLUMNS, the crank end's admission is at 1 * 6 + 0 = 6.
    nlohmann::ordered_json out;
    for (int end = 0; end < 2; ++end) {
        nlohmann::ordered_json figures;
        for (int k = 0; k < END_FIGURE_COUNT; ++k)
            figures[END_FIGURE_KEYS[k]] = json_number(values[end * END_FIGURE_COUNT + k]);
        out[end == 0 ? "head_end" : "crank_end"] = figures;
    }
    return out;
}

nlohmann::ordered_json setting_json(const SensitivityResult& r, const AskedSetting& asked) {
    nlohmann::ordered_json out;
    out["lifting_arm_angle_deg"] = r.angle_deg;
    // The key holds a string for full gear and otherwise what json_number makes of the cut-off, so
    // a reader must accept more than one type.
    if (asked.full)
        out["asked_cut_off"] = "full";
    else
        out["asked_cut_off"] = json_number(asked.asked_cut_off);
    // This is the same test that makes all_taken warn, so the flag and the warning go together.
    out["failed"] = gear_not_made(r.nominal);
    double drawn[FOLLOWED_FIGURE_COUNT];
    setting_values(r.nominal, drawn);
    out["as_drawn"] = ends_json(drawn);
    out["dimensions"] = nlohmann::ordered_json::array();
    // The derivatives at the smaller step are written as well, so a reader can see how far the two
    // differ; the table and the CSV give only the verdict.
    for (const DimensionSensitivity& s : r.dimensions) {
        nlohmann::ordered_json d;
        d["name"] = DIMENSIONS[s.dimension].name;
        d["step"] = s.step;
        d["influence"] = json_number(s.influence);
        d["agrees_with_check"] = s.agrees;
        d["per_unit"] = ends_json(s.derivative);
        d["check_per_unit"] = ends_json(s.check);
        out["dimensions"].push_back(d);
    }
    return out;
}

// Results and asked settings are paired by index, so asked must be at least as long as results and
// in the same order.
void print_json(const char* engine, const std::vector<SensitivityResult>& results,
                const std::vector<AskedSetting>& asked, const FigureUnits& units,
                const GearCondition& condition) {
    nlohmann::ordered_json out;
    out["engine"] = engine;
    put_gear_condition_json(out, condition);
    out["units"] = units.short_name;
    out["step_of_stroke"] = SENSITIVITY_STEP;
    out["angle_step_deg"] = degrees_by_pi(SENSITIVITY_ANGLE_STEP);
    out["check_ratio"] = SENSITIVITY_CHECK_RATIO;
    out["switches"] = nlohmann::ordered_json::array(); // 1 or -1, never differentiated
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (dimension_is_switch(k)) out["switches"].push_back(DIMENSIONS[k].name);
    out["settings"] = nlohmann::ordered_json::array();
    for (size_t i = 0; i < results.size(); ++i)
        out["settings"].push_back(setting_json(results[i], asked[i]));
    // With the replace handler, bytes in the engine's name that are not valid UTF-8 become the
    // replacement character. The library's default would throw instead.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// The notch of each cut-off in forward gear, found by the root search of events --cutoffs on
// the engine as it stands, after the settings already asked; says which cannot be reached.
bool add_cut_off_settings(const EngineRecord& engine, const CylinderLine& line,
                          const std::vector<AskedCutOff>& cutoffs, const NotchingLimits& limits,
                          std::vector<AskedSetting>& settings) {
    // A cut-off that cannot be reached is remembered but does not end the loop, so the others
    // still get their derivatives.
    bool all = true;
    for (const AskedCutOff& c : cutoffs) {
        // Full gear is picked from a scan of forward gear within the notching limits, while a
        // percentage is searched for directly without them.
        NotchSearch found =
            c.full ? find_full_gear(engine, line,
                                    scan_gear(engine, line, FORWARD_GEAR, 0, true, limits), limits)
                   : find_cut_off_setting(engine, line, FORWARD_GEAR, c.percent, {});
        if (found.found) {
            // The stored cut-off differs in meaning: for full gear it is the mean cut-off found
            // there, for a percentage the number asked. Asking 25 stores 25, not the value the
            // search ended on.
            settings.push_back(
                {found.notch.angle_deg, c.full ? mean_cut_off(found.notch) : c.percent, c.full});
            continue;
        }
        std::fprintf(stderr, "warning: %s\n", found.reason.c_str());
        all = false;
    }
    return all;
}

// Warns of a setting the engine cannot be placed at, or a derivative a step off it could not
// be taken at; true when there is none.
bool all_taken(const std::vector<SensitivityResult>& results) {
    bool all = true;
    for (const SensitivityResult& r : results) {
        // The order gives one warning per setting: when the nominal gear already fails, its
        // missing derivatives are not reported as well.
        if (gear_not_made(r.nominal)) {
            std::fprintf(stderr,
                         "warning: the gear as drawn cannot be placed at some crank "
                         "positions at %g deg, or a check makes its figures meaningless; calc "
                         "at this angle says which\n",
                         r.angle_deg);
            all = false;
        } else if (any_missing(r)) {
            std::fprintf(stderr,
                         "warning: some derivatives at %g deg could not be taken (none): "
                         "the linkage cannot be placed a step away from the drawing\n",
                         r.angle_deg);
            all = false;
        }
    }
    return all;
}
} // namespace

int run_sensitivity_command(const SensitivityOptions& options) {
    FigureUnits units;
    CheckLimits limits;
    // The options are read as typed first, so that a bad one stops the command before the data
    // file is opened. They are read again once the sheet is loaded.
    if (!read_figure_options(options.figures, units, limits)) return 1;
    std::vector<AskedCutOff> cutoffs;
    if (!options.cutoffs.empty() && !parse_cutoffs(options.cutoffs, cutoffs)) return 1;
    NotchingLimits notching;
    if (!read_full_gear_options(options.full_gear, notching)) return 1;
    if (options.angle_text.empty() && cutoffs.empty()) {
        std::fprintf(stderr, "valvegear: sensitivity needs --angle, --cutoffs or both\n");
        return 1;
    }
    std::vector<AskedSetting> settings;
    if (!options.angle_text.empty()) {
        double angle = 0;
        if (!parse_angle("--angle", options.angle_text, angle)) return 1;
        // NaN marks the setting as a typed angle, and full keeps its default of false. The angle
        // goes in before the cut-offs and is therefore printed first.
        settings.push_back({angle, NAN});
    }
    EngineSheet sheet;
    if (!load_engine(sheet, options.data_path, options.name)) return 1;
    // The second reading merges the sheet's options with the typed ones and writes over the units
    // and limits set above, so nothing may use those before this point.
    read_figure_options(sheet_figure_options(options.figures, sheet), units, limits);
    read_full_gear_options(sheet_full_gear_options(options.full_gear, sheet), notching);
    // This must wait for the merged limits, because the sheet may supply what defines full gear. A
    // percentage does not need them.
    for (const AskedCutOff& c : cutoffs)
        if (c.full && !full_gear_known(notching)) return 1;
    const EngineRecord engine = sheet.engine;
    const CylinderLine line = cylinder_line_of(sheet);
    GearCondition condition;
    if (!read_gear_condition_options(options.condition, sheet, line, condition)) return 1;
    // A failed search does not stop the run; it is held in reached for the exit status.
    bool reached = add_cut_off_settings(engine, line, cutoffs, notching, settings);

    // One result is made for each setting, in the same order, which the printers depend on.
    std::vector<SensitivityResult> results;
    for (const AskedSetting& s : settings)
        results.push_back(compute_sensitivity(engine.dimensions, line, s.angle_deg,
                                              available_cores(), condition));
    // JSON wins when both formats are asked for. It is printed as one document, whereas the other
    // forms go out setting by setting.
    if (options.json) {
        print_json(engine.name, results, settings, units, condition);
    } else {
        if (options.csv)
            print_csv_header();
        else {
            std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
            print_gear_condition_lines(condition);
        }
        // When no cut-off was reached and no angle was given, the loop prints nothing and only the
        // heading lines remain.
        for (size_t i = 0; i < results.size(); ++i) {
            if (options.csv)
                print_csv(results[i], settings[i]);
            else
                print_table(results[i], settings[i], engine.dimensions.stroke, units);
        }
    }
    // Standard output is flushed before the warnings of all_taken, so that they follow the figures
    // when both streams go to one place.
    std::fflush(stdout);
    // all_taken is called on its own line because it prints. Inside the condition after reached,
    // it would be skipped and its warnings lost whenever a cut-off was not reached. Status 3 means
    // that figures were printed but something asked for is missing.
    bool taken = all_taken(results);
    return taken && reached ? 0 : 3;
}
