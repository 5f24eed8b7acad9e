// commands/tune_report.h: what the tune prints: the dimensions old, new and rounded, the
// figures of the ends before and after, and the goal and every limit before, after and after
// rounding, as text or as one JSON object.
#pragma once

#include <string>

#include "commands/tune_command.h"

// What the report says about the run beside the problem and the result.
struct TuneReport {
    std::string goal_name; // as --goal named it
    std::string stored;    // the name stored under, or empty
    FigureUnits units;     // what the lengths are labelled with
};

// The text of a limit: "full-gear cut-off (%)", "link swing (deg)", ...
const char* tune_limit_text(TuneLimit kind);
// "at least 78", "at most 25"
std::string tune_limit_bound_text(const TuneConstraint& c);

// The variables that end on a bound (within TUNE_ON_BOUND of its width), one line each with a
// hint to widen it; empty when none does.
std::vector<std::string> tune_bound_lines(const TuneProblem& problem, const TuneResult& result);

void print_tune_text(const TuneProblem& problem, const TuneResult& result,
                     const TuneReport& report);
void print_tune_json(const TuneProblem& problem, const TuneResult& result,
                     const TuneReport& report);
