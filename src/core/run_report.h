// core/run_report.h: what went wrong in the last calculation, in words.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

// One line per kind of failure that occurred, naming the positions ("3-7, 12").
std::vector<std::string> describe_run_failures(const MechanismState& s);

// Positions as ranges: {1,2,3,7} -> "1-3, 7".
std::string position_ranges(const std::vector<int>& positions);
