// commands/sweep_command.h: the notching-up sweep: one engine calculated at a range of
// lifting-arm settings, as a table, CSV or JSON, with an optional plot of cut-off and lead
// that may compare it with a second engine.
#pragma once

#include <string>
#include <vector>

#include "commands/figure_output.h"
#include "design/sweep_rows.h"
#include "records/data_file.h"

constexpr int SWEEP_MAX_SETTINGS = 100000;

struct SweepOptions {
    std::string name;      // engine: its full name, or its first four characters
    std::string from_text; // first lifting-arm angle relative to mid gear, degrees
    std::string to_text;   // last one (reached, never passed)
    std::string step_text; // degrees between settings; negative to go down
    std::string data_path = ENGINE_DATA_FILE;
    bool csv = false;
    bool json = false;
    std::string plot_path;          // .svg, .png or .pdf, or empty for no plot
    bool compare = false;           // also draw compare_name's curves on the plot
    std::string compare_name;       // chosen as name is, from the same data file
    FigureOptions figures;          // units and the limits of the checks
    std::string threads_text;       // threads to calculate on (1 to MAX_THREADS); empty: every core
    GearConditionOptions condition; // the valve as set, the axle's rise or range; empty: drawn
};

// The settings from, from + step, ... up to to, each rounded to a billionth of a degree so
// that 0.1-degree steps give the angles a user would type. Returns false with the reason in
// error for a zero or too small step, a range the step never reaches the end of, or more
// than SWEEP_MAX_SETTINGS settings.
bool plan_sweep_settings(double from, double to, double step, std::vector<double>& settings,
                         std::string& error);

// The lifting-arm settings a command was given, as typed and as planned.
struct SweepRange {
    double from_deg;
    double to_deg;
    double step_deg;
    std::vector<double> settings; // plan_sweep_settings of the three
};

// Reads --from, --to and --step and plans their settings; prints the error and returns false.
bool parse_sweep_range(const std::string& from_text, const std::string& to_text,
                       const std::string& step_text, SweepRange& range);

// Runs the command; returns the exit status (0, 1 on errors, 3 when some setting of either
// engine failed).
int run_sweep_command(const SweepOptions& options);
