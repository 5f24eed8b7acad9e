// commands/command_support.cpp: reading the engine, parsing numbers, JSON figures.
// Needs the record file's read-only helpers.
#include "commands/command_support.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "platform/atomic_file.h"
#include "records/engine_file.h"
#include "records/sheet_file.h"
#include "records/sheet_sections.h"

namespace {
// The length of the run of decimal digits at text[at...].
size_t digits_at(const std::string& text, size_t at) {
    // An index at the very end of the text gives 0, so callers may ask just past a sign, point or
    // exponent letter without first checking that anything follows.
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - at;
}

// Whether text is [+-] digits [. digits] [e [+-] digits], with a digit before or after the
// point. strtod takes more (blanks, hexadecimal, inf, nan), so this decides what is a number.
bool is_decimal_text(const std::string& text) {
    // From here on, at is the first character not yet accepted. For "-12.5e3" it goes from 1 past
    // the sign to 3 past "12", 5 past ".5", 6 past the e and 7 past the exponent, which is the
    // size, so the text passes.
    size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    size_t whole = digits_at(text, at);
    at += whole;
    size_t fraction = 0;
    // The point is consumed even when no digit follows, so "5." is accepted; a lone "." falls to
    // the digit count below.
    if (at < text.size() && text[at] == '.') {
        fraction = digits_at(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        size_t exponent = digits_at(text, at);
        // Without this "2e" or "2e+" would pass, and strtod would read the 2 and silently drop the
        // rest.
        if (exponent == 0) return false;
        at += exponent;
    }
    // Leftover characters refuse the text, as in "1.2.3" or "5 ", where strtod would stop early
    // and still give a number.
    return at == text.size();
}
} // namespace

// The value is written only on success, so a caller's earlier value survives a refused text.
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
    // Refuses an empty text and a bare sign, then anything whose digits do not run to the end,
    // such as "12x" or "1.0".
    if (text.size() == sign || digits_at(text, sign) != text.size() - sign) return false;
    int parsed = 0;
    // The check above has ruled out an empty text, so text[0] is a real character. A minus is left
    // in place for from_chars to read.
    const char* first = text.c_str() + (text[0] == '+' ? 1 : 0); // from_chars takes no plus
    auto result = std::from_chars(first, text.c_str() + text.size(), parsed);
    // The form is already checked, so what can still fail here is the range: one past the largest
    // int is refused, and value stays as it was.
    if (result.ec != std::errc()) return false;
    value = parsed;
    return true;
}

bool parse_threads(const std::string& text, int& threads) {
    // Zero is set first because an empty text returns with it. After a refusal threads may hold
    // the number refused, 2000 for instance, so callers must go by the result.
    threads = 0;
    if (text.empty()) return true;
    if (parse_whole_number(text, threads) && threads >= 1 && threads <= MAX_THREADS) return true;
    std::fprintf(stderr, "valvegear: --threads must be 1 to %d, not '%s'\n", MAX_THREADS,
                 text.c_str());
    return false;
}

AngleText read_angle(const std::string& text, double& angle) {
    double parsed = 0;
    if (!parse_decimal(text, parsed)) return AngleText::NOT_A_NUMBER;
    // The limit itself is allowed: 90 and -90 pass, -90.5 does not. The angle is left alone on
    // either refusal.
    if (std::fabs(parsed) > MAX_LIFTING_ARM_DEG) return AngleText::OUT_OF_RANGE;
    angle = parsed;
    return AngleText::ANGLE;
}

bool parse_angle(const char* option, const std::string& text, double& angle) {
    // The two refusals get different messages; the out-of-range case leaves the switch for the one
    // below it.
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
    // The folders are cut off first, or "out/.png" would count as having a name before its
    // extension.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // This also keeps the subtraction in the loop below from wrapping around, since both sizes are
    // unsigned.
    if (name.size() <= extension.size()) return false;
    // Compares the tail of the name: for "a.PNG" and ".png" it starts at index 1. The casts are
    // needed because tolower is undefined for negative char values.
    for (size_t k = 0; k < extension.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - extension.size() + k])) !=
            std::tolower(static_cast<unsigned char>(extension[k])))
            return false;
    return true;
}

namespace {

// Every stored name in file order, for a message; an unreadable file lists what it gave.
std::vector<std::string> stored_names(int fd, const std::string& data_path) {
    std::vector<std::string> names;
    std::string error;
    scan_names(
        fd, data_path,
        [&](const unsigned char* field, size_t) {
            names.push_back(stored_name(field));
            return true;
        },
        error);
    return names;
}

// The choice among the names of the open data file, and the chosen record read and decoded.
bool choose_in_file(int fd, const std::string& data_path, EngineChoice& choice,
                    EngineRecord& record, std::string& error) {
    if (!scan_names(
            fd, data_path,
            [&](const unsigned char* field, size_t k) { return choice.consider_record(k, field); },
            error))
        return false;
    // True means only that the file could be read. With nothing chosen, record is left untouched,
    // so the caller must look at chosen() before using it.
    if (choice.chosen() < 0) return true;
    unsigned char bytes[ENGINE_RECORD_SIZE];
    ssize_t got = read_records(fd, choice.chosen(), 1, bytes);
    if (got != 1) {
        // Reaching the end of a file is no system error and sets no errno, so one is supplied
        // before the failure is reported.
        if (got == 0) errno = EIO; // the file got shorter under us
        return report_read_error(data_path, error);
    }
    decode_record(bytes, record);
    return true;
}

} // namespace

void report_failed_choice(const std::string& data_path, const EngineChoice& choice,
                          const std::vector<std::string>& names) {
    const std::string asked = printable_name(choice.asked);
    // The ambiguous case lists its own candidates and never looks at names, so a caller may pass
    // an empty list for it.
    if (choice.ambiguous()) {
        std::fprintf(stderr,
                     "valvegear: '%s' is no stored name, and %zu stored engines %s; give one of "
                     "them in full:\n",
                     asked.c_str(), choice.candidates().size(),
                     choice.asked.size() < LOAD_MATCH_LENGTH
                         ? "begin with it"
                         : "agree with its first four characters");
        for (const std::string& name : choice.candidate_names())
            std::fprintf(stderr, "  %s\n", printable_name(name).c_str());
        return;
    }
    // The line is left open here; the branches below finish it, either with the note on an empty
    // file or with the list.
    std::fprintf(stderr, "valvegear: no engine in %s matches '%s'", data_path.c_str(),
                 asked.c_str());
    if (names.empty()) {
        std::fprintf(stderr, " (the file holds no engines)\n");
        return;
    }
    std::fprintf(stderr, "; stored engines:\n");
    for (const std::string& name : names)
        std::fprintf(stderr, "  %s\n", printable_name(name).c_str());
}

// NOTE: the names are compared where they lie in the blocks read; only the chosen record is
// read whole and decoded
bool load_engine_read_only(EngineRecord& record, const std::string& data_path,
                           const std::string& name) {
    std::string error;
    int fd = open_data_for_reading(data_path, error);
    EngineChoice choice(name);
    bool read = fd >= 0 && choose_in_file(fd, data_path, choice, record, error);
    // A failed choice is told apart from a failed read. Only when nothing matched is the file
    // scanned again for its names, which has to happen before the descriptor is closed.
    if (read && choice.chosen() < 0)
        report_failed_choice(data_path, choice,
                             choice.ambiguous() ? std::vector<std::string>{}
                                                : stored_names(fd, data_path));
    if (fd >= 0) close_data_descriptor(fd);
    if (!read) std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return read && choice.chosen() >= 0;
}

bool load_engine(EngineSheet& sheet, const std::string& data_path, const std::string& name) {
    // Starts from an empty sheet, so nothing of an engine loaded into it earlier can remain.
    sheet = EngineSheet{};
    std::vector<std::string> errors;
    bool loaded = false;
    std::string source = name;
    if (is_sheet_argument(name)) {
        loaded = load_sheet_argument(name, sheet, errors);
    } else {
        // Returns at once because the failure has already been printed.
        if (!load_engine_read_only(sheet.engine, data_path, name)) return false;
        loaded = add_stored_sections(data_path, sheet, errors);
        // Faults found from here on are reported against the sections file rather than the name
        // the user gave.
        source = sections_path(data_path);
        // the sections were checked without the dimensions they go with
        for (const SheetFault& f : loaded ? sheet_faults(sheet) : std::vector<SheetFault>{}) {
            errors.push_back(source + ": " + printable_name(sheet.engine.name) + ": " + f.place +
                             ": " + f.what);
            // The list of faults was fixed when the loop began, so clearing loaded here does not
            // cut it short and they are all reported.
            loaded = false;
        }
    }
    for (const std::string& line : errors)
        std::fprintf(stderr, "valvegear: %s\n", line.c_str());
    return loaded;
}

bool read_held_sections(const std::string& data_path, HeldSections& held, const char* what_fails) {
    // Kept so that write_held_sections later writes beside the same data file these sections were
    // read from.
    held.data_path = data_path;
    std::vector<std::string> errors;
    if (read_sections(data_path, held.all, errors)) return true;
    for (const std::string& line : errors)
        std::fprintf(stderr, "valvegear: %s\n", line.c_str());
    // This promise holds only if the caller has not yet changed the data file, so the sections
    // must be read first.
    std::fprintf(stderr, "valvegear: %s; %s is unchanged\n", what_fails, data_path.c_str());
    return false;
}

bool write_held_sections(const HeldSections& held) {
    std::string error;
    if (write_sections(held.data_path, held.all, error)) return true;
    // By now the data file has been changed, so the message says which of the two files is behind
    // instead of claiming that nothing happened.
    std::fprintf(stderr,
                 "valvegear: %s\nvalvegear: %s is changed, but the sections of its engines in %s "
                 "are not\n",
                 error.c_str(), held.data_path.c_str(), sections_path(held.data_path).c_str());
    return false;
}

bool output_spares_data_file(const std::string& output, const std::string& data_path,
                             const char* what) {
    // Call this before opening the output for writing, since the message promises that nothing was
    // written.
    if (!same_file(output, data_path)) return true;
    std::fprintf(stderr, "valvegear: %s names the data file %s itself; nothing written\n", what,
                 data_path.c_str());
    return false;
}

nlohmann::json json_number(double value) {
    // JSON has no way to write infinities or not-a-number.
    if (!std::isfinite(value)) return nullptr;
    return value;
}

nlohmann::ordered_json cylinder_end_json(const double events[EVENT_COUNT],
                                         const ValveSummary& summary, bool head_end) {
    // The four events of an end are taken as consecutive indices: compression, admission, cut-off,
    // exhaust. Reordering the event constants would put figures under the wrong names.
    const int first = head_end ? HEAD_COMPRESSION : CRANK_COMPRESSION; // the end's four events
    double lead = head_end ? summary.lead_head_end : summary.lead_crank_end;
    double max_opening = head_end ? summary.max_opening_head_end : summary.max_opening_crank_end;
    // An ordered object keeps the keys as listed here, so compression comes after exhaust although
    // its index is the first of the four.
    return {{"admission", json_number(events[first + 1])},
            {"cut_off", json_number(events[first + 2])},
            {"exhaust", json_number(events[first + 3])},
            {"compression", json_number(events[first])},
            {"lead", json_number(lead)},
            {"max_opening", json_number(max_opening)}};
}
