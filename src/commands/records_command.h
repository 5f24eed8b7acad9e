// commands/records_command.h: the stored engines as text: list them, export them as JSON,
// import JSON into the data file.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

struct RecordsOptions {
    std::string data_path = "tor_data.dat";
    std::vector<std::string> names; // export: the engines to write (all when empty)
    std::string output_path;        // export: the file to write, or empty for standard output
    std::string import_path;        // import: the JSON file to read
};

// Each command returns the exit status: 0, or 1 with the reason on standard error.
int run_records_list(const RecordsOptions& options);
int run_records_export(const RecordsOptions& options);
// Checks the whole file first; then overwrites the record of each name or appends it, and
// replaces the data file in one step, so that it holds the old set or the new one.
int run_records_import(const RecordsOptions& options);

// What is wrong with a name the import would refuse (empty, too long, a control character,
// not UTF-8), or "" for a good one.
std::string engine_name_fault(const std::string& name);

// One engine of an engines file.
struct ImportedEngine {
    std::string name;
    DimensionSet dimensions;
};

// Reads the text of an engines file ({"engines": [{"name", "dimensions", and optionally
// "note" and "lifting_arm_range_deg"}]}). On failure returns false with every fault in
// faults, each as "label:line:column: place: what is wrong".
bool parse_engines_json(const std::string& text, const std::string& label,
                        std::vector<ImportedEngine>& engines, std::vector<std::string>& faults);

// The engines file of these records, in their order, names and dimensions only. On failure
// (a record that the import would not take back) returns false with one line per fault.
bool engines_json(const std::vector<EngineRecord>& records, const std::vector<int>& numbers,
                  std::string& text, std::vector<std::string>& faults);
