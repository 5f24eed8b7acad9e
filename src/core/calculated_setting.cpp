// core/calculated_setting.cpp: one setting of one engine, calculated on its own state.
// Needs the whole calculation of calculation.cpp and the events of valve_events.cpp.
#include "core/calculated_setting.h"

#include <memory>

#include "core/calculation.h"

// Runs one engine at one angle on a private mechanism state, then lets callers read the result by
// a flat index from 0 to 11, the head end's six figures first. Both name tables are indexed by
// EndFigure, so their order must change together with that enum.
const char* const END_FIGURE_NAMES[END_FIGURE_COUNT] = {"admission",   "cut-off", "exhaust",
                                                        "compression", "lead",    "max opening"};
const char* const END_FIGURE_KEYS[END_FIGURE_COUNT] = {"admission",   "cut_off", "exhaust",
                                                       "compression", "lead",    "max_opening"};

CalculatedSetting calculate_setting(const DimensionSet& d, double angle_deg) {
    // NOTE: about 50 kB, value-initialised to zero: on the heap, never on a thread's stack
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record.dimensions = d;
    // Must come before the summary: it fills the travel tables, centres the valve travel and
    // copies entry 0 to entry 180.
    calculate_and_centre(s, angle_deg);
    CalculatedSetting figures{};
    figures.summary = compute_valve_summary(s);
    for (int k = 0; k < EVENT_COUNT; ++k)
        figures.events[k] = s.valve_events[k];
    // One failed position out of 180 is enough. The figures are filled in all the same, so callers
    // must test this flag.
    figures.failed = failed_position_count(s) > 0 || s.run_report.mid_gear != 0;
    return figures;
}

bool dimension_is_switch(int k) {
    return k == dimension_index("admission_sign") || k == dimension_index("radius_rod_support");
}

// f = 7 gives 7 % 6 = 1 with head false: the crank end's cut-off. The range is not checked, and 12
// would read as crank admission.
double followed_figure(const CalculatedSetting& figures, int f) {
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

// Rests on the events standing before END_LEAD in EndFigure: 9 leaves 3, a percentage; 10 leaves
// 4, engine units.
bool followed_figure_in_percent(int f) {
    return f % END_FIGURE_COUNT < END_LEAD;
}
