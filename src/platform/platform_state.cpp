// platform/platform_state.cpp: the platform's one state and its reset to that of a fresh start.
// The drawing state's own reset is reset_raster's; this one puts back everything else too.
#include "platform/platform_state.h"

#include "platform/raster.h"

PlatformState platform_state;

void reset_platform_state() {
    reset_raster(); // the pixels and every drawing state
    platform_state.raster.active = false;
    platform_state.raster.result = GRAPHICS_OK;
    platform_state.display = make_headless_display("");
    platform_state.display_message.clear();
    platform_state.window_module_path.clear();
    platform_state.picture_module_path.clear();
    platform_state.keys = KeySource{};
    platform_state.console = ConsoleCursor{};
    platform_state.screen_max_x = platform_state.screen_max_y = 0;
    platform_state.end_hook = nullptr;
    platform_state.screen_unseen = false;
}
