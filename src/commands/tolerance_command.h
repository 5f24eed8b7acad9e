// commands/tolerance_command.h: a Monte Carlo of making the gear: every dimension made within
// its tolerance, the spread of each event of both cylinder ends, and the dimensions that
// cause most of it.
#pragma once

#include <string>
#include <vector>

#include "commands/figure_output.h"
#include "core/tolerance.h"
#include "records/data_file.h"

constexpr double TOLERANCE_DEFAULT = 0.002; // plus or minus, engine units, on every length
constexpr int TOLERANCE_DEFAULT_SAMPLES = 10000;
constexpr int TOLERANCE_MAX_SAMPLES = 100000; // the figures of every sample are kept
constexpr int TOLERANCE_MAX_THREADS = 1024;
constexpr int TOLERANCE_DEFAULT_SEED = 1;
constexpr int TOLERANCE_SHOWN_CONTRIBUTORS = 3; // dimensions named per figure
constexpr double PROGRESS_AFTER_SECONDS = 1;    // a run this long shows its progress

struct ToleranceOptions {
    std::string name; // engine, chosen by its first four characters
    std::string data_path = ENGINE_DATA_FILE;
    std::string angle_text;
    std::string tolerance_text = csv_number(TOLERANCE_DEFAULT); // on every length, engine units
    std::vector<std::string> per_dimension;                     // NAME=TOL, each dimension once
    std::string samples_text = std::to_string(TOLERANCE_DEFAULT_SAMPLES);
    std::string seed_text = std::to_string(TOLERANCE_DEFAULT_SEED);
    std::string distribution = "uniform"; // or normal
    std::string threads_text;             // empty: every core
    bool json = false;
    FigureOptions figures;          // the units the lengths are labelled with
    GearConditionOptions condition; // the valve as set; empty: centred at every notch
    PinClearanceOptions pins;       // over the sheet's pins section; none: every pin new
};

// The tolerance of every dimension: the switches none, link_backset_angle the angle a pin hole
// misplaced by the tolerance turns the link (length / link_pivot_to_eccentric_rod, in degrees),
// every other dimension the tolerance itself; then each NAME=TOL given. Prints the error.
bool plan_tolerances(const DimensionSet& d, double tolerance,
                     const std::vector<std::string>& per_dimension,
                     double tolerances[DIMENSION_COUNT]);

// Runs the command; returns the exit status (0, 1 on errors, 3 when the gear as drawn cannot
// be placed at the setting or some gears made could not be).
int run_tolerance_command(const ToleranceOptions& options);
