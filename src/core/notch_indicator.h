// core/notch_indicator.h: the indicator cards of a notch's two cylinder ends and the engine's
// figures from them, with the sheet's cylinder and steam sections read into SI units.
#pragma once

#include <string>

#include "core/engine_sheet.h"
#include "core/indicator.h"
#include "core/notch.h"

// A pressure unit the sheet and the commands take: its name, its size and the standard
// atmosphere in it.
struct PressureUnit {
    const char* name;
    double pascals;
    double standard_atmosphere;
};
// The unit of that name ("psi", "bar", "kPa"), or nullptr.
const PressureUnit* pressure_unit(const std::string& name);

// Everything a notch's cards need beyond the gear, in SI.
struct IndicatorSetup {
    SteamConditions steam;
    CylinderSize cylinder;
    double metres_per_unit; // the engine's length unit
    double port_length;     // m
    double atmosphere;      // Pa, absolute: gauge pressures are shown against it
    double crank_speed;     // rad/s; 0 when no speed was given
    double wheel_diameter;  // m; NaN when not given
    bool wire_drawing;      // throttle the steam through the port openings (needs a speed)
    const PressureUnit* unit;
};

// The cylinder and steam sections (as the sheet or the command line gives them) for an engine
// whose lengths are in length_units ("in" or "mm"), whose piston's true stroke is
// stroke_units (core/cylinder_line.h), at a crank speed in revolutions per minute (0: none).
// Returns "" or the error naming the figure.
// Writes: setup
std::string read_indicator_setup(const SheetCylinder& cylinder, const SheetSteam& steam,
                                 const std::string& length_units, double stroke_units, double rpm,
                                 bool wire_drawing, IndicatorSetup& setup);

// The two ends' cards of one notch and what follows from them.
struct NotchIndicator {
    CardTrace cards[2]; // head end, crank end; the ideal cards unless throttled
    EndWork ends[2];
    EngineWork engine;
    bool traced; // both cards could be traced (a port opens at each end)
};

// The cards of the engine on its line of stroke at a notch (its angle and its eight events in
// percent of stroke), calculated afresh at the angle for the tables.
NotchIndicator indicate_notch(const EngineRecord& engine, const CylinderLine& line,
                              double angle_deg, const double* events, const IndicatorSetup& setup);
