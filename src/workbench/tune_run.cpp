// workbench/tune_run.cpp: the tune of the values in hand, planned as the tune command plans it,
// and the thread that runs it. Needs the tune's search of design/tune_search.cpp.
#include "workbench/tune_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "workbench/indicator_run.h"

namespace {
// Six significant digits, for the messages below only, so two bounds that differ further down read
// the same.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The variables at the values in hand, their bounds as chosen; false with the reason.
bool plan_variables(const Workbench& w, const TuneChoices& c, TuneProblem& p, std::string& error) {
    if (c.variables.empty()) {
        error = "choose at least one dimension to vary";
        return false;
    }
    // Each variable is copied, so its start is written to the problem's copy and the designer's
    // choices stay as they are.
    for (TuneVariable v : c.variables) {
        v.start = dimension(w.dims, v.dimension);
        const std::string name = DIMENSIONS[v.dimension].short_name;
        // NOTE: the search works on (value - low) / (high - low): the width must be a number
        if (!(v.low < v.high) || !std::isfinite(v.high - v.low)) {
            error = name + ": the bounds " + number(v.low) + " to " + number(v.high) +
                    " are no interval to search";
            return false;
        }
        // The bounds themselves are allowed: 10 to 12 takes a start of 12 but not 12.1. Asked as
        // "not inside", the test also turns away a start that is not a number.
        if (!(v.start >= v.low && v.start <= v.high)) {
            error = name + ": the bounds " + number(v.low) + " to " + number(v.high) +
                    " leave out its value " + number(v.start);
            return false;
        }
        p.variables.push_back(v);
    }
    return true;
}

void add_limit(const TuneLimitChoice& choice, TuneLimit kind, TuneProblem& p) {
    if (choice.on) p.constraints.push_back({kind, choice.value});
}

// The gear as it stands must make sense and reach the goal's events at every setting, as the
// tune command asks of an engine before it starts; false with the reason.
bool start_is_sound(const TuneProblem& p, std::string& error) {
    std::vector<CheckFinding> findings;
    check_dimensions(p.engine.dimensions, findings);
    // Only findings that make the figures meaningless stop the tune; the others pass here.
    for (const CheckFinding& f : findings)
        if (f.meaningless) {
            error = "the values in hand make no gear: " + check_text(f);
            return false;
        }
    std::vector<SweepRow> rows = calculate_sweep_rows(p.engine, p.line, p.settings);
    int failing = 0;
    // A NaN difference marks a setting that cannot be compared with the goal, and counts as one.
    for (const SweepRow& row : rows)
        failing +=
            std::isnan(tune_setting_difference(row, p.goal, p.engine.dimensions.stroke, &p.cards));
    if (failing == 0) return true;
    error = "the gear as it stands fails at " + std::to_string(failing) + " of " +
            std::to_string(rows.size()) +
            " settings of the sweep, or misses an event the goal needs there: choose a sweep "
            "where it works";
    return false;
}
} // namespace

// Choosing a dimension twice keeps the first entry with its bounds, and taking out one that is
// absent does nothing. After the erase the iterator is not used again, since the second test needs
// chosen to be true.
void choose_tune_variable(TuneChoices& c, const Workbench& w, int k, bool chosen) {
    auto at = std::find_if(c.variables.begin(), c.variables.end(),
                           [k](const TuneVariable& v) { return v.dimension == k; });
    if (!chosen && at != c.variables.end()) c.variables.erase(at);
    if (chosen && at == c.variables.end()) c.variables.push_back(default_tune_variable(w.dims, k));
}

bool plan_tune(const Workbench& w, const TuneChoices& c, TuneProblem& p, std::string& error) {
    // Starts from an empty problem, so that no variables or limits of an earlier plan remain. On
    // false it is left partly filled.
    p = TuneProblem{};
    std::snprintf(p.engine.name, sizeof p.engine.name, "%s", w.name.c_str());
    p.engine.dimensions = w.dims;
    p.line = live_line(w);
    p.settings = sweep_settings(w);
    const TuneGoalName& goal = TUNE_GOALS[std::clamp(c.goal, 0, TUNE_GOAL_COUNT - 1)];
    p.goal = goal.goal;
    p.comparison = goal.comparison;
    // The choice counts the start, the search's limit does not: 200 becomes 199 trials, and 1 or
    // less becomes 0.
    p.max_evaluations = std::clamp(c.max_evaluations, 1, TUNE_MAX_EVALUATIONS) - 1; // the start
    p.show_progress = false;
    p.round_step = std::max(c.round_step, 0.0);
    p.threads = RECALCULATION_THREADS;
    if (!plan_variables(w, c, p, error)) return false;
    // Only a goal with work in it needs the cards; an empty error here means the setup succeeded.
    if (p.goal & GOAL_WORK) {
        IndicatorSetup setup;
        error = workbench_indicator_setup(w, setup);
        if (!error.empty()) return false;
        p.cards = {setup.steam, setup.cylinder};
    }
    if (c.full_gear_cut_off.on && !(c.full_gear_cut_off.value < 100)) {
        error = "a full-gear cut-off is less than 100 % of stroke";
        return false;
    }
    add_limit(c.full_gear_cut_off, TuneLimit::MIN_FULL_GEAR_CUT_OFF, p);
    add_limit(c.link_swing, TuneLimit::MAX_LINK_SWING, p);
    add_limit(c.die_slip, TuneLimit::MAX_DIE_SLIP, p);
    add_limit(c.valve_travel, TuneLimit::MAX_VALVE_TRAVEL, p);
    add_limit(c.lead_low, TuneLimit::MIN_LEAD, p);
    add_limit(c.lead_high, TuneLimit::MAX_LEAD, p);
    // Comes last because it calculates the sweep from the engine, line, settings, goal and cards
    // set above.
    return start_is_sound(p, error);
}

DimensionSet tuned_values(const DimensionSet& in_hand, const TuneProblem& p,
                          const DimensionSet& result, bool rounded) {
    DimensionSet d = in_hand;
    for (const TuneVariable& v : p.variables) {
        double value = dimension(result, v.dimension);
        const double step = tune_round_step(v.dimension, p.round_step);
        // The logarithm below needs a step above 0; a value that is not finite is passed on
        // unrounded.
        if (rounded && step > 0 && std::isfinite(value)) {
            // the decimals of the step: 0.001 has 3
            int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
            char text[64];
            std::snprintf(text, sizeof text, "%.*f", decimals, value);
            value = std::strtod(text, nullptr);
        }
        dimension(d, v.dimension) = value;
    }
    return d;
}

// The thread uses this object's members, so it must have ended before they go.
TuneRunner::~TuneRunner() {
    stop();
    if (thread_.joinable()) thread_.join();
}

bool TuneRunner::start(TuneProblem problem) {
    if (running()) return false;
    // A finished thread still has to be joined, as assigning to a joinable std::thread ends the
    // program.
    if (thread_.joinable()) thread_.join(); // the last tune has ended
    // Cleared after the join and before the new thread, so that an earlier stop does not end this
    // tune.
    stopping_ = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the thread exists, so that its own false at the end cannot be overwritten.
        running_ = true;
        trial_.reset();
        result_.reset();
    }
    // Called with each trial: replaces the view under the lock, counting from 1, and returns false
    // once a stop is asked for.
    problem.watch = [this](const DimensionSet& d, const TuneRows& rows, double best) {
        std::lock_guard<std::mutex> lock(mutex_);
        int evaluations = trial_ ? trial_->evaluations + 1 : 1;
        trial_ = TuneTrialView{evaluations, d, rows.settings, rows.objective, best};
        return !stopping_.load();
    };
    thread_ = std::thread([this, problem = std::move(problem)] {
        // Runs without the lock, so the window can read the trial meanwhile. The result and the
        // end of running are then set under one lock: whoever sees running() false finds the
        // result there.
        TuneResult result = tune_engine(problem);
        std::lock_guard<std::mutex> lock(mutex_);
        result_ = std::move(result);
        running_ = false;
    });
    return true;
}

// Returns at once; running() stays true until the thread has stored its result.
void TuneRunner::stop() {
    stopping_ = true;
}

bool TuneRunner::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

// Gives a copy, to be drawn without the lock. The last trial remains after the tune ends, until
// the next start.
std::optional<TuneTrialView> TuneRunner::trial() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return trial_;
}

std::optional<TuneResult> TuneRunner::take_result() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<TuneResult> out = std::move(result_);
    // A moved-from optional still holds a value, so without the reset a second call would return
    // an emptied result.
    result_.reset();
    return out;
}
