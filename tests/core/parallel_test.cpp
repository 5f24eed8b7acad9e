// Tests of the parallel runner: every job once, whatever the threads, and the progress seen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/parallel.h"

namespace {
TEST(RunParallel, EveryIndexRunsOnceWhateverTheThreads) {
    for (int count : {0, 1, 5, 300})
        for (int threads : {1, 3, 16, 64}) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            int last_progress = -1;
            bool rising = true;
            run_parallel(
                count, threads, [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); },
                [&](int done) {
                    rising = rising && done >= last_progress;
                    last_progress = done;
                });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1)
                    << count << " jobs on " << threads << ", job " << i;
            EXPECT_TRUE(rising);
            EXPECT_EQ(last_progress, count == 0 ? -1 : count); // the last report: all done
        }
}

// Without a progress the calling thread takes part; every index still runs once.
TEST(RunParallel, EveryIndexOnceWithoutAProgress) {
    for (int threads : {1, 2, 7, 64}) {
        std::vector<std::atomic<int>> runs(200);
        run_parallel(200, threads, [&](int i) { runs[static_cast<size_t>(i)].fetch_add(1); });
        for (size_t i = 0; i < 200; ++i)
            EXPECT_EQ(runs[i].load(), 1) << threads << " threads, job " << i;
    }
}

// Holds each job that comes to it until jobs on wanted different threads have come, or a
// long deadline has passed (once: later jobs are not held): proof that so many threads work
// at once, however slowly the machine starts them.
struct Rendezvous {
    explicit Rendezvous(size_t wanted_threads = 2) : wanted(wanted_threads) {}
    size_t wanted;
    std::mutex lock;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    bool given_up = false;

    void meet() {
        std::unique_lock<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
        arrived.notify_all();
        if (given_up) return;
        auto met = [&] { return threads.size() >= wanted; };
        given_up = !arrived.wait_for(hold, std::chrono::seconds(10), met);
    }
};

// The threads asked for take part, those started for this very run too (more of them than any
// run before has asked for); with a progress to report the calling thread runs no job, with
// one thread it runs them all.
TEST(RunParallel, TheThreadsAskedForShareTheWork) {
    for (bool with_progress : {false, true}) {
        Rendezvous eight(8);
        run_parallel(
            256, with_progress ? 96 : 48, [&](int) { eight.meet(); },
            with_progress ? std::function<void(int)>([](int) {}) : std::function<void(int)>());
        EXPECT_GE(eight.threads.size(), 8u) << with_progress;
        if (with_progress) {
            EXPECT_EQ(eight.threads.count(std::this_thread::get_id()), 0u);
        }
    }
    std::set<std::thread::id> alone;
    run_parallel(20, 1, [&](int) { alone.insert(std::this_thread::get_id()); });
    EXPECT_EQ(alone, std::set<std::thread::id>{std::this_thread::get_id()});
}

// A job that throws stops the handing out; the exception comes back once no job is running.
TEST(RunParallel, TheFirstFailureComesBackAfterEveryJobHasEnded) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> running{0};
        EXPECT_THROW(run_parallel(1000, threads,
                                  [&](int i) {
                                      ++running;
                                      runs[static_cast<size_t>(i)].fetch_add(1);
                                      if (i == 3) {
                                          --running;
                                          throw std::runtime_error("job 3");
                                      }
                                      // slow enough that the failure stops the others early
                                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      --running;
                                  }),
                     std::runtime_error);
        EXPECT_EQ(running.load(), 0);
        int ran = 0;
        for (auto& n : runs) {
            EXPECT_LE(n.load(), 1);
            ran += n.load();
        }
        if (threads == 1)
            EXPECT_EQ(ran, 4);
        else
            EXPECT_LT(ran, 1000) << "indexes were still handed out after the failure";
    }
}

// A run begun from a job while its own run is going runs on the job's thread and finishes.
TEST(RunParallel, ARunWithinARunFinishesEveryIndex) {
    std::vector<std::atomic<int>> runs(8 * 50);
    run_parallel(8, 4, [&](int outer) {
        run_parallel(
            50, 4, [&](int inner) { runs[static_cast<size_t>(outer * 50 + inner)].fetch_add(1); });
    });
    for (auto& n : runs)
        EXPECT_EQ(n.load(), 1);
}

// Runs begun while the waiting threads are busy with another (from its jobs, with a progress
// and without) still share their work over several threads, and finish every index.
TEST(RunParallel, RunsBegunDuringAnotherHaveThreadsOfTheirOwn) {
    constexpr int OUTER = 4, INNER = 24;
    std::vector<std::atomic<int>> runs(OUTER * INNER);
    std::vector<Rendezvous> pairs(OUTER); // each run's jobs wait for a second thread
    run_parallel(OUTER, OUTER, [&](int outer) {
        auto job = [&](int inner) {
            runs[static_cast<size_t>(outer * INNER + inner)].fetch_add(1);
            pairs[static_cast<size_t>(outer)].meet();
        };
        if (outer % 2)
            run_parallel(INNER, 4, job, [](int) {});
        else
            run_parallel(INNER, 4, job);
    });
    for (auto& n : runs)
        EXPECT_EQ(n.load(), 1);
    for (size_t outer = 0; outer < pairs.size(); ++outer)
        EXPECT_GE(pairs[outer].threads.size(), 2u) << outer;
}

TEST(RunParallel, AvailableCoresIsAtLeastOne) {
    EXPECT_GE(available_cores(), 1);
}
} // namespace
