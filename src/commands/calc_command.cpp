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

#include "commands/command_support.h"
#include "core/calculation.h"
#include "core/result_files.h"
#include "core/run_report.h"
#include "core/state.h"
#include "core/summary_lines.h"
#include "core/valve_events.h"

namespace {
void print_text(const MechanismState& s, const ValveSummary& summary) {
    std::printf("  ENGINE: %s\n", s.current_record.name);
    std::printf("%s\n", lifting_arm_line(s).c_str());
    for (const SummaryLine& line : event_lines(s, summary)) std::printf("%s\n", line.text.c_str());
    for (const SummaryLine& line : calculated_value_lines(s))
        std::printf("%s\n", line.text.c_str());
}

void print_json(const MechanismState& s, const ValveSummary& summary) {
    nlohmann::json out;
    out["engine"] = s.current_record.name;
    out["lifting_arm_angle_deg"] = json_number(summary_degrees(s.lifting_arm_angle));
    out["mid_gear_angle_deg"] = json_number(summary_degrees(s.mid_gear_angle));
    out["crank_direction"] = s.crank_direction;
    out["head_end"] = cylinder_end_json(s.valve_events, summary, true);
    out["crank_end"] = cylinder_end_json(s.valve_events, summary, false);
    out["eccentric_rod_length"] = json_number(s.eccentric_rod_length);
    out["return_crank_length"] = json_number(s.return_crank_length);
    double foot_deg = summary_degrees(s.link_foot_angle);
    if (s.current_record.dimensions.admission_sign == 1)
        out["return_crank_lags_main_crank_deg"] = json_number(90 + foot_deg);
    else
        out["return_crank_leads_main_crank_deg"] = json_number(90 - foot_deg);
    out["die_deflection"] = json_number(s.die_deflection);
    out["link_angle_min_deg"] = json_number(summary_degrees(s.link_angle_min));
    out["link_angle_max_deg"] = json_number(summary_degrees(s.link_angle_max));
    out["failures"] = describe_run_failures(s);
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
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    if (!load_engine_read_only(s.current_record, options.data_path, options.name)) return 1;

    calculate_and_centre(s, angle);
    if (report_file_failure(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN),
                            RESULTS_FILE_NAME))
        return 1;
    ValveSummary summary = compute_valve_summary(s);
    put_valve_trailer(s);
    if (report_file_failure(write_valve_file(s, VALVE_FILE_NAME), VALVE_FILE_NAME)) return 1;

    if (options.json)
        print_json(s, summary);
    else
        print_text(s, summary);
    std::vector<std::string> failures = describe_run_failures(s);
    for (const std::string& line : failures) std::fprintf(stderr, "warning: %s\n", line.c_str());
    return failures.empty() ? 0 : 3;
}
