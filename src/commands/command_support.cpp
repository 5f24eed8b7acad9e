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

bool parse_angle(const std::string& text, double& angle) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(start, &end);
    if (text.empty() || end == start || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        std::fprintf(stderr, "valvegear: '%s' is not an angle in degrees\n", text.c_str());
        return false;
    }
    angle = value;
    return true;
}

bool load_engine_read_only(const std::string& data_path, const std::string& name) {
    std::vector<EngineRecord> records;
    std::string error;
    if (!read_all_records(data_path, records, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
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
