// core/parallel.h: runs many independent jobs, each by its index, on several threads at once,
// with a look at the progress from the waiting thread.
#pragma once

#include <functional>

// Every core the system offers, at least 1.
int available_cores();

// How often the waiting thread reports the progress, in milliseconds.
constexpr int PROGRESS_INTERVAL_MS = 100;

// Runs job(i) once for every i from 0 to count - 1 on up to threads threads (fewer when there
// are fewer jobs) and returns when all are done. Which thread runs which index is not fixed:
// a job must write only what belongs to its own index. While waiting, the calling thread calls
// progress(done) every PROGRESS_INTERVAL_MS, if given, with the number of jobs done so far.
void run_parallel(int count, int threads, const std::function<void(int index)>& job,
                  const std::function<void(int done)>& progress = {});
