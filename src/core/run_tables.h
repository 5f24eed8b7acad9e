// core/run_tables.h: the tables of one calculation of an engine at a lifting-arm angle,
// as plain records for the print pictures and the commands that draw them.
#pragma once

#include <string>
#include <vector>

#include "core/gear_condition.h"
#include "core/state.h"
#include "core/valve_events.h"

struct GearPoint {
    double x, y; // engine units, from the axle centre; x towards the cylinder, y upward
};

// Everything the diagrams and the drawing take from one calculation run.
struct RunTables {
    EngineRecord engine;
    CylinderLine line;                             // the line of stroke it was calculated on
    double lifting_arm_deg;                        // as asked, relative to mid gear
    double mid_gear_deg;                           // mid gear, to the horizontal
    int crank_direction;                           // +1 or -1
    double valve[POSITION_COUNT + 1];              // centred; entry 180 repeats entry 0
    double piston[POSITION_COUNT + 1];             // the same for the piston
    GearPoint points[POSITION_COUNT][POINT_COUNT]; // every linkage point of every position
    double events[EVENT_COUNT];                    // percent of stroke; NaN for one not found
    ValveSummary summary;                          // leads and maximum openings
    uint8_t failures[POSITION_COUNT];              // PositionFailure bits
    bool mid_gear_failed;
    std::vector<std::string> failure_lines; // what failed, in words, for a warning
};

// Calculates the engine on its line of stroke at the angle from a fresh state, as calc does,
// with the gear as it stands in condition (as drawn when not given), and copies the figures;
// with the axle risen, engine and line are the ones the axle sees.
void calculate_run_tables(const EngineRecord& engine, double lifting_arm_deg, RunTables& run,
                          const CylinderLine& line = {0, 0}, const GearCondition& condition = {});

// Whether some position or the mid gear could not be placed.
bool gear_run_failed(const RunTables& run);

// The mean of the two cut-offs (percent of stroke; NaN when either is missing).
double mean_cut_off(const RunTables& run);
