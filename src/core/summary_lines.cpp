// core/summary_lines.cpp: formats the summary's events table and calculated values.
// Needs the figures of compute_valve_summary and the run values of the last calculation.
#include "core/summary_lines.h"

#include <cmath>
#include <cstdio>

#include "core/solver.h"
#include "core/state.h"

namespace {
// prefix + the figure in number_format (or "none" in the same width) + suffix
std::string figure_text(const char* prefix, const char* number_format, int width, double value,
                        const char* suffix) {
    // The not-a-number test comes first because printf would otherwise write its own text for the
    // value. "%*s" takes its width from the argument, so a width of 6 gives two blanks and "none".
    // Callers must pass the same width that number_format holds, or the column shifts.
    char number[64];
    if (std::isnan(value))
        std::snprintf(number, sizeof number, "%*s", width, "none");
    else
        std::snprintf(number, sizeof number, number_format, value);
    return std::string(prefix) + number + suffix;
}

// The text after a length: its unit, or the screen's own ending.
std::string length_end(const SummaryFormat& format, const char* screen_end) {
    // The unit brings its own leading blank: "mm" becomes " mm". With an empty unit the caller's
    // ending is used, which differs between the lead and the opening.
    return format.unit.empty() ? screen_end : " " + format.unit;
}

// Appends eight lines, counting the heading and the blank one; event_lines relies on that number
// when it sets the heights. The percentages come in printing order, not in ValveEvent order, where
// compression is first.
void add_end(std::vector<SummaryLine>& lines, double top, const char* heading, double admission,
             double cut_off, double exhaust, double compression, double lead, double max_opening,
             const SummaryFormat& format, bool admission_after) {
    // The formats are themselves formatted: "%%" leaves one percent sign, so 3 decimals give
    // "%6.3f" for the lead and "%5.3f" for the opening.
    char lead_format[16], opening_format[16];
    std::snprintf(lead_format, sizeof lead_format, "%%6.%df", format.decimals);
    std::snprintf(opening_format, sizeof opening_format, "%%5.%df", format.decimals);
    lines.push_back({top, heading});
    lines.push_back({top - 0.03, ""});
    lines.push_back({top - 0.08, figure_text("Admission   ", "%6.2f", 6, admission,
                                             admission_after ? " % (after dead centre)"
                                                             : " % (before dead centre)")});
    lines.push_back({top - 0.13, figure_text("Cut-off     ", "%6.2f", 6, cut_off, " % ")});
    lines.push_back({top - 0.18, figure_text("Exhaust     ", "%6.2f", 6, exhaust, " % ")});
    lines.push_back({top - 0.23, figure_text("Compression ", "%6.2f", 6, compression, " % ")});
    // The temporary string behind c_str() lives until the whole statement ends, by which time
    // figure_text has copied it.
    lines.push_back({top - 0.28, figure_text("Lead        ", lead_format, 6, lead,
                                             length_end(format, "    ").c_str())});
    lines.push_back({top - 0.33, figure_text("Maximum valve opening ", opening_format, 5,
                                             max_opening, length_end(format, "").c_str())});
}
} // namespace

// The summary holds 180 in single precision; it is exactly 180, so this is degrees_by_pi's value.
double summary_degrees(double radians) {
    return radians * 180.0f / PI;
}

// The percentages come from s and the leads and openings from summary, so both must stem from the
// same compute_valve_summary call.
std::vector<SummaryLine> event_lines(const MechanismState& s, const ValveSummary& summary,
                                     const SummaryFormat& format) {
    std::vector<SummaryLine> lines;
    add_end(lines, 0.85, "CYLINDER HEAD END", s.valve_events[HEAD_ADMISSION],
            s.valve_events[HEAD_CUT_OFF], s.valve_events[HEAD_EXHAUST],
            s.valve_events[HEAD_COMPRESSION], summary.lead_head_end, summary.max_opening_head_end,
            format, format.admission_after[0]);
    add_end(lines, 0.44, "CRANKSHAFT END", s.valve_events[CRANK_ADMISSION],
            s.valve_events[CRANK_CUT_OFF], s.valve_events[CRANK_EXHAUST],
            s.valve_events[CRANK_COMPRESSION], summary.lead_crank_end,
            summary.max_opening_crank_end, format, format.admission_after[1]);
    // the heights as the table gives them, free of the rounding of the subtractions above
    const double heights[16] = {0.85, 0.82, 0.77, 0.72, 0.67, 0.62, 0.57, 0.52,
                                0.44, 0.41, 0.36, 0.31, 0.26, 0.21, 0.16, 0.11};
    // Two calls of eight lines fill indices 0 to 15; a line added to or dropped from add_end needs
    // the same change in heights and in this bound.
    for (size_t i = 0; i < 16; ++i)
        lines[i].y = heights[i];
    return lines;
}

std::vector<SummaryLine> calculated_value_lines(const MechanismState& s,
                                                const SummaryFormat& format) {
    // Exactly 1 selects the "lags" wording and any other value "leads". With foot_deg at -4, the
    // first prints 90 - 4 = 86 and the second 90 + 4 = 94.
    bool inside = s.current_record.dimensions.admission_sign == 1;
    double foot_deg = summary_degrees(s.link_foot_angle);
    // Held in a named string so that its c_str() stays valid for all the lines built below.
    // format.decimals plays no part here: these lengths keep three decimals.
    std::string unit = length_end(format, "");
    return {
        {0.21, figure_text("Calculated length of eccentric rod\t   ", "%5.3f", 5,
                           s.eccentric_rod_length, unit.c_str())},
        {0.18, figure_text("Calculated length of return crank\t  ", "%5.3f", 5,
                           s.return_crank_length, unit.c_str())},
        {0.15, inside ? figure_text("Return crank lags main crank by \t ", "%5.2f", 5,
                                    90 + foot_deg, " deg")
                      : figure_text("Return crank leads main crank by \t  ", "%5.2f", 5,
                                    90 - foot_deg, " deg")},
        {0.12, figure_text("Die deflection (engine on dead centre)     ", "%5.3f", 5,
                           s.die_deflection, unit.c_str())},
        {0.09, figure_text("Minimum angle of link (anticlockwise)        ", "%5.2f", 5,
                           summary_degrees(s.link_angle_min), " deg")},
        {0.06, figure_text("Maximum angle of link (clockwise)          ", "%5.2f", 5,
                           summary_degrees(s.link_angle_max), " deg")},
    };
}

// Both angles are converted from the radian fields, not read from their degree twins. The first is
// measured from mid gear, the second from the horizontal.
std::string lifting_arm_line(const MechanismState& s) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "Lifting arm at %4.1f deg, relative to mid_gear (at %3.1fdeg.)",
                  summary_degrees(s.lifting_arm_angle), summary_degrees(s.mid_gear_angle));
    return text;
}
