// commands/tune_command.h: evens out the two cylinder ends: changes chosen dimensions of an
// engine, within bounds, until its head-end and crank-end events agree over a range of settings.
#pragma once

#include <string>
#include <vector>

#include "commands/sweep_command.h"
#include "core/state.h"

constexpr int TUNE_DEFAULT_EVALUATIONS = 250; // calculations of the whole range, at most
constexpr int TUNE_MAX_EVALUATIONS = 100000;
constexpr double TUNE_STEP_TOLERANCE = 1e-6;  // of each variable's bound width
constexpr double TUNE_INITIAL_STEP = 0.1;     // of each variable's bound width
constexpr double TUNE_DEFAULT_BOUND = 0.1;    // default bounds: the value -10 % to +10 %
constexpr double TUNE_INFEASIBLE = 1e6;       // objective of a trial with a failed setting

struct TuneOptions {
    std::string name;                // engine, chosen by its first four characters
    std::string data_path = "tor_data.dat";
    std::vector<std::string> vary;   // dimension names; an entry may hold several, comma-separated
    std::string from_text;           // the range of lifting-arm settings, as sweep takes it
    std::string to_text;
    std::string step_text;
    std::string goal = "cutoff";     // cutoff, lead, release or all
    std::vector<std::string> bounds; // DIM=LO:HI
    bool store = false;              // store the tuned engine under store_name
    std::string store_name;
    bool json = false;
    std::string max_evaluations_text = std::to_string(TUNE_DEFAULT_EVALUATIONS); // 1 to TUNE_MAX_EVALUATIONS
    FigureOptions figures; // the units the lengths are labelled with
};

// What the ends are to agree on.
enum TuneGoal {
    GOAL_CUT_OFF = 1 << 0,
    GOAL_LEAD = 1 << 1,
    GOAL_RELEASE = 1 << 2,
    GOAL_ALL = GOAL_CUT_OFF | GOAL_LEAD | GOAL_RELEASE,
};

// One dimension the tuning may change, and the interval it stays in.
struct TuneVariable {
    int dimension; // index in DimensionSet
    double start;  // the engine's value
    double low;    // low < high, low <= start <= high
    double high;
};

struct TuneProblem {
    EngineRecord engine;
    std::vector<double> settings; // lifting-arm angles relative to mid gear, degrees
    int goal;                     // TuneGoal bits
    std::vector<TuneVariable> variables;
    int max_evaluations;
    bool show_progress; // a line on standard error after every evaluation
};

struct TuneResult {
    DimensionSet dimensions;      // the tuned engine's (the start's when nothing was better)
    double start_objective;       // mean square difference, (% of stroke)^2
    double objective;             // the same for the tuned engine
    int evaluations;              // calculations of the whole range, the start's included
    std::string stop_reason;      // why the optimiser stopped
    std::vector<SweepRow> before; // one row per setting
    std::vector<SweepRow> after;
};

// Sum over the goal's kinds of the squared head-end minus crank-end difference at one
// setting, in percent of stroke (the lead difference as 100 * lead difference / stroke).
// Not a number when the setting failed or a needed event was never reached.
double tune_setting_difference(const SweepRow& row, int goal, double stroke);

// Mean of tune_setting_difference over the rows, or not a number when any of them is.
double tune_objective(const std::vector<SweepRow>& rows, int goal, double stroke);

// Parses "cutoff", "lead", "release" or "all" into TuneGoal bits; 0 for anything else.
int parse_tune_goal(const std::string& text);

// Minimises tune_objective over the variables with NLopt's BOBYQA. The start must be
// feasible (tune_objective finite). Same problem, same result: nothing depends on timing.
TuneResult tune_engine(const TuneProblem& problem);
// The same, from the rows of the engine as it stands, already calculated over the settings.
TuneResult tune_engine(const TuneProblem& problem, const std::vector<SweepRow>& start_rows);

// Runs the command; returns the exit status (0, or 1 on errors).
int run_tune_command(const TuneOptions& options);
