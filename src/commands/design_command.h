// commands/design_command.h: a first gear from the designer's requirements, written as an
// engine sheet or stored in the data file, with the rule that set each dimension.
#pragma once

#include <string>
#include <vector>

#include "records/data_file.h"

// The requirements as typed; an empty text: not given (the requirements file's, or none).
struct DesignOptions {
    std::string name;
    std::string requirements_path; // a JSON file of the same fields
    std::string stroke, connecting_rod, lap, lead, port, travel, full_gear_cutoff;
    std::string exhaust_lap, admission, support, valve_height, link_x;
    std::string inclination, offset, units, range, link_swing_limit;
    std::string output_path; // the sheet to write
    bool store = false;      // append to the data file instead
    std::string data_path = ENGINE_DATA_FILE;
    std::string threads_text;
};

// Runs the command; returns the exit status (0 made and every rule holds, 1 on bad input or
// requirements that conflict (each named with what would resolve it), 4 when the result
// breaks a rule).
int run_design_command(const DesignOptions& options);
