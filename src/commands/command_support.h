// commands/command_support.h: what the batch commands share: reading the engine, parsing
// numbers, JSON figures.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include <vector>

#include "core/engine_sheet.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "records/engine_name.h"

// The batch commands take lifting-arm angles relative to mid gear within this many degrees
// either way: the lifting arm cannot turn past a quarter turn from mid gear.
constexpr double MAX_LIFTING_ARM_DEG = 90;

// Parses a decimal number written as people write one, and nothing else: an optional sign,
// digits with at most one point, an optional exponent ("-12.5", "+.5", "2e1"); no blanks,
// no hexadecimal, no inf or nan. A value too small for a double reads as the nearest one
// (1e-320 as that subnormal, 1e-400 as 0); one too large is refused. False, and nothing said,
// for anything else.
bool parse_decimal(const std::string& text, double& value);
// Parses a whole number of decimal digits, with an optional sign, that fits an int.
bool parse_whole_number(const std::string& text, int& value);

constexpr int MAX_THREADS = 1024;
// --threads: 1 to MAX_THREADS, or an empty text for every core (0); prints the error.
bool parse_threads(const std::string& text, int& threads);

enum class AngleText { ANGLE, NOT_A_NUMBER, OUT_OF_RANGE };
// parse_decimal for a lifting-arm angle: refuses one past MAX_LIFTING_ARM_DEG either way.
AngleText read_angle(const std::string& text, double& angle);
// read_angle, with a clear error naming the option for anything but an angle.
bool parse_angle(const char* option, const std::string& text, double& angle);

// Whether the file name of path (what follows its last '/') is more than the extension and
// ends in it, in any case: "a.PNG" ends in ".png", ".png" does not.
bool has_extension(const std::string& path, const std::string& extension);

// Reads the data file and loads into engine the engine the batch commands choose for name
// (EngineChoice of records/engine_name.h: the full name, else the only one that begins with it
// or agrees in four characters), decoding only that record. Prints the error and returns false when
// none or more than one is chosen; the stored names are listed.
bool load_engine_read_only(EngineRecord& engine, const std::string& data_path,
                           const std::string& name);

// Loads the engine an engine argument names: a sheet (records/sheet_file.h: "FILE.json" or
// "FILE.json#NAME"), or the stored engine load_engine_read_only chooses with the sections the
// data file's sections file keeps of it. Prints the errors and returns false.
bool load_engine(EngineSheet& sheet, const std::string& data_path, const std::string& name);

// The sections file beside a data file (records/sheet_file.h), read under the data file's lock
// before the data file is changed, so that one that cannot be read stops the change before
// anything is written; then written after it.
struct HeldSections {
    std::string data_path;
    std::vector<EngineSheet> all;
};
// Reads them; says why not, and that nothing (what_fails) was done.
bool read_held_sections(const std::string& data_path, HeldSections& held, const char* what_fails);
// Writes: the sections file. Says on standard error when it cannot, and that the records have
// changed all the same.
bool write_held_sections(const HeldSections& held);

// Says on standard error why a choice failed: no engine (the names are listed) or several
// that agree for the choice (those are listed). names are all stored names
// in file order, for the first case.
void report_failed_choice(const std::string& data_path, const EngineChoice& choice,
                          const std::vector<std::string>& names);

// Refuses an output path that names the data file itself (the same file by device and inode,
// whatever the spelling): says "<what> names the data file ..." and returns false.
bool output_spares_data_file(const std::string& output, const std::string& data_path,
                             const char* what);

// A figure for JSON: not-a-number and infinities become null.
nlohmann::json json_number(double value);

// The events, lead and maximum opening of one cylinder end, named as calc --json names them.
nlohmann::ordered_json cylinder_end_json(const double events[EVENT_COUNT],
                                         const ValveSummary& summary, bool head_end);
