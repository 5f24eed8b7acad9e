// commands/command_support.cpp: reading the engine, parsing numbers, JSON figures.
// Needs the record file's read-only helpers.
#include "commands/command_support.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "records/engine_file.h"

bool parse_decimal(const std::string& text, double& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(start, &end);
    if (text.empty() || end == start || *end != '\0' || errno == ERANGE || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool parse_angle(const std::string& text, double& angle) {
    if (parse_decimal(text, angle)) return true;
    std::fprintf(stderr, "valvegear: '%s' is not an angle in degrees\n", text.c_str());
    return false;
}

bool read_records_or_report(const std::string& data_path, std::vector<EngineRecord>& records) {
    std::string error;
    if (read_all_records(data_path, records, error)) return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return false;
}

bool load_engine_read_only(const std::string& data_path, const std::string& name) {
    std::vector<EngineRecord> records;
    if (!read_records_or_report(data_path, records)) return false;
    int index = find_engine_for_load(records, name.c_str());
    if (index < 0) {
        std::fprintf(stderr, "valvegear: no engine in %s matches '%s'", data_path.c_str(),
                     name.c_str());
        if (records.empty()) {
            std::fprintf(stderr, " (the file holds no engines)\n");
        } else {
            std::fprintf(stderr, "; stored engines:\n");
            for (const EngineRecord& r : records) std::fprintf(stderr, "  %s\n", r.name);
        }
        return false;
    }
    current_record = records[index];
    return true;
}

nlohmann::json json_number(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

nlohmann::ordered_json cylinder_end_json(const double events[EVENT_COUNT],
                                         const ValveSummary& summary, bool head_end) {
    const int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION; // the end's four events
    double lead = head_end ? summary.lead_head_end : summary.lead_crank_end;
    double max_opening = head_end ? summary.max_opening_head_end : summary.max_opening_crank_end;
    return {{"admission", json_number(events[first + 1])},
            {"cut_off", json_number(events[first + 2])},
            {"exhaust", json_number(events[first + 3])},
            {"compression", json_number(events[first])},
            {"lead", json_number(lead)},
            {"max_opening", json_number(max_opening)}};
}
