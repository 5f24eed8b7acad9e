// workbench/limit_spans.h: where the settings of a sweep pass a limit of the gear (positions
// that cannot be placed, the die past the slot's end, the lifting arm past its toggle), as
// spans of the lifting-arm axis for every curve to shade.
#pragma once

#include <vector>

#include "core/notch.h"

// The limits a setting can pass, the gravest first: a setting passing several is of the first.
enum class BeyondLimit {
    NONE,
    FAILED,    // a position or mid gear cannot be placed, or the figures mean nothing
    LINK_SLOT, // the die runs past the end of the link slot
    TOGGLE,    // the lifting arm stands past its toggle
};

// The gravest limit the setting passes, or NONE.
BeyondLimit limit_passed(const NotchFigures& notch);

// One run of neighbouring settings past the same limit.
struct LimitSpan {
    double from_deg; // lifting-arm angles; from_deg <= to_deg
    double to_deg;
    BeyondLimit limit;
};

// The spans of the rows (in order of their angles) past a limit: each setting reaches halfway
// to its neighbours, the first and the last to their own angle, so that a span ends between the
// last setting within the limit and the first past it.
std::vector<LimitSpan> limit_spans(const std::vector<NotchFigures>& rows);

// What a limit is called in a legend or a note: "not placed", "die past the slot's end", ...
const char* limit_name(BeyondLimit limit);
