// core/summary_lines.h: the texts of the summary's events table and calculated values.
// Shared by the summary screen and the batch commands, so both say exactly the same.
#pragma once

#include <string>
#include <vector>

#include "core/valve_events.h"

struct SummaryLine {
    double y;         // height in its panel (world units), where the screen draws it
    std::string text; // formatted; a figure that is not a number reads "none"
};

// How the batch commands' text differs from the screen's (the default is the screen's).
struct SummaryFormat {
    int decimals = 3;             // of the leads and the maximum openings
    std::string unit;             // after every length ("in", "mm"); none on the screen
    bool admission_after[2] = {}; // head end, crank end: admission comes after dead centre
};

// The sixteen lines of the events table, head end first.
std::vector<SummaryLine> event_lines(const MechanismState& s, const ValveSummary& summary,
                                     const SummaryFormat& format = {});
// The six calculated values of the gear.
std::vector<SummaryLine> calculated_value_lines(const MechanismState& s,
                                                const SummaryFormat& format = {});
// "Lifting arm at ... deg, relative to mid_gear (at ...deg.)"
std::string lifting_arm_line(const MechanismState& s);

// Radians to degrees as the summary converts them.
double summary_degrees(double radians);
