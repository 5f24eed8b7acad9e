// core/parallel.cpp: the workers of run_parallel take the next index from one counter.
// Needs only the standard library's threads.
#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

int available_cores() {
    unsigned cores = std::thread::hardware_concurrency(); // 0 when it cannot be told
    return cores == 0 ? 1 : static_cast<int>(cores);
}

void run_parallel(int count, int threads, const std::function<void(int index)>& job,
                  const std::function<void(int done)>& progress) {
    if (count <= 0) return;
    const int workers = std::clamp(threads, 1, count);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) {
            job(i);
            if (done.fetch_add(1) + 1 == count) {
                std::lock_guard<std::mutex> lock(mutex); // so the waiter cannot miss the signal
                finished.notify_all();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (int t = 0; t < workers; ++t)
        pool.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto interval = std::chrono::milliseconds(PROGRESS_INTERVAL_MS);
        while (!finished.wait_for(lock, interval, [&] { return done.load() == count; })) {
            lock.unlock(); // the report may take its time; the last job must not wait for it
            if (progress) progress(done.load());
            lock.lock();
        }
    }
    for (std::thread& t : pool)
        t.join();
    if (progress) progress(count);
}
