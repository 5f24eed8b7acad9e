// workbench/parallel_runs.cpp: hands out the indexes of independent runs to a few threads.
// Needs only the standard library's threads.
#include "workbench/parallel_runs.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {
void take_indexes(std::atomic<int>& next, int count, const std::function<void(int)>& run) {
    for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1))
        run(index);
}
} // namespace

void run_indexed(int count, int threads, const std::function<void(int index)>& run) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    std::atomic<int> next{0};
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back([&] { take_indexes(next, count, run); });
    } catch (const std::system_error&) {
        // fewer helpers than asked for: those that started and this thread share the runs
    }
    take_indexes(next, count, run);
    for (std::thread& helper : helpers)
        helper.join();
}
