// core/followed_figures.h: the figures of both cylinder ends that the sensitivity and the
// tolerance analyses follow, taken from a notch's figures.
#pragma once

#include "core/gear_condition.h"
#include "core/notch.h"
#include "core/state.h"

// The notch of the engine d on its line of stroke at angle_deg, calculated on a fresh state as
// calc does, with the gear as it stands in condition (as drawn when not given).
NotchFigures calculate_notch_of(const DimensionSet& d, const CylinderLine& line, double angle_deg,
                                const GearCondition& condition = {});

// Whether the gear of a notch was not made: its linkage could not be placed at some crank
// position, or a check makes its figures meaningless.
bool gear_not_made(const NotchFigures& notch);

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
double followed_figure(const NotchFigures& notch, int f);

// Whether figure f is a valve event in percent of stroke (else it is in engine units).
bool followed_figure_in_percent(int f);

extern const char* const END_FIGURE_NAMES[END_FIGURE_COUNT]; // "admission", "cut-off", ...
extern const char* const END_FIGURE_KEYS[END_FIGURE_COUNT];  // "admission", "cut_off", ...
