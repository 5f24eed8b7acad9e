// commands/command_support.h: what the batch commands share: reading the engine, parsing
// numbers, JSON figures.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include <vector>

#include "core/state.h"
#include "core/valve_events.h"

// Parses a whole finite decimal number; false (and nothing said) otherwise.
bool parse_decimal(const std::string& text, double& value);
// parse_decimal, with a clear error for anything else.
bool parse_angle(const std::string& text, double& angle);

// Every whole record of the data file, read-only; prints the failure and returns false.
bool read_records_or_report(const std::string& data_path, std::vector<EngineRecord>& records);

// Opens the data file read-only and loads into current_record the engine that the load
// command would choose for name (first four characters, case-sensitive). Prints the error
// (with the stored names for an unknown engine) and returns false when there is none.
bool load_engine_read_only(const std::string& data_path, const std::string& name);

// A figure for JSON: not-a-number and infinities become null.
nlohmann::json json_number(double value);

// The events, lead and maximum opening of one cylinder end, named as calc --json names them.
nlohmann::ordered_json cylinder_end_json(const double events[EVENT_COUNT],
                                         const ValveSummary& summary, bool head_end);
