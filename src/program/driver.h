// program/driver.h: the interactive program from the title screen to quit.
// Needs a graphics back end (window or headless) chosen by the options.
#pragma once

#include <string>

struct InteractiveOptions {
    bool headless = false; // run on the in-memory screen
    std::string keys_path; // key script for the headless run ("-" for standard input)
    std::string shots_dir; // where the headless run writes its pictures; empty for none
};

// Runs the whole program; returns the exit status (2 for a bad key file or picture folder,
// before anything starts); otherwise it ends through end_program.
int run_interactive(const InteractiveOptions& options);
