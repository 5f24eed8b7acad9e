// core/calculated_setting.h: the figures of one engine at one lifting-arm setting, each setting
// calculated on a mechanism state of its own, so that settings may run in parallel threads.
#pragma once

#include "core/state.h"
#include "core/valve_events.h"

// What a calculation at one setting gives the analyses of the batch commands.
struct CalculatedSetting {
    double events[EVENT_COUNT]; // percent of stroke in ValveEvent order; NaN when never reached
    ValveSummary summary;       // leads and maximum openings, engine units
    bool failed;                // the mid gear or some crank position could not be placed
};

// Calculates the engine d at angle_deg (relative to mid gear) from a fresh, zeroed state, as
// calc does, so that nothing an earlier construction left can leak into the figures.
CalculatedSetting calculate_setting(const DimensionSet& d, double angle_deg);

// Whether dimension k is a switch, 1 or -1 (admission_sign, radius_rod_support): never a
// length or an angle to vary.
bool dimension_is_switch(int k);

// [SECTION] The figures of one cylinder end

// The six figures the analyses follow at each end, in the order of the sweep's table.
enum EndFigure {
    END_ADMISSION = 0, // percent of stroke before dead centre
    END_CUT_OFF = 1,   // percent of stroke
    END_EXHAUST = 2,   // release: the exhaust opens, percent of stroke
    END_COMPRESSION = 3,
    END_LEAD = 4,        // engine units
    END_MAX_OPENING = 5, // engine units
};
constexpr int END_FIGURE_COUNT = 6;
constexpr int FOLLOWED_FIGURE_COUNT = 2 * END_FIGURE_COUNT; // head end, then crank end

// Figure f of the followed figures: f / END_FIGURE_COUNT is the end (0 head, 1 crank) and
// f % END_FIGURE_COUNT its EndFigure.
double followed_figure(const CalculatedSetting& figures, int f);

// Whether figure f is a valve event in percent of stroke (else it is in engine units).
bool followed_figure_in_percent(int f);

extern const char* const END_FIGURE_NAMES[END_FIGURE_COUNT]; // "admission", "cut-off", ...
extern const char* const END_FIGURE_KEYS[END_FIGURE_COUNT];  // "admission", "cut_off", ...
