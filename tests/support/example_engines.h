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

// A fresh, zeroed mechanism state with the engine in current_record.
std::unique_ptr<MechanismState> example_state(const ExampleEngine& engine);

// A fresh empty directory under the system's temporary folder.
std::string make_temp_dir();
// The whole content of a file ("" when it cannot be read).
std::string read_file_bytes(const std::string& path);
