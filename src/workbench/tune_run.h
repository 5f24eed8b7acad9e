// workbench/tune_run.h: the tune from the workbench: the problem of the designer's choices over
// the workbench's sweep, and a worker thread that runs it, shows each trial and can be stopped.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/tune_search.h"
#include "workbench/workbench_state.h"

// One of the designer's limits: whether it is asked for, and its value.
struct TuneLimitChoice {
    bool on = false;
    double value = 0;
};

// What the designer chose in the tune panel.
struct TuneChoices {
    std::vector<TuneVariable> variables;            // the dimensions to vary and their bounds
    int goal = 0;                                   // index in TUNE_GOALS
    TuneLimitChoice full_gear_cut_off;              // percent of stroke, at least
    TuneLimitChoice link_swing;                     // degrees either way, at most
    TuneLimitChoice die_slip;                       // engine units, at most
    TuneLimitChoice valve_travel;                   // engine units, at most
    TuneLimitChoice lead_low, lead_high;            // engine units, the band of both ends' leads
    int max_evaluations = TUNE_DEFAULT_EVALUATIONS; // the start included
    double round_step = TUNE_DEFAULT_ROUND;         // 0: not rounded
};

// Adds dimension k with its default bounds about the value in hand, or takes it out again.
void choose_tune_variable(TuneChoices& c, const Workbench& w, int k, bool chosen);

// The tune of the values in hand over the workbench's sweep, as the tune command would set it
// up with the same choices, its settings spread over the recalculation's threads. False with
// the reason when it cannot start: nothing to vary, bounds that leave out the value in hand, or
// a gear that fails as it stands.
bool plan_tune(const Workbench& w, const TuneChoices& c, TuneProblem& problem, std::string& error);

// The values in hand with the tune's variables taken from result, the others as they are now.
// Rounded values are read back from their decimal text (65.594 as typed, not the
// 65.594000000000008 that 65594 steps of 0.001 make).
DimensionSet tuned_values(const DimensionSet& in_hand, const TuneProblem& p,
                          const DimensionSet& result, bool rounded);

// The trial last calculated, for the window to draw while the tune runs.
struct TuneTrialView {
    int evaluations = 0;            // trials so far, the start not counted
    DimensionSet dimensions{};      // the trial's
    std::vector<SweepRow> settings; // its rows at the settings of the problem
    double objective = 0;           // its mean square difference, (% of stroke)^2; NaN: infeasible
    double best = 0;                // least so far of the start and the trials keeping the limits
};

// Runs one tune at a time on a thread of its own.
class TuneRunner {
  public:
    TuneRunner() = default;
    ~TuneRunner(); // stops a tune that runs and waits for it
    TuneRunner(const TuneRunner&) = delete;
    TuneRunner& operator=(const TuneRunner&) = delete;

    // Starts the tune; false when one runs already.
    bool start(TuneProblem problem);
    // Asks the running tune to stop after its present trial; it ends with its best so far.
    void stop();
    bool running() const;
    // The trial last calculated, if there was one since the start.
    std::optional<TuneTrialView> trial() const;
    // The result of the tune that ended, once.
    std::optional<TuneResult> take_result();

  private:
    mutable std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool running_ = false;
    std::optional<TuneTrialView> trial_;
    std::optional<TuneResult> result_;
};
