// workbench/recalculation.h: what the workbench asks the calculation for after each change,
// and the worker thread that answers, so that the window never waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/notch_indicator.h"
#include "workbench/cut_off_notches.h"
#include "workbench/gear_run.h"

struct IndicatorFigures; // workbench/indicator_run.h

// Threads a recalculation spreads its settings over: a few, since the machine is shared with the
// window and whatever else the designer runs.
constexpr int RECALCULATION_THREADS = 4;

// One request: the live engine over the sweep and at the chosen notch, and the stored engine
// over the same sweep for the comparison.
struct RecalculationJob {
    uint64_t generation = 0; // grows with every request; a result answers one generation
    DimensionSet live{};
    CylinderLine live_line{}; // the line of stroke of the values in hand
    bool with_stored = false;
    DimensionSet stored{};
    CylinderLine stored_line{};
    std::vector<double> settings;            // lifting-arm angles of the sweep, degrees
    double notch_deg = 0;                    // the chosen setting
    CheckLimits limits{};                    // of the checks of every setting
    bool with_notch_table = false;           // the notches of the usual cut-offs too
    NotchingLimits notching{};               // how far their notching goes
    std::optional<IndicatorSetup> indicator; // the live engine's ideal cards, or none
};

struct RecalculationResult {
    uint64_t generation = 0;
    DimensionSet live{};                               // the values these figures are of
    CylinderLine live_line{};                          // on this line of stroke
    std::vector<NotchFigures> live_sweep;              // one per setting, in order
    std::vector<NotchFigures> stored_sweep;            // empty without the stored engine
    std::shared_ptr<const GearRun> notch;              // the live engine at the notch
    std::shared_ptr<const GearRun> stored_notch;       // the stored one there, or null
    std::shared_ptr<const IndicatorFigures> indicator; // of the job's cards, or null
    double seconds = 0;                                // how long the recalculation took
    bool has_notch_table = false;                      // the job asked for it
    std::vector<TableNotch> notch_table;               // of the live engine
};

// The crank sides of a job's engines, one table per direction, made before the runs and then
// only read by them. Kept from one job to the next, a direction is made again only when its
// engine's dimensions have changed.
struct RecalculationTables {
    std::unique_ptr<CrankSideTables> live;   // null until a job needs a table
    std::unique_ptr<CrankSideTables> stored; // also read by the live runs while they are the same
};

// Calculates everything a job asks for, the settings spread over threads threads (the notch
// table after them, from the sweep's settings). When abandon
// is given and becomes greater than the job's generation, stops between settings and returns
// false: a newer job supersedes it. The crank sides come from tables, made where a direction
// has two or more runs; without kept tables a job makes its own.
bool recalculate(const RecalculationJob& job, RecalculationResult& result,
                 const std::atomic<uint64_t>* abandon = nullptr,
                 int threads = RECALCULATION_THREADS, RecalculationTables* kept = nullptr);

// A worker thread that runs the newest job. A job asked for while another runs replaces any
// that waits, and the running one is abandoned; a finished result waits for take_result.
class Recalculator {
  public:
    Recalculator();
    ~Recalculator(); // stops the worker; an unfinished job is abandoned
    Recalculator(const Recalculator&) = delete;
    Recalculator& operator=(const Recalculator&) = delete;

    void request(RecalculationJob job);
    // The newest finished result not taken yet.
    std::optional<RecalculationResult> take_result();
    // Whether a requested job has not been answered yet.
    bool busy() const;
    // Waits until the newest job is answered (for tests and benchmarks).
    void wait_idle();

  private:
    void work();
    // the stored engine's figures of the last job, reused while it and the sweep (or the notch)
    // stay the same
    void reuse_stored(const RecalculationJob& job, RecalculationResult& result) const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<RecalculationJob> waiting_;
    std::optional<RecalculationResult> finished_;
    std::atomic<uint64_t> newest_{0};
    uint64_t answered_ = 0;
    bool stopping_ = false;
    RecalculationResult stored_cache_;  // worker only
    RecalculationJob stored_cache_job_; // worker only
    RecalculationTables tables_;        // worker only, and its jobs' threads
    std::thread thread_;
};
