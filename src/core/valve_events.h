// core/valve_events.h: the eight valve events, the leads and the maximum openings.
#pragma once

#include "core/state.h"

struct ValveSummary {
    double lead_head_end;
    double lead_crank_end;
    double max_opening_head_end;
    double max_opening_crank_end;
};

// Where one event happens in a run's tables: in the interval from entry interval to the next,
// a fraction of the way along it.
struct EventCrossing {
    int interval;    // 0 to 179; the crank turns 2 * (interval + fraction) degrees to the event
    double fraction; // 0 to 1
    double piston;   // the piston position, interpolated as the event's percentage takes it
};

// The crossing of one ValveEvent in a valve and a piston table of POSITION_COUNT + 1 entries
// (centred and closed); false, and crossing untouched, when the valve never makes it.
bool find_event_crossing(const DimensionSet& d, const double* valve, const double* piston,
                         int event, EventCrossing& crossing);

// Writes the piston position of each event whose crossing is found; other slots are left.
void find_valve_events(const MechanismState& s, double events[EVENT_COUNT]);
// The valve's place at the dead centre the crank reaches about half a turn after position 0:
// position 90's on a line of stroke through the axle; else, an offset line's dead centres being
// not half a turn apart, the parabola's through the three positions nearest it.
double valve_at_second_dead_centre(const MechanismState& s);
// Raises maximum and lowers minimum to the extremes of valve positions 0 to 179.
void valve_travel_extremes(const MechanismState& s, double& maximum, double& minimum);
// Rewrites valve_events (not-a-number for an event not found) and returns the other figures.
// Writes: valve_events
ValveSummary compute_valve_summary(MechanismState& s);
