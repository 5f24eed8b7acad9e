// commands/command_line.h: the options of every batch command, each command set up by one
// function beside the others, and what each runs once the command line has chosen it.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

struct BatchCommand {
    CLI::App* command;        // parsed() once the command line has chosen it
    std::function<int()> run; // runs it on the parsed options; returns the exit status
};

// Refuses an empty file or folder name with a message naming the option, as the other
// options' faults are named, rather than leaving the system's "No such file" to say it.
CLI::Validator non_empty_path();

// Adds calc, sweep, events, render, records list/export/import, tune, workbench, sensitivity
// and tolerance to app.
std::vector<BatchCommand> add_batch_commands(CLI::App& app);
