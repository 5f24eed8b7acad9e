// workbench/parallel_runs.h: independent runs of the recalculation spread over a few threads,
// so that a whole sweep comes back within a frame. Needs only the standard library's threads.
#pragma once

#include <functional>

// Threads a recalculation uses, its own among them: a few, since the machine is shared with the
// window and everything else the designer runs.
constexpr int RECALCULATION_THREADS = 4;

// Calls run(index) once for every index from 0 to count - 1 on up to threads threads, the
// calling one among them, and returns when every call has returned. Indexes are taken in
// increasing order as threads come free, so a call must write only what belongs to its index.
// A thread that cannot be started leaves its share to the others.
void run_indexed(int count, int threads, const std::function<void(int index)>& run);
