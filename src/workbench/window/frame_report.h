// workbench/window/frame_report.h: --frame-report, the workbench timed: a session that drags the
// backset every frame, and where each frame's time goes.
#pragma once

#include <chrono>
#include <vector>

#include "workbench/window/workbench_window.h"

// Where a frame's time goes, for the frame report.
struct FrameTimes {
    std::vector<double> frames;   // from one frame's start to the next's
    std::vector<double> building; // ImGui's panels, from new frame to the draw lists
    std::vector<double> drawing;  // the draw lists handed to OpenGL
    std::vector<double> swapping; // the swap: with a software OpenGL, where the pixels are made
    std::vector<double> vertices; // of the frame's draw lists
    std::vector<double> commands; // draw commands of the frame, each a call to OpenGL
    std::vector<double> recalculations; // the worker's time for each answer shown
    double cpu_seconds = 0;             // of the whole process over the frames timed, every thread
};

// The time since mark, in seconds; mark becomes now.
double seconds_since(std::chrono::steady_clock::time_point& mark);

// Frame frame of a timed session of frames frames, begun seconds after the one before: its time
// kept, the processor's counted from the first to the last, and the backset dragged on.
// Writes: win.playing, win.quit, the backset in hand.
void time_frame(WorkbenchWindow& win, int frame, int frames, float seconds, FrameTimes& times);

// The medians and the 95th percentile of the frames, on standard output.
void report_frames(const FrameTimes& t);
