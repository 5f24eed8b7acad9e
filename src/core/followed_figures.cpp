// core/followed_figures.cpp: the followed figures of a notch, by end and kind.
// Needs the figures of core/notch.cpp; computes nothing.
#include "core/followed_figures.h"

// Turns a flat index into one figure of a notch: the remainder by END_FIGURE_COUNT picks the kind,
// the half of the range picks the end. Both text tables stand in EndFigure's order, so a change to
// that enum must be made in them too.
const char* const END_FIGURE_NAMES[END_FIGURE_COUNT] = {"admission",   "cut-off", "exhaust",
                                                        "compression", "lead",    "max opening"};
const char* const END_FIGURE_KEYS[END_FIGURE_COUNT] = {"admission",   "cut_off", "exhaust",
                                                       "compression", "lead",    "max_opening"};

NotchFigures calculate_notch_of(const DimensionSet& d, const CylinderLine& line, double angle_deg,
                                const GearCondition& condition) {
    // Only the dimensions are filled in; the rest of the record keeps its initial values, and the
    // check limits are the defaults.
    EngineRecord engine{};
    engine.dimensions = d;
    return calculate_notch_in_condition(engine, line, angle_deg, condition);
}

bool gear_not_made(const NotchFigures& notch) {
    return notch.failed || any_meaningless(notch.checks);
}

// f must lie in 0 to 11, which is not checked: 7 is past the head end's six and leaves 1, so it
// gives CRANK_CUT_OFF, but 13 would give the same.
double followed_figure(const NotchFigures& figures, int f) {
    bool head = f < END_FIGURE_COUNT;
    const ValveSummary& s = figures.summary;
    switch (f % END_FIGURE_COUNT) {
    case END_ADMISSION:
        return figures.events[head ? HEAD_ADMISSION : CRANK_ADMISSION];
    case END_CUT_OFF:
        return figures.events[head ? HEAD_CUT_OFF : CRANK_CUT_OFF];
    case END_EXHAUST:
        return figures.events[head ? HEAD_EXHAUST : CRANK_EXHAUST];
    case END_COMPRESSION:
        return figures.events[head ? HEAD_COMPRESSION : CRANK_COMPRESSION];
    case END_LEAD:
        return head ? s.lead_head_end : s.lead_crank_end;
    default:
        return head ? s.max_opening_head_end : s.max_opening_crank_end;
    }
}

// Relies on the four events standing before END_LEAD in the enum: 8 leaves 2, a percentage; 10
// leaves 4, a length.
bool followed_figure_in_percent(int f) {
    return f % END_FIGURE_COUNT < END_LEAD;
}
