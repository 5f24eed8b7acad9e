// commands/calc_command.h: the batch calculation of one engine at one lifting-arm angle.
#pragma once

#include <string>

#include "commands/figure_output.h"
#include "records/data_file.h"

struct CalcOptions {
    std::string name;       // engine: its full name, or its first four characters
    std::string angle_text; // lifting-arm angle relative to mid gear, degrees
    std::string data_path = ENGINE_DATA_FILE;
    bool json = false;
    FigureOptions figures;          // units and the limits of the checks
    GearConditionOptions condition; // the valve as set, the axle's rise; empty: as drawn, as
                                    // results.txt always is
};

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed or a
// check makes the figures meaningless).
int run_calc_command(const CalcOptions& options);
