// commands/check_command.h: the designer's layout rules for one engine: each rule's value,
// target and verdict, and the change of one dimension that meets a rule that fails.
#pragma once

#include <string>

#include "commands/figure_output.h"
#include "records/data_file.h"

struct CheckOptions {
    std::string name; // engine: its full name, or its first four characters
    std::string data_path = ENGINE_DATA_FILE;
    std::string range;     // "BACK:FORWARD", the reverser's range; empty: not known
    std::string lead_text; // the lead wanted, engine units; empty: not known
    std::string threads_text;
    bool json = false;
    FigureOptions figures; // units, the link slot and the swing limit
};

struct EngineRecord;
struct LayoutCheck;
// The rules' findings as check prints them, lengths labelled in units ("in", "mm" or empty).
void print_layout_check(const EngineRecord& engine, const LayoutCheck& check,
                        const std::string& units);

// Runs the command; returns the exit status (0 every rule holds, 1 on bad input, 3 when the
// gear cannot be placed, 4 when a rule fails).
int run_check_command(const CheckOptions& options);
