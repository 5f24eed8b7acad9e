// Tests of the parallel runner: every job once, whatever the threads, and the progress seen.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/parallel.h"

namespace {
TEST(RunParallel, EveryIndexRunsOnceWhateverTheThreads) {
    for (int count : {0, 1, 5, 300})
        for (int threads : {1, 3, 16, 64}) {
            std::vector<std::atomic<int>> runs(count);
            int last_progress = -1;
            bool rising = true;
            run_parallel(
                count, threads, [&](int i) { runs[i].fetch_add(1); },
                [&](int done) {
                    rising = rising && done >= last_progress;
                    last_progress = done;
                });
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(runs[i].load(), 1) << count << " jobs on " << threads << ", job " << i;
            EXPECT_TRUE(rising);
            EXPECT_EQ(last_progress, count == 0 ? -1 : count); // the last report: all done
        }
}
} // namespace
