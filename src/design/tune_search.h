// design/tune_search.h: evens out the two cylinder ends: changes chosen dimensions of an
// engine, within bounds and the designer's limits, until its head-end and crank-end events
// agree over a range of settings; then rounds them to a machining step and says what that costs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/indicator.h"
#include "core/state.h"
#include "design/sweep_rows.h"

constexpr int TUNE_DEFAULT_EVALUATIONS = 250; // calculations of the whole range, at most
constexpr int TUNE_MAX_EVALUATIONS = 100000;
constexpr double TUNE_STEP_TOLERANCE = 1e-6;    // of each variable's bound width
constexpr double TUNE_INITIAL_STEP = 0.1;       // of each variable's bound width
constexpr double TUNE_DEFAULT_BOUND = 0.1;      // default bounds: the value -10 % to +10 %
constexpr double TUNE_INFEASIBLE = 1e6;         // objective of a trial with a failed setting
constexpr double TUNE_ON_BOUND = 1e-3;          // of a bound width: a value this near is on it
constexpr double TUNE_DEFAULT_ROUND = 0.001;    // engine units: the machining step of a length
constexpr double TUNE_ANGLE_ROUND = 0.01;       // degrees: the step of link_backset_angle
constexpr size_t TUNE_MAX_CORNER_VARIABLES = 6; // rounding tries the grid's corners up to this many

// What the ends are to agree on: the head-end minus crank-end difference of each kind, in
// percent of stroke, squared and added with equal weights.
enum TuneGoal {
    GOAL_CUT_OFF = 1 << 0,
    GOAL_LEAD = 1 << 1, // as 100 * lead difference / stroke
    GOAL_RELEASE = 1 << 2,
    GOAL_COMPRESSION = 1 << 3,
    GOAL_ALL = GOAL_CUT_OFF | GOAL_LEAD | GOAL_RELEASE | GOAL_COMPRESSION,
    // the ideal cards' indicated work, in percent of the two ends' mean (tune_work_imbalance);
    // a goal of its own, never part of GOAL_ALL
    GOAL_WORK = 1 << 4,
};

// Where the two ends are compared.
enum class TuneComparison {
    AT_ANGLE,   // at the lifting-arm angles of the range
    AT_CUT_OFF, // at the notches whose mean cut-off is that of the engine as it stands at those
                // angles, found afresh for every trial by a root search on the lifting-arm angle
};

// The goals as --goal and the workbench's panel name them, in the order the panel offers them.
struct TuneGoalName {
    const char* name;
    int goal; // TuneGoal bits
    TuneComparison comparison;
};
constexpr int TUNE_GOAL_COUNT = 7;
extern const TuneGoalName TUNE_GOALS[TUNE_GOAL_COUNT];

// A limit the tuned engine must keep, over the lifting-arm angles of the range.
enum class TuneLimit {
    MIN_FULL_GEAR_CUT_OFF, // cut-off of both ends at the first and the last angle, percent
    MAX_LINK_SWING,        // largest link angle either way, degrees
    MAX_DIE_SLIP,          // engine units
    MAX_VALVE_TRAVEL,      // engine units
    MIN_LEAD,              // lead of both ends, engine units
    MAX_LEAD,
};

struct TuneConstraint {
    TuneLimit kind;
    double limit;
};

// One dimension the tuning may change, and the interval it stays in.
struct TuneVariable {
    int dimension; // index in DimensionSet
    double start;  // the engine's value
    double low;    // low < high, low <= start <= high
    double high;
};

struct TuneRows;

// Told of every trial as it is calculated, with the least objective so far of the start and the
// trials that keep every limit (infinite while none does); false stops the search, which keeps
// its best.
using TuneTrialWatch =
    std::function<bool(const DimensionSet& trial, const TuneRows& rows, double best)>;

struct TuneProblem {
    EngineRecord engine;
    std::vector<double> settings; // lifting-arm angles relative to mid gear, degrees
    int goal;                     // TuneGoal bits
    std::vector<TuneVariable> variables;
    int max_evaluations;
    bool show_progress; // a line on standard error after every evaluation
    TuneComparison comparison = TuneComparison::AT_ANGLE;
    std::vector<TuneConstraint> constraints = {}; // none: BOBYQA; some: COBYLA
    double round_step = 0;                        // machining step of the lengths; 0: not rounded
    int threads = 0;                              // calculations at once; 0: every core
    TuneTrialWatch watch = {};                    // none: the search runs to its end
    CylinderLine line = {0, 0};                   // the engine's line of stroke, not tuned
    GearCondition condition = {}; // every trial's gear as it stands: the valve as set, the axle
    IdealCards cards = {};        // of GOAL_WORK only, in SI units
};

// The engine at every setting: where it stands at the angles, and where its ends are compared.
struct TuneRows {
    std::vector<SweepRow> settings; // at the lifting-arm angles of the range
    std::vector<SweepRow> compared; // the same, or the notches of equal mean cut-off
    double objective;               // mean square difference, (% of stroke)^2; NaN: infeasible
};

struct TuneResult {
    DimensionSet dimensions;      // the tuned engine's (the start's when nothing was better)
    double start_objective;       // mean square difference, (% of stroke)^2
    double objective;             // the same for the tuned engine
    int evaluations;              // calculations of the whole range, the start's included
    std::string stop_reason;      // why the optimiser stopped
    std::vector<SweepRow> before; // one row per setting, where the ends are compared
    std::vector<SweepRow> after;
    const char* method;              // "BOBYQA" or "COBYLA"
    TuneRows start;                  // the engine as it stands
    TuneRows tuned;                  // the tuned engine (before and after are their compared)
    DimensionSet rounded_dimensions; // the tuned engine rounded to the machining steps
    TuneRows rounded;
    bool rounded_to_keep_limits; // not the nearest steps, which broke a limit
};

// Head-end minus crank-end figure of one goal kind (one TuneGoal bit): cut-off, release and
// compression in percent of stroke, lead in the engine's units.
double tune_end_difference(const SweepRow& row, int kind);

// The head end's indicated work less the crank end's at one setting, on the ideal cards of its
// events, in percent of their mean; NaN when the setting failed or an end misses an event.
double tune_work_imbalance(const SweepRow& row, const IdealCards& cards);

// Sum over the goal's kinds of the squared head-end minus crank-end difference at one
// setting, in percent of stroke (the lead difference as 100 * lead difference / stroke; the
// work's as tune_work_imbalance on cards, which GOAL_WORK needs). Not a number when the
// setting failed or a needed event was never reached.
double tune_setting_difference(const SweepRow& row, int goal, double stroke,
                               const IdealCards* cards = nullptr);

// Mean of tune_setting_difference over the rows, or not a number when any of them is.
double tune_objective(const std::vector<SweepRow>& rows, int goal, double stroke,
                      const IdealCards* cards = nullptr);

// Parses a goal into TuneGoal bits ("cutoff" and "cutoff-at-angle" both give GOAL_CUT_OFF);
// 0 for anything else.
int parse_tune_goal(const std::string& text);
// The word for a goal of one kind ("cut-off", "lead", "release", "compression", "work"); null
// for any other goal.
const char* tune_goal_word(int goal);
// Where a goal compares the ends: "cutoff-at-angle" and "lead" at the angles, the others at
// equal mean cut-off.
TuneComparison tune_goal_comparison(const std::string& text);

// The figure a limit holds over the rows of the settings (the least or the largest, the full-gear
// cut-off over the first and the last row); NaN when a setting failed or misses the figure.
double tune_limit_figure(TuneLimit kind, const std::vector<SweepRow>& settings);
// How far the figure passes the limit: positive when broken, else zero or the margin, negative.
double tune_limit_excess(const TuneConstraint& c, double figure);

// The engine's rows over the problem's settings, compared as the problem asks; the start's
// angles and mean cut-offs, where a comparison at equal cut-off needs them, come from start.
TuneRows calculate_tune_rows(const TuneProblem& problem, const EngineRecord& engine,
                             const std::vector<SweepRow>& start);

// The bound a tuned value ends on, within TUNE_ON_BOUND of the bounds' width: -1 the low one,
// +1 the high one, 0 neither (the best may lie beyond a bound it ends on).
int tune_bound_reached(const TuneVariable& v, double value);

// A variable's default bounds: the value -10 % to +10 %, or -1 to +1 for a value of zero.
TuneVariable default_tune_variable(const DimensionSet& dims, int k);

// The machining step of dimension k: TUNE_ANGLE_ROUND for an angle, step for a length.
double tune_round_step(int k, double step);

// The value rounded to the machining step of dimension k (tune_round_step), kept within
// [low, high] by a step inwards.
double round_to_step(double value, int k, double step, double low, double high);

// True when a multiple of v's machining step (tune_round_step) lies within its bounds; else the
// rounding would take the tuned value out of them (a lap of 1.3 rounded to 0 by a step of 10).
bool round_step_fits(const TuneVariable& v, double step);

// Minimises tune_objective over the variables, with NLopt's BOBYQA, or with its COBYLA when
// there are constraints; then rounds the result and calculates it again. The start must give
// a finite objective. Same problem, same result: nothing depends on timing or threads.
TuneResult tune_engine(const TuneProblem& problem);
// The same, from the rows of the engine as it stands, already calculated at the settings.
TuneResult tune_engine(const TuneProblem& problem, const std::vector<SweepRow>& start_rows);
