// core/notch.h: every figure of one engine at one lifting-arm setting, calculated from a
// fresh start as calc calculates it, with the checks of the setting.
#pragma once

#include <string>
#include <vector>

#include "core/calculation.h"
#include "core/gear_figures.h"
#include "core/plausibility.h"
#include "core/state.h"
#include "core/valve_events.h"

// Everything the batch commands report for one lifting-arm setting.
struct NotchFigures {
    double angle_deg;           // the setting, relative to mid gear
    int crank_direction;        // +1 (forward gear) or -1 (back gear)
    double die_deflection;      // engine units
    double events[EVENT_COUNT]; // percent of stroke in ValveEvent order; NaN when never reached
    ValveSummary summary;       // leads and maximum openings, engine units
    double link_angle_min_deg;
    double link_angle_max_deg;
    bool failed; // the mid gear or some crank position could not be placed
    GearFigures gear;
    std::vector<CheckFinding> checks; // of the dimensions and of the setting
};

// The figures of the run just made on s, centred and closed, for the engine in its
// current_record. Writes: valve_events, as the summary does.
NotchFigures notch_figures_of_run(MechanismState& s, double angle_deg, const CheckLimits& limits);

// Calculates the engine on its line of stroke at one setting on a fresh mechanism state of its
// own, as calc does, so that nothing a construction left from an earlier setting or engine can
// leak into the figures, and so that calls on different threads share nothing.
// With tables made for the engine, the crank side is read from them, to the same bits.
NotchFigures calculate_notch(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                             const CheckLimits& limits = {},
                             const CrankSideTables* tables = nullptr);

// The notch's cut-off: the mean of the two cylinder ends, in percent of stroke.
double mean_cut_off(const NotchFigures& notch);
