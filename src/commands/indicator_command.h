// commands/indicator_command.h: the indicator cards' figures by notch and cylinder end,
// forward and back: work, mean effective pressure, steam per stroke, power, tractive effort.
#pragma once

#include <string>

#include "commands/events_command.h"
#include "core/engine_sheet.h"
#include "core/notch_indicator.h"

// The steam's, the cylinder's and the speed's options, as typed; each figure overrides the
// sheet's.
struct SteamOptions {
    std::string rpm;
    std::string speed;          // mph with psi, km/h otherwise; needs a wheel diameter
    std::string wheel_diameter; // engine units
    std::string wire_drawing = "port";
    std::string chest_pressure, back_pressure, expansion_index, compression_index, atmosphere;
    std::string pressure_units, port_length;
    std::string bore, piston_rod_diameter, clearance_head_pct, clearance_crank_pct, count;
};

struct IndicatorOptions {
    EventsOptions notches; // name, data file, cut-offs or angles, range, units and checks
    std::string angle;     // one lifting-arm angle instead of the notches
    SteamOptions steam;
};

// The typed figures laid over the sheet's sections; prints the error and returns false.
bool read_steam_options(const SteamOptions& options, SheetCylinder& cylinder, SheetSteam& steam);

// Everything the cards need for the sheet's engine, its lengths in length_units: the typed
// figures over the sheet's cylinder and steam sections, and the crank speed (0 without one).
// Prints the error and returns false.
bool read_indicator_options(const SteamOptions& options, const EngineSheet& sheet,
                            const std::string& length_units, IndicatorSetup& setup, double& rpm);

// Runs the command; returns the exit status (0; 1 on bad input; 3 when a notch failed, a
// check made its figures meaningless, an asked cut-off was not found or a card not traced).
int run_indicator_command(const IndicatorOptions& options);
