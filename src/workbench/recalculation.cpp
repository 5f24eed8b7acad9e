// workbench/recalculation.cpp: the sweep and the notch of a job, and the worker that runs them.
// Needs gear_run.cpp for every calculation and the core's parallel runner to spread them.
#include "workbench/recalculation.h"

#include <chrono>

#include "core/parallel.h"
#include "workbench/indicator_run.h"

namespace {
bool superseded(const RecalculationJob& job, const std::atomic<uint64_t>* abandon) {
    return abandon && abandon->load(std::memory_order_relaxed) > job.generation;
}

bool same_limits(const CheckLimits& a, const CheckLimits& b) {
    return a.link_swing_deg == b.link_swing_deg &&
           a.link_slot_half_length == b.link_slot_half_length;
}

// The runs of one job, numbered for the threads: the live notch, the stored notch when it is
// wanted, then the live settings, then the stored ones when they are wanted. Each writes only
// its own place, made before the threads start, and reads the tables, made before too.
struct JobRuns {
    const RecalculationJob& job;
    GearRun* live_notch;
    GearRun* stored_notch;                   // null when not wanted
    std::vector<NotchFigures>* stored_sweep; // null when not wanted
    std::vector<NotchFigures>& live_sweep;
    const CrankSideTables* live_tables = nullptr;
    const CrankSideTables* stored_tables = nullptr;

    int count() const {
        int settings = static_cast<int>(job.settings.size());
        return 1 + (stored_notch != nullptr) + settings + (stored_sweep ? settings : 0);
    }
    void run(int index) const {
        const int settings = static_cast<int>(job.settings.size());
        const CheckLimits& limits = job.limits;
        if (index-- == 0)
            return run_gear(job.live, job.live_line, job.notch_deg, *live_notch, limits,
                            live_tables);
        if (stored_notch && index-- == 0)
            return run_gear(job.stored, job.stored_line, job.notch_deg, *stored_notch, limits,
                            stored_tables);
        if (index < settings) {
            const auto k = static_cast<size_t>(index);
            live_sweep[k] =
                run_setting(job.live, job.live_line, job.settings[k], limits, live_tables);
            return;
        }
        const auto k = static_cast<size_t>(index - settings);
        (*stored_sweep)[k] =
            run_setting(job.stored, job.stored_line, job.settings[k], limits, stored_tables);
    }
};

// How many of an engine's runs turn the crank each way.
struct DirectionRuns {
    int forward = 0;
    int backward = 0;

    void add(double angle_deg) { (setting_direction(angle_deg) > 0 ? forward : backward) += 1; }
    void add(const std::vector<double>& angles) {
        for (double angle : angles)
            add(angle);
    }
};

// One direction's table of one engine, to be made before the runs.
struct TableToMake {
    const DimensionSet* dimensions;
    const CylinderLine* line;
    int direction;
    CrankSideTables* tables;
};

// Adds the directions that need a table: those of two or more runs (from its second run on a
// table pays for itself, as in the sweep command) that tables do not hold already.
void plan_tables(const DimensionSet& d, const CylinderLine& line, const DirectionRuns& runs,
                 std::unique_ptr<CrankSideTables>& tables, std::vector<TableToMake>& plan) {
    for (int direction : {1, -1}) {
        if ((direction > 0 ? runs.forward : runs.backward) < 2) continue;
        if (!tables)
            tables = std::make_unique<CrankSideTables>(); // zeroed: no direction made
        else if (holds_gear_table(*tables, d, line, direction))
            continue;
        plan.push_back({&d, &line, direction, tables.get()});
    }
}

// Makes the tables the job's runs need, one per thread, and gives them to the runs. While the
// live dimensions are the stored ones, both engines' runs read the stored engine's tables,
// which outlast the changes that follow.
void prepare_tables(JobRuns& runs, RecalculationTables& tables, int threads) {
    const RecalculationJob& job = runs.job;
    const bool shared = job.with_stored && same_dimensions(job.live, job.stored) &&
                        same_line(job.live_line, job.stored_line);
    DirectionRuns live, stored;
    (shared ? stored : live).add(job.notch_deg);
    (shared ? stored : live).add(job.settings);
    if (runs.stored_notch) stored.add(job.notch_deg);
    if (runs.stored_sweep) stored.add(job.settings);
    std::vector<TableToMake> plan;
    plan_tables(job.live, job.live_line, live, tables.live, plan);
    plan_tables(job.stored, job.stored_line, stored, tables.stored, plan);
    if (!plan.empty())
        run_parallel(static_cast<int>(plan.size()), threads, [&](int i) {
            const TableToMake& t = plan[static_cast<size_t>(i)];
            make_gear_table(*t.dimensions, *t.line, t.direction, *t.tables);
        });
    runs.live_tables = shared ? tables.stored.get() : tables.live.get();
    runs.stored_tables = tables.stored.get();
}
} // namespace

bool recalculate(const RecalculationJob& job, RecalculationResult& result,
                 const std::atomic<uint64_t>* abandon, int threads, RecalculationTables* kept) {
    auto start = std::chrono::steady_clock::now();
    result.generation = job.generation;
    result.live = job.live;
    result.live_line = job.live_line;
    auto live_notch = std::make_shared<GearRun>();
    std::shared_ptr<GearRun> stored_notch;
    if (job.with_stored && !result.stored_notch) stored_notch = std::make_shared<GearRun>();
    const bool stored_sweep = job.with_stored && result.stored_sweep.size() != job.settings.size();
    result.live_sweep.assign(job.settings.size(), NotchFigures{});
    if (stored_sweep) result.stored_sweep.assign(job.settings.size(), NotchFigures{});
    JobRuns runs{job, live_notch.get(), stored_notch.get(),
                 stored_sweep ? &result.stored_sweep : nullptr, result.live_sweep};
    RecalculationTables own;
    prepare_tables(runs, kept ? *kept : own, threads);
    run_parallel(runs.count(), threads, [&](int index) {
        if (!superseded(job, abandon)) runs.run(index);
    });
    if (superseded(job, abandon)) return false;
    if (job.with_notch_table) {
        result.notch_table = notch_table(job.live, job.live_line, job.notching, result.live_sweep);
        result.has_notch_table = true;
        if (superseded(job, abandon)) return false;
    }
    result.notch = live_notch;
    if (stored_notch) result.stored_notch = stored_notch;
    if (job.indicator)
        result.indicator =
            indicate_recalculation(*job.indicator, job.live, *live_notch, result.live_sweep);
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

Recalculator::Recalculator() : thread_([this] { work(); }) {}

Recalculator::~Recalculator() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        newest_.store(UINT64_MAX); // abandons the running job
    }
    wake_.notify_all();
    thread_.join();
}

void Recalculator::request(RecalculationJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job.generation = newest_.load() + 1;
        newest_.store(job.generation);
        waiting_ = std::move(job);
    }
    wake_.notify_all();
}

std::optional<RecalculationResult> Recalculator::take_result() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<RecalculationResult> out = std::move(finished_);
    finished_.reset();
    return out;
}

bool Recalculator::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_ < newest_.load();
}

void Recalculator::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return answered_ >= newest_.load() || stopping_; });
}

void Recalculator::reuse_stored(const RecalculationJob& job, RecalculationResult& result) const {
    if (!job.with_stored || !stored_cache_job_.with_stored) return;
    if (!same_dimensions(job.stored, stored_cache_job_.stored)) return;
    if (!same_line(job.stored_line, stored_cache_job_.stored_line)) return;
    if (!same_limits(job.limits, stored_cache_job_.limits)) return;
    if (job.settings == stored_cache_job_.settings)
        result.stored_sweep = stored_cache_.stored_sweep;
    if (job.notch_deg == stored_cache_job_.notch_deg)
        result.stored_notch = stored_cache_.stored_notch;
}

void Recalculator::work() {
    for (;;) {
        RecalculationJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
            if (stopping_) return;
            job = std::move(*waiting_);
            waiting_.reset();
        }
        RecalculationResult result;
        reuse_stored(job, result);
        bool done = recalculate(job, result, &newest_, RECALCULATION_THREADS, &tables_);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!done) continue; // a newer job waits
        if (job.with_stored) {
            stored_cache_job_ = job;
            stored_cache_ = result;
        }
        answered_ = job.generation;
        finished_ = std::move(result);
        if (answered_ >= newest_.load()) idle_.notify_all();
    }
}
