// commands/sensitivity_command.h: which dimensions a builder must make accurately: the change
// of every event of both cylinder ends per unit change of each dimension, most influential
// first, as a table, CSV or JSON.
#pragma once

#include <string>

#include "commands/figure_output.h"
#include "records/data_file.h"

struct SensitivityOptions {
    std::string name; // engine, chosen by its first four characters
    std::string data_path = ENGINE_DATA_FILE;
    std::string angle_text; // lifting-arm angle relative to mid gear, degrees; may be empty
    std::string cutoffs;    // "25,50,75" or "15,25,...,75": also the forward-gear notches of
                            //   these mean cut-offs
    bool csv = false;
    bool json = false;
    FigureOptions figures;          // the units the lengths are labelled with
    FullGearOptions full_gear;      // where full gear is, for a cut-off of full
    GearConditionOptions condition; // the valve as set; empty: centred at every notch
};

// Runs the command; returns the exit status (0, 1 on errors, 3 when the engine as it stands
// cannot be placed at a setting, an asked cut-off is not reached, or a derivative could not be
// taken).
int run_sensitivity_command(const SensitivityOptions& options);
