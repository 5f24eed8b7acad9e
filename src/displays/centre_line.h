// displays/centre_line.h: the dashed line style of centre and dimension lines.
#pragma once

#include <cstdint>

// A long dash, a gap, a short dash, a gap (1111 1111 0001 1000).
constexpr uint16_t CENTRE_LINE_PATTERN = 0xFF18;
