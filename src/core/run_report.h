// core/run_report.h: what went wrong in the last calculation, in words.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

// Each kind of failure at a crank position: its bit, its words, and the dimension of the member
// that fails to close where one dimension gives it (-1 otherwise).
struct PositionFailureText {
    uint8_t bit; // PositionFailure
    const char* text;
    int dimension;
};
extern const PositionFailureText POSITION_FAILURE_TEXTS[POSITION_FAILURE_KINDS];

// One line per kind of failure that occurred, naming the positions ("3-7, 12").
std::vector<std::string> describe_run_failures(const MechanismState& s);

// Positions as ranges: {1,2,3,7} -> "1-3, 7".
std::string position_ranges(const std::vector<int>& positions);
