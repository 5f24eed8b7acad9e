// core/parallel.cpp: the threads of run_parallel take the next index from one counter.
// Needs only the standard library's threads.
//
// NOTE: starting a thread costs tens of microseconds, as much as a whole calculation, and a
// tune starts a run of a few dozen settings hundreds of times: the helper threads are started
// once, on first need, and wait between runs. They are never ended; the process's end ends them.
#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// What the threads of one run share.
struct ParallelRun {
    int count;
    const std::function<void(int)>* job;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    std::mutex failure_lock;
    std::exception_ptr failure; // the first exception a job threw
};

// Takes indexes until none is left, or a job has failed.
void take_indexes(ParallelRun& run) {
    while (!run.stopped.load(std::memory_order_relaxed)) {
        int index = run.next.fetch_add(1, std::memory_order_relaxed);
        if (index >= run.count) return;
        try {
            (*run.job)(index);
        } catch (...) {
            std::lock_guard<std::mutex> hold(run.failure_lock);
            if (!run.failure) run.failure = std::current_exception();
            run.stopped = true;
        }
        run.done.fetch_add(1);
    }
}

// The helper threads, waiting for runs.
struct HelperPool {
    std::mutex lock;
    std::condition_variable wake;     // a run has begun
    std::condition_variable finished; // a helper has left the run
    std::vector<std::thread> helpers;
    ParallelRun* run = nullptr; // the run in hand
    uint64_t generation = 0;    // counts the runs begun
    int open_places = 0;        // helpers the run still takes
    int working = 0;            // helpers in the run
    bool in_use = false;        // a run is going
    pid_t owner = getpid();     // a forked child has none of these threads
};

HelperPool& helper_pool() {
    static HelperPool* pool = new HelperPool; // NOTE: never destroyed; its threads never end
    return *pool;
}

// A helper's life: it waits for a run begun after generation seen, and takes part in it.
void help(HelperPool& pool, uint64_t seen) {
    std::unique_lock<std::mutex> hold(pool.lock);
    for (;;) {
        pool.wake.wait(hold, [&] { return pool.generation != seen; });
        seen = pool.generation;
        if (pool.open_places == 0) continue;
        --pool.open_places;
        ++pool.working;
        ParallelRun* run = pool.run;
        hold.unlock();
        take_indexes(*run);
        hold.lock();
        --pool.working;
        pool.finished.notify_all();
    }
}

// Starts helpers until there are wanted of them (or no more can be started), each waiting for
// the run about to begin; returns how many there are. The pool's lock is held.
int start_helpers(HelperPool& pool, int wanted) {
    try {
        while (static_cast<int>(pool.helpers.size()) < wanted)
            pool.helpers.emplace_back(help, std::ref(pool), pool.generation);
    } catch (const std::system_error&) {
        // fewer threads than asked for: those there are share the work
    }
    return static_cast<int>(pool.helpers.size());
}

bool all_taken(const ParallelRun& run) {
    return run.stopped || run.next >= run.count;
}

// The calling thread's part: the reports while the helpers work, or work of its own.
void wait_or_work(HelperPool& pool, ParallelRun& run, int helpers,
                  const std::function<void(int)>& progress) {
    if (!progress || helpers == 0) return take_indexes(run);
    const auto interval = std::chrono::milliseconds(PROGRESS_INTERVAL_MS);
    std::unique_lock<std::mutex> hold(pool.lock);
    while (!pool.finished.wait_for(hold, interval,
                                   [&] { return all_taken(run) && pool.working == 0; })) {
        hold.unlock(); // the report may take its time; the helpers must not wait for it
        progress(run.done.load());
        hold.lock();
    }
}

// Runs with up to helpers waiting threads; false, with nothing done, when the pool cannot be
// had (another run is going, or this is a forked child).
bool run_with_helpers(ParallelRun& run, int helpers, const std::function<void(int)>& progress) {
    HelperPool& pool = helper_pool();
    // a forked child must not take the lock: a helper of the parent may have held it
    if (pool.owner != getpid()) return false;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        if (pool.in_use) return false;
        helpers = std::min(helpers, start_helpers(pool, helpers));
        pool.in_use = true;
        pool.run = &run;
        pool.open_places = helpers;
        ++pool.generation;
    }
    pool.wake.notify_all();
    wait_or_work(pool, run, helpers, progress);
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.open_places = 0; // a helper that wakes only now has nothing left to do
    pool.finished.wait(hold, [&] { return pool.working == 0; });
    pool.run = nullptr;
    pool.in_use = false;
    return true;
}

// Runs on threads of its own, started for this run and ended with it: for a run begun while
// the helpers are busy with another, or in a forked child.
void run_with_own_threads(ParallelRun& run, int helpers, const std::function<void(int)>& progress) {
    std::mutex lock;
    std::condition_variable finished;
    std::atomic<int> working{0};
    std::vector<std::thread> threads;
    try {
        for (int t = 0; t < helpers; ++t) {
            ++working;
            threads.emplace_back([&] {
                take_indexes(run);
                std::lock_guard<std::mutex> hold(lock); // so the waiter cannot miss the signal
                if (--working == 0) finished.notify_all();
            });
        }
    } catch (const std::system_error&) {
        --working; // the thread that could not be started
    }
    if (!progress || threads.empty()) {
        take_indexes(run);
    } else {
        const auto interval = std::chrono::milliseconds(PROGRESS_INTERVAL_MS);
        std::unique_lock<std::mutex> hold(lock);
        while (!finished.wait_for(hold, interval, [&] { return working.load() == 0; })) {
            hold.unlock();
            progress(run.done.load());
            hold.lock();
        }
    }
    for (std::thread& t : threads)
        t.join();
}
} // namespace

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    unsigned cores = std::thread::hardware_concurrency(); // 0 when it cannot be told
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void run_parallel(int count, int threads, const std::function<void(int index)>& job,
                  const std::function<void(int done)>& progress) {
    if (count <= 0) return;
    const int workers = std::clamp(threads, 1, count);
    ParallelRun run;
    run.count = count;
    run.job = &job;
    // with a progress to report, the calling thread waits and every worker is a helper
    int helpers = progress ? workers : workers - 1;
    if (helpers == 0)
        take_indexes(run);
    else if (!run_with_helpers(run, helpers, progress))
        run_with_own_threads(run, helpers, progress);
    if (run.failure) std::rethrow_exception(run.failure);
    if (progress) progress(count);
}
