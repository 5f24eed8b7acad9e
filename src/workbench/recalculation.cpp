// workbench/recalculation.cpp: the sweep and the notch of a job, and the worker that runs them.
// Needs gear_run.cpp for every calculation.
#include "workbench/recalculation.h"

#include <chrono>
#include <cstring>

namespace {
bool superseded(const RecalculationJob& job, const std::atomic<uint64_t>* abandon) {
    return abandon && abandon->load(std::memory_order_relaxed) > job.generation;
}

// Every setting in order; false when a newer job came first.
bool sweep(const DimensionSet& d, const RecalculationJob& job,
           std::vector<SettingFigures>& rows, const std::atomic<uint64_t>* abandon) {
    rows.clear();
    rows.reserve(job.settings.size());
    for (double angle : job.settings) {
        if (superseded(job, abandon)) return false;
        rows.push_back(run_setting(d, angle));
    }
    return true;
}

bool same_dimensions(const DimensionSet& a, const DimensionSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool recalculate(const RecalculationJob& job, RecalculationResult& result,
                 const std::atomic<uint64_t>* abandon) {
    auto start = std::chrono::steady_clock::now();
    result.generation = job.generation;
    result.live = job.live;
    auto notch = std::make_shared<GearRun>();
    run_gear(job.live, job.notch_deg, *notch);
    result.notch = notch;
    if (!sweep(job.live, job, result.live_sweep, abandon)) return false;
    if (job.with_stored && !result.stored_notch) {
        auto stored = std::make_shared<GearRun>();
        run_gear(job.stored, job.notch_deg, *stored);
        result.stored_notch = stored;
    }
    if (job.with_stored && result.stored_sweep.size() != job.settings.size() &&
        !sweep(job.stored, job, result.stored_sweep, abandon))
        return false;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    if (job.settings == stored_cache_job_.settings) result.stored_sweep = stored_cache_.stored_sweep;
    if (job.notch_deg == stored_cache_job_.notch_deg) result.stored_notch = stored_cache_.stored_notch;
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
        bool done = recalculate(job, result, &newest_);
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
