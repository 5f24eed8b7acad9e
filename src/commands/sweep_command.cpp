// commands/sweep_command.cpp: the notching-up sweep over a range of lifting-arm settings.
// Needs the whole calculation of core/ and the plots of plot_sweep.cpp.
#include "commands/sweep_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "commands/plot_sweep.h"
#include "commands/text_table.h"
#include "core/calculation.h"
#include "core/parallel.h"
#include "core/summary_lines.h"
#include "records/sheet_file.h"

namespace {
constexpr double SETTING_GRID = 1e9; // settings are rounded to 1/SETTING_GRID degree

// [SECTION] Settings

// Rounds an angle to the grid; beyond a million degrees the grid is finer than a double.
double on_grid(double angle) {
    if (std::fabs(angle) >= 1e6) return angle;
    // Removes the rounding noise of the multiplication: 0 + 3 * 0.1 gives 0.30000000000000004 and
    // becomes 0.3.
    return std::round(angle * SETTING_GRID) / SETTING_GRID;
}

// Decimals that show every setting exactly: those of the first angle and of the step.
int table_decimals(double from, double step) {
    // Starts at one, so whole-degree sweeps still show a decimal. The end of the range is not
    // needed, because each setting is the first angle plus a multiple of the step.
    int decimals = 1;
    for (double value : {from, step}) {
        int d = 0;
        double scaled = std::fabs(value);
        // Shifts the decimal point until the value is whole: 0.25 becomes 2.5 and then 25, which
        // gives 2. The tolerance absorbs binary rounding, and the limit of 9 agrees with the grid
        // of the settings.
        while (d < 9 && std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
            scaled *= 10;
            ++d;
        }
        decimals = std::max(decimals, d);
    }
    return decimals;
}

// [SECTION] Text table

const char* const END_COLUMNS[] = {"adm.", "cut-off", "exhaust", "compr.", "lead", "max open"};
// Every field of the table has this width, which lets the group titles be placed by counting
// columns.
constexpr int COLUMN_WIDTH = 9;

// One figure right-aligned in a column; "none" for a value that is not a number.
std::string cell(double value, int decimals) {
    return table_cell(value, COLUMN_WIDTH, decimals);
}

// A group title centred in dashes over count columns.
std::string columns_title(const std::string& title, int count) {
    return group_title(title, count * COLUMN_WIDTH, 1);
}

void print_table_heading(const EngineRecord& engine, const FigureUnits& units,
                         const GearCondition& condition) {
    std::printf("  ENGINE: %s\n", printable_name(engine.name).c_str());
    std::printf("  Lifting arm relative to mid gear in degrees; events in %% of stroke; die "
                "deflection, lead and opening in %s\n",
                units.long_name.c_str());
    print_gear_condition_lines(condition);
    std::string groups(3 * COLUMN_WIDTH, ' ');
    groups += columns_title("head end", 6) + columns_title("crank end", 6) +
              columns_title("link angle", 2);
    std::printf("%s\n", groups.c_str());
    std::printf("%*s%*s%*s", COLUMN_WIDTH, "angle", COLUMN_WIDTH, "dir", COLUMN_WIDTH, "die defl");
    for (int end = 0; end < 2; ++end)
        for (const char* column : END_COLUMNS)
            std::printf("%*s", COLUMN_WIDTH, column);
    std::printf("%*s%*s%*s\n", COLUMN_WIDTH, "min", COLUMN_WIDTH, "max", COLUMN_WIDTH, "failed");
}

// The line over one place's rows where a range of the axle is shown.
void print_axle_place(double rise) {
    if (rise == 0)
        std::printf("  The crank axle at its drawn place\n");
    else
        std::printf("  The crank axle %g %s its drawn place\n", std::fabs(rise),
                    rise > 0 ? "above" : "below");
}

// The fields must come in the order of print_table_heading, which is printed separately and before
// the rows are calculated.
void print_table_row(const SweepRow& row, int decimals) {
    const ValveSummary& s = row.summary;
    std::printf("%*.*f%*s%s", COLUMN_WIDTH, decimals, row.angle_deg, COLUMN_WIDTH,
                row.crank_direction > 0 ? "+1" : "-1", cell(row.die_deflection, 3).c_str());
    // Each inner list follows END_COLUMNS. The four events come from the row itself, but lead and
    // maximum opening come from its summary.
    const double ends[2][6] = {
        {row.events[HEAD_ADMISSION], row.events[HEAD_CUT_OFF], row.events[HEAD_EXHAUST],
         row.events[HEAD_COMPRESSION], s.lead_head_end, s.max_opening_head_end},
        {row.events[CRANK_ADMISSION], row.events[CRANK_CUT_OFF], row.events[CRANK_EXHAUST],
         row.events[CRANK_COMPRESSION], s.lead_crank_end, s.max_opening_crank_end}};
    for (const auto& end : ends)
        for (int k = 0; k < 6; ++k)
            std::printf("%s", cell(end[k], k < 4 ? 2 : 4).c_str());
    std::printf("%s%s%*s\n", cell(row.link_angle_min_deg, 2).c_str(),
                cell(row.link_angle_max_deg, 2).c_str(), COLUMN_WIDTH, row.failed ? "yes" : "no");
}

// [SECTION] CSV

// The names of calc --json, an end's figures prefixed by the end's key.
const char* const CSV_HEADER =
    "lifting_arm_angle_deg,crank_direction,die_deflection,"
    "head_end_admission,head_end_cut_off,head_end_exhaust,head_end_compression,head_end_lead,"
    "head_end_max_opening,crank_end_admission,crank_end_cut_off,crank_end_exhaust,"
    "crank_end_compression,crank_end_lead,crank_end_max_opening,link_angle_min_deg,"
    "link_angle_max_deg,failed,units";

// The condition's own columns, after units: the valve as set, the axle's rise.
std::string condition_names(const GearCondition& condition, bool axle) {
    std::string names = condition.valve ? ",valve_set_at_deg,spindle_error" : "";
    return axle ? names + ",axle_rise" : names;
}

std::string condition_columns(const GearCondition& condition, bool axle) {
    std::string columns;
    if (condition.valve)
        columns += "," + csv_number(condition.valve->set_at_deg) + "," +
                   csv_number(condition.valve->spindle_error);
    return axle ? columns + "," + csv_number(condition.axle_rise) : columns;
}

void print_csv_row(const SweepRow& row, const FigureUnits& units, const std::string& columns) {
    const ValveSummary& s = row.summary;
    const double figures[] = {
        row.die_deflection,        row.events[HEAD_ADMISSION],    row.events[HEAD_CUT_OFF],
        row.events[HEAD_EXHAUST],  row.events[HEAD_COMPRESSION],  s.lead_head_end,
        s.max_opening_head_end,    row.events[CRANK_ADMISSION],   row.events[CRANK_CUT_OFF],
        row.events[CRANK_EXHAUST], row.events[CRANK_COMPRESSION], s.lead_crank_end,
        s.max_opening_crank_end,   row.link_angle_min_deg,        row.link_angle_max_deg};
    std::string line = csv_number(row.angle_deg) + "," + std::to_string(row.crank_direction);
    for (double figure : figures)
        line.append(1, ',').append(csv_number(figure));
    line += row.failed ? ",1," : ",0,";
    std::printf("%s%s%s\n", line.c_str(), units.short_name.c_str(), columns.c_str());
}

// [SECTION] JSON

nlohmann::ordered_json row_json(const SweepRow& row) {
    nlohmann::ordered_json out;
    out["lifting_arm_angle_deg"] = row.angle_deg;
    out["crank_direction"] = row.crank_direction;
    out["die_deflection"] = json_number(row.die_deflection);
    // The last argument picks the end, true for the head end and false for the crank end; both
    // calls read the same events and summary.
    out["head_end"] = cylinder_end_json(row.events, row.summary, true);
    out["crank_end"] = cylinder_end_json(row.events, row.summary, false);
    out["link_angle_min_deg"] = json_number(row.link_angle_min_deg);
    out["link_angle_max_deg"] = json_number(row.link_angle_max_deg);
    out["failed"] = row.failed;
    return out;
}

// One place of the axle and its rows: the gear as it stands there.
struct AxlePlace {
    GearCondition condition;
    std::vector<SweepRow> rows;
};

void print_json(const EngineRecord& engine, const std::vector<AxlePlace>& places,
                const FigureUnits& units, const AxleRange& range) {
    nlohmann::ordered_json out;
    out["engine"] = engine.name;
    out["units"] = units.short_name;
    GearCondition shown = places[0].condition;
    if (range.given) shown.axle_rise = 0; // each setting says its own
    put_gear_condition_json(out, shown);
    if (range.given) out["axle_range"] = {{"fall", range.fall}, {"rise", range.rise}};
    out["settings"] = nlohmann::ordered_json::array();
    for (const AxlePlace& place : places)
        for (const SweepRow& row : place.rows) {
            nlohmann::ordered_json one = row_json(row);
            if (range.given) one["axle_rise"] = place.condition.axle_rise;
            out["settings"].push_back(one);
        }
    // a stored name need not be UTF-8: its stray bytes become U+FFFD rather than an abort
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// [SECTION] Options

// Degrees for a message: up to ten significant digits, no exponent below 1e10.
std::string degrees_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// --from or --to: a lifting-arm angle; prints the error and returns false otherwise.
bool parse_setting(const char* option, const std::string& text, double& value) {
    if (parse_angle(option, text, value)) return true;
    // The text is read a second time only to learn why it was refused. The extra line is for text
    // that is no number; other refusals do not get it.
    if (read_angle(text, value) == AngleText::NOT_A_NUMBER)
        std::fprintf(stderr, "valvegear: %s needs a number of degrees\n", option);
    return false;
}

// --step: any number of degrees (plan_sweep_settings judges it); prints the error.
bool parse_step(const std::string& text, double& value) {
    // Negative and zero steps pass here, because their sense depends on the range, which this
    // function does not know.
    if (parse_decimal(text, value)) return true;
    std::fprintf(stderr, "valvegear: '%s' is not an angle in degrees\n", text.c_str());
    std::fprintf(stderr, "valvegear: --step needs a number of degrees\n");
    return false;
}

// The kind of plot its file name asks for; prints the error and returns NONE otherwise.
PlotKind plot_kind_of(const std::string& path) {
    PlotKind kind = plot_kind_for_path(path);
    // NONE also means that no plot was asked for, so the caller must test for an empty path before
    // it calls this.
    if (kind == PlotKind::NONE)
        std::fprintf(stderr, "valvegear: the plot file '%s' must end in .svg, .png or .pdf\n",
                     path.c_str());
    return kind;
}

// whose: "the linkage" for the engine swept, "the linkage of ..." for the compared one.
void warn_failed_settings(const std::vector<SweepRow>& rows, int decimals,
                          const std::string& whose) {
    // First and last are the outermost failures in sweep order. Settings between them may have
    // succeeded, which is why the count is printed beside the range.
    int count = 0;
    const SweepRow* first = nullptr;
    const SweepRow* last = nullptr;
    for (const SweepRow& row : rows) {
        if (!row.failed) continue;
        if (!first) first = &row;
        last = &row;
        ++count;
    }
    // Also covers an empty vector, so the caller can pass the compared rows when no engine was
    // compared.
    if (count == 0) return;
    std::fprintf(
        stderr,
        "warning: %s could not be placed at some crank positions at %d of %zu "
        "settings (from %.*f to %.*f deg); calc at one of these angles names the positions\n",
        whose.c_str(), count, rows.size(), decimals, first->angle_deg, decimals, last->angle_deg);
}
// NOTE: a name that is not stored in full is chosen by its first four characters, so an
// "Atlantic tuned" never stored loads the Atlantic; say so rather than draw one engine twice
// without a word.
void warn_same_engine(const SweepOptions& options, const EngineRecord& engine,
                      const EngineRecord& compared) {
    // Both the name and the dimensions must match. Engines that differ in either are worth drawing
    // together and raise no warning.
    if (std::strncmp(engine.name, compared.name, ENGINE_NAME_SIZE) != 0 ||
        !same_dimensions(engine.dimensions, compared.dimensions))
        return;
    std::fprintf(stderr,
                 "warning: --compare '%s' chooses the same engine as '%s', %.*s (the first four "
                 "characters choose); to compare a tuned engine, store it under a name that "
                 "begins differently\n",
                 options.compare_name.c_str(), options.name.c_str(), ENGINE_NAME_SIZE, engine.name);
}

} // namespace

bool plan_sweep_settings(double from, double to, double step, std::vector<double>& settings,
                         std::string& error) {
    // Whatever the caller's vector held is dropped even when the plan is refused; on success it
    // holds at least one setting.
    settings.clear();
    // Has to come before the division by the step further down, and gives zero its own message
    // ahead of the test for small steps.
    if (step == 0) {
        error = "the step must not be zero";
        return false;
    }
    // A step finer than the grid would let neighbouring settings round to the same angle.
    if (std::fabs(step) < 1 / SETTING_GRID) {
        error = "the step must be at least 0.000000001 deg";
        return false;
    }
    // The sign shows whether the step leads towards the end: 0 to -10 by -2 gives 5, while 0 to 10
    // by -2 gives -5 and is refused. Equal ends give 0, a sweep of one setting.
    double intervals = (to - from) / step;
    if (intervals < 0) {
        error = "a step of " + degrees_text(step) + " deg never gets from " + degrees_text(from) +
                " to " + degrees_text(to) + " deg (give the step the sign of the way to go)";
        return false;
    }
    // NOTE: a little slack, so that 0 to 1 by 0.1 ends at 1 whichever way (1 - 0) / 0.1 rounds
    double last = std::floor(intervals + 1e-9);
    // Written as a negation so that NaN is refused too. It must precede the conversion to int,
    // which is undefined for a value out of range. The limit is strict because the count is one
    // more than last.
    if (!(last < SWEEP_MAX_SETTINGS)) {
        error = "the range from " + degrees_text(from) + " to " + degrees_text(to) + " deg by " +
                degrees_text(step) + " has more than " + std::to_string(SWEEP_MAX_SETTINGS) +
                " settings";
        return false;
    }
    // Both ends count, so there is one setting more than intervals. A step that does not divide
    // the range stops short of the end: 0 to 10 by 3 gives 0, 3, 6 and 9.
    int count = static_cast<int>(last) + 1;
    settings.reserve(static_cast<size_t>(count));
    // Each setting is worked out from the first angle and not from the one before, so rounding
    // errors do not add up along the sweep.
    for (int i = 0; i < count; ++i)
        settings.push_back(on_grid(from + i * step));
    return true;
}

bool parse_sweep_range(const std::string& from_text, const std::string& to_text,
                       const std::string& step_text, SweepRange& range) {
    // The chain stops at the first text that fails, so the messages concern one option only. The
    // range may then be partly filled and must not be used.
    if (!parse_setting("--from", from_text, range.from_deg) ||
        !parse_setting("--to", to_text, range.to_deg) || !parse_step(step_text, range.step_deg))
        return false;
    std::string error;
    if (plan_sweep_settings(range.from_deg, range.to_deg, range.step_deg, range.settings, error))
        return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return false;
}

int run_sweep_command(const SweepOptions& options) {
    SweepRange range;
    FigureUnits units;
    CheckLimits limits;
    if (!read_figure_options(options.figures, units, limits)) return 1;
    if (!parse_sweep_range(options.from_text, options.to_text, options.step_text, range)) return 1;
    PlotKind plot = PlotKind::NONE;
    if (!options.plot_path.empty() && (plot = plot_kind_of(options.plot_path)) == PlotKind::NONE)
        return 1;
    if (options.compare && plot == PlotKind::NONE) {
        std::fprintf(stderr, "valvegear: --compare draws a second engine on the plot: give "
                             "--plot FILE.svg, FILE.png or FILE.pdf too\n");
        return 1;
    }
    int threads = 0;
    if (!parse_threads(options.threads_text, threads)) return 1;
    EngineSheet sheet;
    if (!load_engine(sheet, options.data_path, options.name)) return 1;
    read_figure_options(sheet_figure_options(options.figures, sheet), units, limits);
    const EngineRecord engine = sheet.engine;
    const CylinderLine line = cylinder_line_of(sheet);
    if (plot != PlotKind::NONE &&
        !output_spares_data_file(options.plot_path, options.data_path, "--plot"))
        return 1;
    EngineRecord compared{};
    CylinderLine compared_line{};
    if (options.compare) {
        EngineSheet compared_sheet;
        if (!load_engine(compared_sheet, options.data_path, options.compare_name)) return 1;
        compared = compared_sheet.engine;
        compared_line = cylinder_line_of(compared_sheet);
        warn_same_engine(options, engine, compared);
    }

    GearCondition condition;
    AxleRange axle;
    if (!read_gear_condition_options(options.condition, sheet, line, condition, &axle)) return 1;
    // the axle's places: the fall, the drawn place and the rise of a range, else the one
    std::vector<AxlePlace> places;
    for (const GearCondition& at : axle_places(condition, axle))
        places.push_back({at, {}});
    const bool axle_column = axle.given || condition.axle_rise != 0;

    int decimals = table_decimals(range.from_deg, range.step_deg);
    if (!options.csv && !options.json) print_table_heading(engine, units, condition);
    if (options.csv)
        std::printf("%s%s\n", CSV_HEADER, condition_names(condition, axle_column).c_str());
    for (AxlePlace& place : places) {
        place.rows =
            calculate_sweep_rows(engine, line, range.settings, limits, threads, place.condition);
        if (axle.given && !options.csv && !options.json)
            print_axle_place(place.condition.axle_rise);
        const std::string columns = condition_columns(place.condition, axle_column);
        for (const SweepRow& row : place.rows) {
            if (options.csv)
                print_csv_row(row, units, columns);
            else if (!options.json)
                print_table_row(row, decimals);
        }
    }
    if (options.json) print_json(engine, places, units, axle);
    std::fflush(stdout);
    // the plot and the warnings are of the drawn place where a range is shown
    const std::vector<SweepRow>& rows = places[axle.given ? 1 : 0].rows;

    // the compared engine is only drawn, over the same settings
    std::vector<SweepRow> compared_rows;
    std::vector<PlotEngine> plotted = {{engine.name, &rows, units.short_name}};
    if (options.compare) {
        compared_rows =
            calculate_sweep_rows(compared, compared_line, range.settings, limits, threads);
        plotted.push_back({compared.name, &compared_rows, units.short_name});
    }
    std::string error;
    if (plot != PlotKind::NONE && !write_sweep_plot(options.plot_path, plot, plotted, error)) {
        std::fprintf(stderr, "valvegear: cannot write the plot %s\n", error.c_str());
        return 1;
    }
    for (const AxlePlace& place : places)
        warn_failed_settings(place.rows, decimals,
                             place.condition.axle_rise == 0
                                 ? std::string("the linkage")
                                 : "the linkage with the axle at " +
                                       degrees_text(place.condition.axle_rise));
    warn_failed_settings(compared_rows, decimals,
                         std::string("the linkage of the compared engine '") +
                             printable_name(compared.name) + "'");
    warn_setting_checks(rows, "settings");
    bool bad = any_setting_failed(compared_rows) || any_row_meaningless(compared_rows);
    for (const AxlePlace& place : places)
        bad = bad || any_setting_failed(place.rows) || any_row_meaningless(place.rows);
    return bad ? 3 : 0;
}
