// core/valve_setting.cpp: the valve as the fitter sets it.
// Needs the whole calculation, once at the setting's notch and once at the notch asked for.
#include "core/valve_setting.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
constexpr double LARGEST_ARM_DEG = 90; // the lifting arm's angle either way, as everywhere

std::string figure_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
} // namespace

bool resolve_valve_setting(std::optional<double> set_at, std::optional<double> spindle_error,
                           const EngineSheet& sheet, std::optional<ValveSetting>& setting,
                           std::string& error) {
    setting.reset();
    if (sheet.valve) {
        if (!set_at) set_at = sheet.valve->set_at_deg;
        if (!spindle_error) spindle_error = sheet.valve->spindle_error;
    }
    if (!set_at && !spindle_error) return true;
    ValveSetting v;
    v.set_at_deg = set_at.value_or(0);
    v.spindle_error = spindle_error.value_or(0);
    // the fitter sets the valve in forward gear: from mid gear to full forward
    if (!(v.set_at_deg >= 0 && v.set_at_deg <= LARGEST_ARM_DEG)) {
        error = "the valve's setting notch (--valve-set-at, valve.set_at_deg) must be from 0 "
                "(mid gear) to " +
                figure_text(LARGEST_ARM_DEG) + " degrees forward, not " + figure_text(v.set_at_deg);
        return false;
    }
    if (!std::isfinite(v.spindle_error)) {
        error = "the spindle error (--spindle-error, valve.spindle_error) must be a finite "
                "length, not " +
                figure_text(v.spindle_error);
        return false;
    }
    setting = v;
    return true;
}

double set_valve_centre(const EngineRecord& engine, const CylinderLine& line,
                        const ValveSetting& setting) {
    auto state = std::make_unique<MechanismState>();
    state->current_record = engine;
    state->cylinder_line = line;
    calculate_at_angle(*state, setting.set_at_deg);
    return state->valve_centre;
}

void calculate_as_set(MechanismState& s, double lifting_arm_deg, const ValveSetting& setting,
                      const CrankSideTables* tables) {
    double kept = set_valve_centre(s.current_record, s.cylinder_line, setting);
    calculate_at_angle(s, lifting_arm_deg, tables);
    // a longer spindle carries the valve further along +x from its joint
    s.valve_centre = kept - setting.spindle_error;
    centre_valve_travel(s, true);
}

NotchFigures calculate_notch_as_set(const EngineRecord& engine, const CylinderLine& line,
                                    double angle_deg, const ValveSetting& setting,
                                    const CheckLimits& limits) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    calculate_as_set(s, angle_deg, setting);
    return notch_figures_of_run(s, angle_deg, limits);
}
