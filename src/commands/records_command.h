// commands/records_command.h: the stored engines as text: list them, export them as JSON,
// import JSON into the data file, delete and rename them.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "records/data_file.h"
#include "records/engines_json.h"

struct RecordsOptions {
    std::string data_path = ENGINE_DATA_FILE;
    std::vector<std::string> names; // export: the engines to write (all when empty)
    std::string output_path;        // export: the file to write, or empty for standard output
    std::string import_path;        // import: the JSON file to read
    std::string name;               // delete, rename: the engine's exact name
    bool yes = false;               // delete, rename: a name that only begins one will do
    std::string new_name;           // rename: its new name
};

// Each command returns the exit status: 0, or 1 with the reason on standard error. Those that
// change the data file hold the writers' lock from their reading to their writing, and
// replace the file in one step, so that it holds the old set or the new one.
int run_records_list(const RecordsOptions& options);
int run_records_export(const RecordsOptions& options);
// Checks the whole file first; then overwrites the record of each name or appends it.
int run_records_import(const RecordsOptions& options);
int run_records_delete(const RecordsOptions& options);
int run_records_rename(const RecordsOptions& options);
