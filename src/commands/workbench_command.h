// commands/workbench_command.h: `valvegear workbench`: starts the design workbench, a program
// of its own beside this one, so that this program never loads a window toolkit for it.
#pragma once

#include <string>

#include "commands/figure_output.h"
#include "records/data_file.h"

struct WorkbenchOptions {
    std::string name; // engine, or empty for the first stored
    std::string data_path = ENGINE_DATA_FILE;
    FigureOptions figures; // --units and the check limits as typed; the workbench reads them
};

// The workbench program beside the running one ("" when the running one cannot be found).
std::string workbench_program_path();

// Replaces this process with the workbench; returns 1 with the reason only when it cannot.
int run_workbench_command(const WorkbenchOptions& options);
