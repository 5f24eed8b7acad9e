// core/valve_setting.h: the valve as the fitter sets it: centred once at one notch and then
// kept, with a spindle that may be made a little long, instead of centred anew at every notch.
#pragma once

#include <optional>
#include <string>

#include "core/calculation.h"
#include "core/engine_sheet.h"
#include "core/notch.h"
#include "core/state.h"

// Where the valve was set, and how far its spindle is longer than that setting.
struct ValveSetting {
    double set_at_deg = 0;    // lifting-arm angle in forward gear, degrees from mid gear
    double spindle_error = 0; // engine units; the valve sits this much further along +x
};

// The setting from the options (set_at, spindle_error; nullopt: not given) over the sheet's
// valve section; none when neither gives either figure, and then every figure is the centred
// valve's. A setting notch outside forward gear, or a figure not finite, is named in error and
// the result is false.
bool resolve_valve_setting(std::optional<double> set_at, std::optional<double> spindle_error,
                           const EngineSheet& sheet, std::optional<ValveSetting>& setting,
                           std::string& error);

// The valve's centre as found at the setting's notch in forward gear, raw table units.
double set_valve_centre(const EngineRecord& engine, const CylinderLine& line,
                        const ValveSetting& setting);

// calculate_at_angle, then the valve table shifted by the kept centre less the spindle error,
// and closed as calculate_and_centre closes it.
// Writes: as calculate_and_centre; valve_centre is the kept centre less the spindle error.
// With tables made for the engine the crank side is read from them where it holds.
void calculate_as_set(MechanismState& s, double lifting_arm_deg, const ValveSetting& setting,
                      const CrankSideTables* tables = nullptr);

// calculate_notch with the valve as set.
NotchFigures calculate_notch_as_set(const EngineRecord& engine, const CylinderLine& line,
                                    double angle_deg, const ValveSetting& setting,
                                    const CheckLimits& limits = {});
