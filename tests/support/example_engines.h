// Test support: the bundled example engines, read from examples/engines.json.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/state.h"

struct ExampleEngine {
    std::string name;
    DimensionSet dimensions;
    double range_from_deg; // lifting-arm range the engine is meant for
    double range_to_deg;
};

const std::vector<ExampleEngine>& example_engines();
const ExampleEngine& example_engine(const std::string& name);

// A record named name (as much of it as the name field holds) with the dimensions dims.
EngineRecord record_of(const std::string& name, const DimensionSet& dims);
// The example engine of that name as a record.
EngineRecord record_of(const std::string& name);

// The record as the data file stores it.
std::string record_bytes(const EngineRecord& record);

// The Pacific with a suspension link too short to reach the radius rod at some settings.
DimensionSet short_link_pacific();

// A fresh, zeroed mechanism state with the engine in current_record.
std::unique_ptr<MechanismState> example_state(const ExampleEngine& engine);

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();
// A fresh directory holding a copy of examples/tor_data.dat.
std::string examples_dir();

// Every name under dir, folders included, relative to it and sorted; links are not followed.
std::vector<std::string> folder_tree(const std::string& dir);

// The whole content of a file ("" when it cannot be read).
std::string read_file_bytes(const std::string& path);
