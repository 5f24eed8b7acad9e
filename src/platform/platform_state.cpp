// platform/platform_state.cpp: the platform's one state and its reset to that of a fresh start.
// The drawing state's own reset is reset_raster's; this one puts back everything else too.
#include "platform/platform_state.h"

PlatformState platform_state;

void reset_platform_state() {
    uint64_t serial = platform_state.raster.serial;
    platform_state.raster = RasterScreen{};
    platform_state.raster.serial = serial + 1; // a change of the picture, as every reset is
    platform_state.display = make_headless_display("");
    platform_state.display_message.clear();
    platform_state.window_module_path.clear();
    platform_state.keys = KeySource{};
    platform_state.console = ConsoleCursor{};
    platform_state.screen_max_x = platform_state.screen_max_y = 0;
    platform_state.end_hook = nullptr;
}
