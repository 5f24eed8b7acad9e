// commands/command_support.cpp: reading the engine, parsing numbers, JSON figures.
// Needs the record file's read-only helpers.
#include "commands/command_support.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/state.h"
#include "records/engine_file.h"

namespace {
// The length of the run of decimal digits at text[at...].
size_t digits_at(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - at;
}

// Whether text is [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point. strtod takes more (blanks, hexadecimal, inf, nan), so this decides what is a number.
bool is_decimal_text(const std::string& text) {
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    size_t whole = digits_at(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digits_at(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        size_t exponent = digits_at(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}
} // namespace

bool parse_decimal(const std::string& text, double& value) {
    if (!is_decimal_text(text)) return false;
    // NOTE: the program never sets a locale, so strtod reads the point as the decimal point.
    // An overflow comes back infinite; an underflow (a subnormal or zero) is the nearest
    // double, though strtod marks it with ERANGE too.
    double parsed = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parse_whole_number(const std::string& text, int& value) {
    size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == sign || digits_at(text, sign) != text.size() - sign) return false;
    int parsed = 0;
    const char* first = text.c_str() + (text[0] == '+' ? 1 : 0); // from_chars takes no plus
    auto result = std::from_chars(first, text.c_str() + text.size(), parsed);
    if (result.ec != std::errc()) return false;
    value = parsed;
    return true;
}

AngleText read_angle(const std::string& text, double& angle) {
    double parsed = 0;
    if (!parse_decimal(text, parsed)) return AngleText::NOT_A_NUMBER;
    if (std::fabs(parsed) > MAX_LIFTING_ARM_DEG) return AngleText::OUT_OF_RANGE;
    angle = parsed;
    return AngleText::ANGLE;
}

bool parse_angle(const char* option, const std::string& text, double& angle) {
    switch (read_angle(text, angle)) {
    case AngleText::ANGLE:
        return true;
    case AngleText::NOT_A_NUMBER:
        std::fprintf(stderr, "valvegear: '%s' is not an angle in degrees\n", text.c_str());
        return false;
    case AngleText::OUT_OF_RANGE:
        break;
    }
    std::fprintf(stderr,
                 "valvegear: %s %s: the lifting arm turns at most %g degrees either way from "
                 "mid gear; give an angle from %g to %g\n",
                 option, text.c_str(), MAX_LIFTING_ARM_DEG, -MAX_LIFTING_ARM_DEG,
                 MAX_LIFTING_ARM_DEG);
    return false;
}

bool has_extension(const std::string& path, const std::string& extension) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() <= extension.size()) return false;
    for (size_t k = 0; k < extension.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + k])) !=
            std::tolower(static_cast<unsigned char>(extension[k])))
            return false;
    return true;
}

bool read_records_or_report(const std::string& data_path, std::vector<EngineRecord>& records) {
    std::string error;
    if (read_all_records(data_path, records, error)) return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return false;
}

bool load_engine_read_only(EngineRecord& engine, const std::string& data_path,
                           const std::string& name) {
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
    engine = records[index];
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
