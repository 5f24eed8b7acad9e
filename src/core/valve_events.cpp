// core/valve_events.cpp: finds the valve events in the valve and piston tables of the last run.
// Needs valve_travel and piston_travel centred and closed by the run (entry 180 = entry 0).
#include "core/valve_events.h"

#include <cmath>
#include <limits>

#include "core/angles.h"
#include "core/cylinder_line.h"

namespace {
// For each event, q(v) = s v + c passes from positive to negative as the crank turns:
// s is a multiple of admission_sign, c the steam lap or the exhaust lap with its sign.
struct EventRule {
    double admission_factor; // s = factor * admission_sign
    double offset_sign;      // c = offset_sign * lap
    bool steam;              // the lap is the steam lap (else the exhaust lap)
};
constexpr EventRule EVENT_RULES[EVENT_COUNT] = {
    {-1, -1, false}, // HEAD_COMPRESSION
    {-1, +1, true},  // HEAD_ADMISSION
    {+1, -1, true},  // HEAD_CUT_OFF
    {+1, +1, false}, // HEAD_EXHAUST
    {+1, -1, false}, // CRANK_COMPRESSION
    {+1, +1, true},  // CRANK_ADMISSION
    {-1, -1, true},  // CRANK_CUT_OFF
    {-1, +1, false}, // CRANK_EXHAUST
};

// The first interval where q passes from positive to negative, or -1.
int crossing_interval(const double* v, double s, double c) {
    for (int j = 0; j < POSITION_COUNT; ++j)
        if (s * v[j] + c > 0 && s * v[j + 1] + c < 0 && s * (v[j + 1] - v[j]) < 0) return j;
    return -1;
}
} // namespace

bool find_event_crossing(const DimensionSet& d, const double* valve, const double* piston,
                         int event, EventCrossing& crossing) {
    const EventRule& rule = EVENT_RULES[event];
    double s = rule.admission_factor * d.admission_sign;
    double c = rule.offset_sign * (rule.steam ? d.steam_lap : d.exhaust_lap);
    int j = crossing_interval(valve, s, c);
    if (j < 0) return false;
    const double* v = valve;
    const double* p = piston;
    double threshold = -c * s;
    crossing.interval = j;
    crossing.fraction = (threshold - v[j]) / (v[j + 1] - v[j]);
    crossing.piston = p[j] + (threshold - v[j]) * (p[j + 1] - p[j]) / (v[j + 1] - v[j]);
    return true;
}

void find_valve_events(const MechanismState& state, double events[EVENT_COUNT]) {
    const DimensionSet& d = state.current_record.dimensions;
    for (int i = 0; i < EVENT_COUNT; ++i) {
        EventCrossing crossing;
        if (find_event_crossing(d, state.valve_travel, state.piston_travel, i, crossing))
            events[i] = crossing.piston;
    }
}

double valve_at_second_dead_centre(const MechanismState& s) {
    if (is_axle_line(s.cylinder_line)) return s.valve_travel[90];
    const DimensionSet& d = s.current_record.dimensions;
    double turn = second_dead_centre_turn(d, s.cylinder_line, s.crank_direction);
    double at = turn * 90 / PI; // in positions, two degrees each
    int j = static_cast<int>(std::lround(at));
    if (!(j >= 1 && j <= POSITION_COUNT - 2)) return s.valve_travel[90];
    double t = at - j; // within half a position of j
    const double* v = s.valve_travel;
    // Lagrange's parabola through j - 1, j and j + 1
    return v[j - 1] * t * (t - 1) / 2 + v[j] * (1 - t * t) + v[j + 1] * t * (t + 1) / 2;
}

void valve_travel_extremes(const MechanismState& s, double& maximum, double& minimum) {
    for (int i = 0; i < POSITION_COUNT; ++i) {
        if (s.valve_travel[i] > maximum) maximum = s.valve_travel[i];
        if (s.valve_travel[i] < minimum) minimum = s.valve_travel[i];
    }
}

ValveSummary compute_valve_summary(MechanismState& s) {
    const DimensionSet& d = s.current_record.dimensions;
    const double missing = std::numeric_limits<double>::quiet_NaN();
    // an event whose crossing is not found stays not-a-number, never a made-up percentage
    double events[EVENT_COUNT];
    for (double& e : events)
        e = missing;
    find_valve_events(s, events);

    // half the true stroke: the events are percentages of it from the true dead centres
    double h = true_stroke(d, s.cylinder_line) / 2;
    for (int i = 0; i < EVENT_COUNT; ++i) {
        double from_head = (h - events[i]) * 100 / h / 2; // distance from head-end dead centre
        s.valve_events[i] = i < 4 ? from_head : 100 - from_head;
    }

    double maximum = 0;
    double minimum = 0;
    valve_travel_extremes(s, maximum, minimum);
    double lap = d.steam_lap;
    ValveSummary summary{};
    if (d.admission_sign == 1) {
        summary.max_opening_head_end = maximum - lap;
        summary.max_opening_crank_end = -minimum - lap;
    } else if (d.admission_sign == -1) {
        summary.max_opening_head_end = -minimum - lap;
        summary.max_opening_crank_end = maximum - lap;
    } else {
        summary.max_opening_head_end = missing; // no port opening for a switch that is neither
        summary.max_opening_crank_end = missing;
    }
    // lead: the steam port's opening at the dead centres, positions 90 and 0
    summary.lead_head_end = std::fabs(valve_at_second_dead_centre(s)) - lap;
    summary.lead_crank_end = std::fabs(s.valve_travel[0]) - lap;
    return summary;
}
