// platform/window_module.h: the seam between the program and its window module, loaded at run time.
// A plain C table of functions, so that the module's own libraries (SDL2) never load with the
// program.
#pragma once

#include <cstdint>
#include <cstring>

// The file name of the module; the program looks for it beside itself, then where it is installed.
#define WINDOW_MODULE_FILE "valvegear-window.so"
// The one symbol the module exports: a function returning its table.
#define WINDOW_MODULE_ENTRY "valvegear_window_module"

// Bumped whenever the table below changes, so that a stale module is refused, not called.
constexpr int WINDOW_MODULE_VERSION = 1;
// What wait_key returns once the window has been closed.
constexpr int WINDOW_CLOSED = -1;

// With no display SDL falls back to video drivers that show nothing; a window there is refused
// with this reason, by the module and by the workbench alike.
constexpr const char* NO_DISPLAY_ANSWERS = "no display answers";
inline bool is_invisible_video_driver(const char* driver) {
    return driver != nullptr &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

extern "C" {

struct WindowModule {
    int version; // WINDOW_MODULE_VERSION of the module's build
    // Opens a window of width x height pixels, scaled by the largest whole factor that fits
    // the display; false with a message of at most message_size bytes (terminated) when not.
    bool (*open)(const char* title, int width, int height, char* message, int message_size);
    // Shows a frame of width x height 0xRRGGBB words, row by row.
    void (*show)(const uint32_t* frame);
    // The next key code, as read_key gives it (an extended key as 0, then its second code),
    // or WINDOW_CLOSED.
    int (*wait_key)();
    // Waits ms milliseconds, keeping the keys typed meanwhile; false when the window was closed.
    bool (*pause)(int ms);
    // Closes the window (nothing when none is open).
    void (*close)();
};

using WindowModuleEntry = const WindowModule* (*)();

} // extern "C"
