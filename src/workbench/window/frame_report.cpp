// workbench/window/frame_report.cpp: the timed session of --frame-report and its report.
#include "workbench/window/frame_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
constexpr int BACKSET = dimension_of(&DimensionSet::link_backset_angle);

// The processor time of the whole process so far, every thread's.
double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile95(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() * 95 / 100];
}

} // namespace

void report_frames(const FrameTimes& t) {
    std::printf(
        "frames %zu: median %.3f ms, 95th percentile %.3f ms; recalculations %zu: median %.3f ms\n",
        t.frames.size(), median(t.frames) * 1000, percentile95(t.frames) * 1000,
        t.recalculations.size(), median(t.recalculations) * 1000);
    std::printf("medians: panels %.3f ms, draw lists %.3f ms, swap %.3f ms; "
                "%.0f vertices in %.0f draw commands; processor %.3f ms a frame\n",
                median(t.building) * 1000, median(t.drawing) * 1000, median(t.swapping) * 1000,
                median(t.vertices), median(t.commands),
                t.frames.empty() ? 0.0
                                 : t.cpu_seconds / static_cast<double>(t.frames.size()) * 1000);
}

double seconds_since(std::chrono::steady_clock::time_point& mark) {
    auto now = std::chrono::steady_clock::now();
    double s = std::chrono::duration<double>(now - mark).count();
    mark = now;
    return s;
}

void time_frame(WorkbenchWindow& win, int frame, int frames, float seconds, FrameTimes& times) {
    if (frame > 0) times.frames.push_back(seconds);
    if (frame == 1 || frame == frames)
        times.cpu_seconds = process_cpu_seconds() - times.cpu_seconds;
    // the work of a drag: a new value every frame
    win.playing = true;
    set_dimension(win.bench, BACKSET, 3 + 0.01 * (frame % 50));
    if (frame >= frames) win.quit = true;
}
