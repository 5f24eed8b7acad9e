// commands/command_support.h: what the batch commands share: reading the engine, parsing
// numbers, JSON figures.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Parses a whole decimal number (finite); prints a clear error and returns false otherwise.
bool parse_angle(const std::string& text, double& angle);

// Opens the data file read-only and loads into current_record the engine that the load
// command would choose for name (first four characters, case-sensitive). Prints the error
// (with the stored names for an unknown engine) and returns false when there is none.
bool load_engine_read_only(const std::string& data_path, const std::string& name);

// A figure for JSON: not-a-number and infinities become null.
nlohmann::json json_number(double value);
