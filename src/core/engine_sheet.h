// core/engine_sheet.h: what a designer knows about an engine beyond its 24 dimensions, as the
// engine sheet holds it. A section that is absent means the behaviour without it, exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/pin_clearance.h"
#include "core/state.h"

// The cylinder: its line of stroke, and what the steam's figures need.
struct SheetCylinder {
    double inclination_deg = 0; // rise of the line of stroke towards +x, degrees
    double offset = 0; // line of stroke from the axle centre, square to it, + on the +y side
    std::optional<double> bore;                // engine units
    std::optional<double> piston_rod_diameter; // engine units, on the crank end's side
    std::optional<double> clearance_head_pct;  // clearance volume, % of the end's swept volume
    std::optional<double> clearance_crank_pct; // likewise for the crank end
    std::optional<int> count;                  // cylinders of the engine; 2 when not given
};

// A notch the reverser's quadrant holds.
struct SheetNotch {
    std::string name;
    double angle_deg; // lifting-arm angle relative to mid gear
};

// The lifting arm's range: full gear back and forward, relative to mid gear.
struct SheetReverser {
    double back_deg = 0;    // the end of the range above mid gear (negative)
    double forward_deg = 0; // the end below mid gear (positive)
    std::vector<SheetNotch> notches;
};

struct SheetLink {
    double slot_half_length = 0; // slot length each side of the pivot, engine units
};

struct SheetLimits {
    double link_swing_deg = 25; // largest link angle either way
};

// The valve as the fitter sets it, and the lead the designer wants.
struct SheetValve {
    std::optional<double> set_at_deg;    // lifting-arm angle the valve is set at
    std::optional<double> spindle_error; // spindle longer than that setting, engine units
    std::optional<double> lead;          // the lead wanted, engine units
};

// The steam the cylinders work with, for the indicator cards. Pressures in pressure_units,
// gauge (the atmosphere absolute).
struct SheetSteam {
    std::optional<double> chest_pressure;      // in the valve chest
    std::optional<double> back_pressure;       // in the exhaust; 0 when not given
    std::optional<double> expansion_index;     // n of p V^n from cut-off to release; 1
    std::optional<double> compression_index;   // likewise from compression to admission; 1
    std::optional<double> atmosphere;          // absolute; the standard one when not given
    std::optional<std::string> pressure_units; // "psi", "bar" or "kPa"; psi when not given
    std::optional<double> wheel_diameter;      // the driving wheels', engine units
    std::optional<double> port_length;         // a port's length across the valve face,
                                               // engine units; the bore when not given
};

// One engine of a sheet.
struct EngineSheet {
    EngineRecord engine; // the name and the 24 dimensions
    std::string note;
    std::optional<std::string> units; // "in" or "mm"
    std::optional<SheetCylinder> cylinder;
    std::optional<SheetReverser> reverser;
    std::optional<SheetLink> link;
    std::optional<SheetLimits> limits;
    std::optional<SheetValve> valve;
    std::optional<SheetSteam> steam;
    std::optional<SheetPins> pins; // the radial clearance of the worn pins
};
