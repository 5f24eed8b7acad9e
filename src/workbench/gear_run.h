// workbench/gear_run.h: the workbench's one way into the calculation: the gear of a set of
// dimensions at one lifting-arm setting, returned as plain figures that nothing else shares.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "core/valve_events.h"

// What one setting gives the sweep's curves.
struct SettingFigures {
    double angle_deg;           // lifting arm relative to mid gear
    int crank_direction;        // +1 or -1
    double events[EVENT_COUNT]; // percent of stroke in ValveEvent order; NaN when never reached
    ValveSummary summary;       // leads and maximum openings, engine units
    double die_deflection;      // engine units
    double link_angle_min_deg;
    double link_angle_max_deg;
    uint8_t mid_gear_failure;   // MidGearFailure bits
    int failed_positions;       // crank positions with any failure
};

// The whole gear at one setting: the figures and every table of the run.
struct GearRun {
    SettingFigures figures;
    double point_x[POSITION_COUNT][POINT_COUNT]; // engine units, per crank position
    double point_y[POSITION_COUNT][POINT_COUNT];
    double valve[POSITION_COUNT + 1];  // centred valve travel; entry 180 is entry 0
    double piston[POSITION_COUNT + 1]; // piston travel; entry 180 is entry 0
    uint8_t position_failure[POSITION_COUNT]; // PositionFailure bits per crank position
    double mid_gear_angle_deg;
    double eccentric_rod_length; // computed
    double return_crank_length;  // computed
    double link_foot_angle_deg;  // direction of the eccentric-rod pin at mid gear
};

// The figures of one setting, each from a fresh state of its own, exactly as the sweep command
// gives them; any number of threads may run these at once.
SettingFigures run_setting(const DimensionSet& dimensions, double angle_deg);
// The same with every table of the run.
void run_gear(const DimensionSet& dimensions, double angle_deg, GearRun& out);
