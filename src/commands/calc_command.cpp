// commands/calc_command.cpp: the batch calculation of one engine at one lifting-arm angle.
// Reads the data file only; writes results.txt and valve.bin as a session that shows the
// summary once and quits would.
#include "commands/calc_command.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "commands/command_support.h"
#include "core/calculation.h"
#include "core/gear_condition.h"
#include "core/notch.h"
#include "core/result_files.h"
#include "core/run_report.h"
#include "core/state.h"
#include "core/summary_lines.h"
#include "core/valve_events.h"
#include "records/sheet_file.h"

namespace {
// The batch figures: the screen's lines with enough decimals for a small model in inches.
constexpr int CALC_DECIMALS = 4;

// The valve as set, as the text's line under the lifting arm's says it.
std::string setting_line(const ValveSetting& v) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "  Valve set at %.4f deg forward, spindle error %.4f (not centred here)",
                  v.set_at_deg, v.spindle_error);
    return text;
}

// The axle's place on its springs, as the line after the setting's says it.
std::string axle_line(double rise) {
    // The sign of the rise goes into the word and its size into the number: -0.25 reads "0.2500
    // below". A rise of 0 would read "below" as well, so print_text leaves the line out then.
    char text[160];
    std::snprintf(text, sizeof text,
                  "  Crank axle %.4f %s its drawn place against the frame (the valve kept as "
                  "set on the drawn gear)",
                  std::fabs(rise), rise > 0 ? "above" : "below");
    return text;
}

// Prints the figures for reading. s and notch must belong to the same calculation, because lines
// drawn from both are mixed here.
void print_text(const MechanismState& s, const NotchFigures& notch, const FigureUnits& units,
                bool labelled, const GearCondition& condition) {
    SummaryFormat format;
    format.decimals = CALC_DECIMALS;
    if (labelled) format.unit = units.short_name;
    // the screen always says "before"; the crank angle tells which it is
    format.admission_after[0] = notch.gear.head_end.admission_deg < 0;
    // An admission angle under 0 sets the flag: -3 gives true, while 0 and 3 give false.
    format.admission_after[1] = notch.gear.crank_end.admission_deg < 0;
    std::printf("  ENGINE: %s\n", printable_name(s.current_record.name).c_str());
    std::printf("%s\n", lifting_arm_line(s).c_str());
    if (condition.valve) std::printf("%s\n", setting_line(*condition.valve).c_str());
    if (condition.axle_rise != 0) std::printf("%s\n", axle_line(condition.axle_rise).c_str());
    for (const SummaryLine& line : event_lines(s, notch.summary, format))
        std::printf("%s\n", line.text.c_str());
    for (const SummaryLine& line : calculated_value_lines(s, format))
        std::printf("%s\n", line.text.c_str());
}

void print_json(const MechanismState& s, const NotchFigures& notch, const FigureUnits& units,
                const GearCondition& condition) {
    // An ordered_json writes its keys in the order they are first assigned, so moving a line below
    // moves its key in the output.
    nlohmann::ordered_json out;
    out["engine"] = s.current_record.name;
    out["units"] = units.short_name;
    out["lifting_arm_angle_deg"] = json_number(summary_degrees(s.lifting_arm_angle));
    out["mid_gear_angle_deg"] = json_number(summary_degrees(s.mid_gear_angle));
    out["crank_direction"] = s.crank_direction;
    put_gear_condition_json(out, condition);
    out["head_end"] = end_figures_json(notch, true);
    out["crank_end"] = end_figures_json(notch, false);
    out["mean_cut_off"] = json_number(mean_cut_off(notch));
    out["eccentric_rod_length"] = json_number(s.eccentric_rod_length);
    out["return_crank_length"] = json_number(s.return_crank_length);
    // The foot angle is added to or taken from a right angle according to the admission sign, and
    // the key's name changes with it. At 5 degrees, a sign of 1 gives a lag of 95 and any other
    // sign a lead of 85.
    double foot_deg = summary_degrees(s.link_foot_angle);
    if (s.current_record.dimensions.admission_sign == 1)
        out["return_crank_lags_main_crank_deg"] = json_number(90 + foot_deg);
    else
        out["return_crank_leads_main_crank_deg"] = json_number(90 - foot_deg);
    out["die_deflection"] = json_number(s.die_deflection);
    out["valve_travel"] = json_number(notch.gear.valve_travel);
    out["die_slip"] = json_number(notch.gear.die_slip);
    out["die_mean_offset"] = json_number(notch.gear.die_mean_offset);
    out["link_angle_min_deg"] = json_number(summary_degrees(s.link_angle_min));
    out["link_angle_max_deg"] = json_number(summary_degrees(s.link_angle_max));
    out["failures"] = describe_run_failures(s);
    out["checks"] = checks_json(notch.checks);
    // An engine name may hold bytes that are not UTF-8. With the replace handler such bytes become
    // the replacement character; the strict default would throw instead.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Returns true when the write failed, so that the caller can leave at once. It has to be called
// straight after the write, since the reason it prints is taken from errno.
bool report_file_failure(FileResult result, const char* path) {
    if (result == FileResult::OK) return false;
    std::fprintf(stderr, "valvegear: cannot %s %s: %s\n",
                 result == FileResult::OPEN_FAILED ? "open" : "write", path, std::strerror(errno));
    return true;
}
} // namespace

int run_calc_command(const CalcOptions& typed) {
    double angle;
    FigureUnits units;
    CheckLimits limits;
    // A first reading of the options as typed, so that bad ones end the command before the engine
    // is loaded. units and limits are filled again below, once the sheet is known.
    if (!read_figure_options(typed.figures, units, limits)) return 1;
    if (!parse_angle("--angle", typed.angle_text, angle)) return 1;
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    EngineSheet sheet;
    if (!load_engine(sheet, typed.data_path, typed.name)) return 1;
    s.current_record = sheet.engine;
    s.cylinder_line = cylinder_line_of(sheet);
    CalcOptions options = typed;
    options.figures = sheet_figure_options(typed.figures, sheet);
    read_figure_options(options.figures, units, limits); // the sheet's values are good ones
    GearCondition condition;
    if (!read_gear_condition_options(typed.condition, sheet, s.cylinder_line, condition)) return 1;
    // Both names are tested before anything is calculated or written, so a refusal leaves
    // results.txt and valve.bin as they were.
    if (!output_spares_data_file(RESULTS_FILE_NAME, options.data_path,
                                 "results.txt, which calc writes,") ||
        !output_spares_data_file(VALVE_FILE_NAME, options.data_path,
                                 "valve.bin, which calc writes,"))
        return 1;

    calculate_and_centre(s, angle);
    // When this write fails the command ends here, and valve.bin is not touched.
    if (report_file_failure(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN),
                            RESULTS_FILE_NAME))
        return 1;
    NotchFigures notch = notch_figures_of_run(s, angle, limits);
    // The trailer is put into the state first, because write_valve_file takes what it writes from
    // there.
    put_valve_trailer(s);
    if (report_file_failure(write_valve_file(s, VALVE_FILE_NAME), VALVE_FILE_NAME)) return 1;

    // the files keep the drawn gear with its valve centred; the figures shown are the gear's
    // as it stands
    auto standing = std::make_unique<MechanismState>();
    const bool drawn = is_as_drawn(condition);
    // The gear in its condition is calculated in a state of its own, which takes just the record
    // and the cylinder line from s. notch is replaced too, so that the checks and the exit status
    // go with the figures shown.
    if (!drawn) {
        standing->current_record = s.current_record;
        standing->cylinder_line = s.cylinder_line;
        calculate_in_condition(*standing, angle, condition);
        notch = notch_figures_of_run(*standing, angle, limits);
    }
    const MechanismState& shown = drawn ? s : *standing;
    // Lengths are labelled in the text when the units were typed or came with the sheet, as
    // options.figures holds both by now.
    if (options.json)
        print_json(shown, notch, units, condition);
    else
        print_text(shown, notch, units, !options.figures.units.empty(), condition);
    // Warnings go to standard error, which keeps the standard output of --json a single object
    // that can be parsed.
    std::vector<std::string> failures = describe_run_failures(shown);
    for (const std::string& line : failures)
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    warn_checks(notch.checks);
    // Status 3 still leaves both files written and the figures printed; it tells a script not to
    // rely on them.
    return failures.empty() && !any_meaningless(notch.checks) ? 0 : 3;
}
