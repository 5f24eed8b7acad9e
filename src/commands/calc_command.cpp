// commands/calc_command.cpp: the batch calculation of one engine at one lifting-arm angle.
// Reads the data file only; writes results.txt and valve.bin as a session that shows the
// summary once and quits would.
#include "commands/calc_command.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "commands/command_support.h"
#include "core/calculation.h"
#include "core/result_files.h"
#include "core/run_report.h"
#include "core/state.h"
#include "core/summary_lines.h"
#include "core/valve_events.h"

namespace {
void print_text(const ValveSummary& summary) {
    std::printf("  ENGINE: %s\n", current_record.name);
    std::printf("%s\n", lifting_arm_line().c_str());
    for (const SummaryLine& line : event_lines(summary)) std::printf("%s\n", line.text.c_str());
    for (const SummaryLine& line : calculated_value_lines()) std::printf("%s\n", line.text.c_str());
}

void print_json(const ValveSummary& s) {
    nlohmann::json out;
    out["engine"] = current_record.name;
    out["lifting_arm_angle_deg"] = json_number(summary_degrees(lifting_arm_angle));
    out["mid_gear_angle_deg"] = json_number(summary_degrees(mid_gear_angle));
    out["crank_direction"] = crank_direction;
    out["head_end"] = cylinder_end_json(valve_events, s, true);
    out["crank_end"] = cylinder_end_json(valve_events, s, false);
    out["eccentric_rod_length"] = json_number(eccentric_rod_length);
    out["return_crank_length"] = json_number(return_crank_length);
    double foot_deg = summary_degrees(link_foot_angle);
    if (current_record.dimensions.admission_sign == 1)
        out["return_crank_lags_main_crank_deg"] = json_number(90 + foot_deg);
    else
        out["return_crank_leads_main_crank_deg"] = json_number(90 - foot_deg);
    out["die_deflection"] = json_number(die_deflection);
    out["link_angle_min_deg"] = json_number(summary_degrees(link_angle_min));
    out["link_angle_max_deg"] = json_number(summary_degrees(link_angle_max));
    out["failures"] = describe_run_failures();
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

bool report_file_failure(FileResult result, const char* path) {
    if (result == FileResult::OK) return false;
    std::fprintf(stderr, "valvegear: cannot %s %s: %s\n",
                 result == FileResult::OPEN_FAILED ? "open" : "write", path, std::strerror(errno));
    return true;
}
} // namespace

int run_calc_command(const CalcOptions& options) {
    double angle;
    if (!parse_angle("--angle", options.angle_text, angle)) return 1;
    if (!load_engine_read_only(options.data_path, options.name)) return 1;

    calculate_at_angle(angle);
    if (report_file_failure(write_results_file(RESULTS_FILE_NAME, ResultsRows::RUN),
                            RESULTS_FILE_NAME))
        return 1;
    ValveSummary summary = compute_valve_summary();
    if (report_file_failure(write_valve_file(VALVE_FILE_NAME), VALVE_FILE_NAME)) return 1;

    if (options.json)
        print_json(summary);
    else
        print_text(summary);
    std::vector<std::string> failures = describe_run_failures();
    for (const std::string& line : failures) std::fprintf(stderr, "warning: %s\n", line.c_str());
    return failures.empty() ? 0 : 3;
}
