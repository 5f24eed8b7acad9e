// graphics/start_graphics.h: puts the screen into the one graphics mode and records its extents.
// Needs the platform's drawing operations (platform/graphics.h).
#pragma once

#include <cstdint>

#include "platform/platform_state.h"

constexpr int16_t GRAPHICS_MODE_HIGH = 2; // 640 x 480, 16 colours, one page

// The screen's extents, kept with the rest of the platform's state and set by start_graphics.
inline int16_t& screen_max_x = platform_state.screen_max_x; // largest pixel column (639)
inline int16_t& screen_max_y = platform_state.screen_max_y; // largest pixel row (479)

// Starts graphics afresh, active or not: colour 15 on background 0, solid lines, solid fill
// in 15, the small font horizontal at user size 1/1 by 3/2, the whole screen as viewport
// with clipping, cleared.  If graphics cannot start, the program ends with status 1.
void start_graphics(int16_t mode);
