// core/parallel.h: runs many independent jobs, each by its index, on several threads at once,
// with a look at the progress from the waiting thread.
#pragma once

#include <functional>

// Every core this process may run on (those its affinity allows), at least 1.
int available_cores();

// How often the waiting thread reports the progress, in milliseconds.
constexpr int PROGRESS_INTERVAL_MS = 100;

// Runs job(i) once for every i from 0 to count - 1 on up to threads threads (fewer when there
// are fewer jobs) and returns when all are done. Which thread runs which index is not fixed:
// a job must write only what belongs to its own index. While waiting, the calling thread calls
// progress(done) every PROGRESS_INTERVAL_MS, if given, with the number of jobs done so far;
// without a progress the calling thread is one of the threads.
// When a job throws, no further index is handed out, and once every job begun has ended the
// first exception is thrown again here. The threads wait between runs; a run begun while
// another is going (from a job, or on another thread) starts threads of its own.
void run_parallel(int count, int threads, const std::function<void(int index)>& job,
                  const std::function<void(int done)>& progress = {});
