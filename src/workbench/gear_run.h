// workbench/gear_run.h: the workbench's one way into the calculation: the gear of a set of
// dimensions at one lifting-arm setting, returned as plain figures that nothing else shares.
#pragma once

#include <cstdint>

#include "core/notch.h"
#include "core/plausibility.h"
#include "core/state.h"

// The whole gear at one setting: the designer's figures and checks, and every table of the run.
struct GearRun {
    NotchFigures figures;
    double point_x[POSITION_COUNT][POINT_COUNT]; // engine units, per crank position
    double point_y[POSITION_COUNT][POINT_COUNT];
    double valve[POSITION_COUNT + 1];         // centred valve travel; entry 180 is entry 0
    double piston[POSITION_COUNT + 1];        // piston travel; entry 180 is entry 0
    uint8_t position_failure[POSITION_COUNT]; // PositionFailure bits per crank position
    uint8_t mid_gear_failure;                 // MidGearFailure bits
    double mid_gear_angle_deg;
    double eccentric_rod_length; // computed
    double return_crank_length;  // computed
    double link_foot_angle_deg;  // direction of the eccentric-rod pin at mid gear
    CylinderLine line;           // the line of stroke it was calculated on
};

// The figures of one setting of the engine on its line of stroke, each from a fresh state of
// its own, exactly as calc and the sweep command give them; any number of threads may run these
// at once. With tables, the crank side is read from them where they were made for these
// dimensions and this line, to the same bits.
NotchFigures run_setting(const DimensionSet& dimensions, const CylinderLine& line, double angle_deg,
                         const CheckLimits& limits = {}, const CrankSideTables* tables = nullptr);
// The same with every table of the run.
void run_gear(const DimensionSet& dimensions, const CylinderLine& line, double angle_deg,
              GearRun& out, const CheckLimits& limits = {},
              const CrankSideTables* tables = nullptr);

// The sense of crank rotation at a setting: -1 above mid gear, else +1.
int setting_direction(double angle_deg);
// Whether tables hold the table of that direction made for these dimensions and this line.
bool holds_gear_table(const CrankSideTables& tables, const DimensionSet& dimensions,
                      const CylinderLine& line, int direction);
// Makes the table of that direction in tables for the dimensions on the line, touching only
// that one: the two directions of one CrankSideTables may be made on two threads at once.
void make_gear_table(const DimensionSet& dimensions, const CylinderLine& line, int direction,
                     CrankSideTables& tables);
// Whether two lines are the same bit for bit.
bool same_line(const CylinderLine& a, const CylinderLine& b);
