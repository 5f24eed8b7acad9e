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

// The sixteen lines of the events table, head end first.
std::vector<SummaryLine> event_lines(const MechanismState& s, const ValveSummary& summary);
// The six calculated values of the gear.
std::vector<SummaryLine> calculated_value_lines(const MechanismState& s);
// "Lifting arm at ... deg, relative to mid_gear (at ...deg.)"
std::string lifting_arm_line(const MechanismState& s);

// Radians to degrees as the summary converts them.
double summary_degrees(double radians);
