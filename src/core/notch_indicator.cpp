// core/notch_indicator.cpp: a notch's indicator cards and the engine's figures from them.
// Needs the cards of indicator.cpp and the steam's density of steam_tables.cpp.
#include "core/notch_indicator.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/angles.h"
#include "core/calculation.h"
#include "core/cylinder_line.h"
#include "core/steam_tables.h"

namespace {
// Stands for a figure that cannot be had: a length unit not known, a wheel not given, a card that
// could not be traced. Arithmetic carries it on, so what is worked out from it is not a number
// either. It compares unequal even to itself, so test for it with std::isnan.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

constexpr PressureUnit PRESSURE_UNITS[] = {
    {"psi", 6894.757293168361, 14.695948775513449}, // lbf/in^2; 101325 Pa in it
    {"bar", 1e5, 1.01325},
    {"kPa", 1e3, 101.325},
};

// The engine's length units in metres.
double metres_of(const std::string& units) {
    if (units == "in") return 0.0254;
    if (units == "mm") return 0.001;
    return NOT_A_NUMBER;
}

// An end's figures from its card (throttled) or from its events in closed form (ideal).
EndWork end_work(const double* notch_events, int end, const CardTrace& card,
                 const IndicatorSetup& setup) {
    const SteamConditions& steam = setup.steam;
    double clearance = setup.cylinder.clearance[end];
    EndEvents events = end_events(notch_events, end);
    EndWork w{};
    double fraction;
    if (setup.wire_drawing) {
        w.mean_effective_pressure = card.mean_effective_pressure;
        w.cut_off_pressure = card.cut_off_pressure;
        // The steam admitted is reckoned from the same pressures as the work: the card's own at
        // cut-off and compression when throttled, the full chest and back pressures when ideal.
        // Mixing the two would give an end steam that does not belong to its work.
        fraction = admitted_steam_fraction(events, clearance, steam, card.cut_off_pressure,
                                           card.compression_pressure);
    } else {
        w.mean_effective_pressure = ideal_mean_effective_pressure(events, clearance, steam);
        w.cut_off_pressure = steam.chest;
        fraction = admitted_steam_fraction(events, clearance, steam, steam.chest, steam.back);
    }
    // Cubic metres swept at this end, as read_indicator_setup has already turned bore, rod and
    // stroke into metres. Pascals times this give joules.
    double swept = piston_area(setup.cylinder, end) * setup.cylinder.stroke;
    w.work = w.mean_effective_pressure * swept;
    w.steam_volume = fraction * swept;
    // The density is the chest's in both cases, even when the card's cut-off pressure is another,
    // so steam_volume counts as volume at chest pressure.
    w.steam_mass = w.steam_volume * saturated_steam_density(steam.chest);
    return w;
}
} // namespace

// The match is exact, so "PSI" finds nothing. The pointer goes into a table that lasts as long as
// the program, so a setup may keep it.
const PressureUnit* pressure_unit(const std::string& name) {
    for (const PressureUnit& u : PRESSURE_UNITS)
        if (name == u.name) return &u;
    return nullptr;
}

std::string read_indicator_setup(const SheetCylinder& cylinder, const SheetSteam& steam,
                                 const std::string& length_units, double stroke_units, double rpm,
                                 bool wire_drawing, IndicatorSetup& setup) {
    // Cleared first, so nothing of an earlier setup survives an error. The last check comes after
    // some fields are filled, so setup may be used only when the returned text is empty.
    setup = IndicatorSetup{};
    double metres = metres_of(length_units);
    if (std::isnan(metres))
        return "the engine's length units are needed for its steam's figures: in or mm";
    std::string unit_name = steam.pressure_units.value_or("psi");
    const PressureUnit* unit = pressure_unit(unit_name);
    if (!unit) return "pressure_units " + unit_name + ": must be psi, bar or kPa";
    if (!steam.chest_pressure) return "chest_pressure is needed for the indicator cards";
    if (!cylinder.bore) return "bore is needed for the indicator cards";
    // The figures are still as the sheet gives them, gauge pressures in its unit and clearances in
    // percent, when steam_figure_error looks at them; the change to SI comes after the checks. A
    // back pressure not given is 0 gauge, which is the atmosphere.
    SteamFigureInput in{*steam.chest_pressure,
                        steam.back_pressure.value_or(0),
                        steam.atmosphere.value_or(unit->standard_atmosphere),
                        steam.expansion_index.value_or(1),
                        steam.compression_index.value_or(1),
                        cylinder.clearance_head_pct.value_or(0),
                        cylinder.clearance_crank_pct.value_or(0),
                        *cylinder.bore,
                        cylinder.piston_rod_diameter.value_or(0)};
    std::string error = steam_figure_error(in);
    if (!error.empty()) return error;
    int count = cylinder.count.value_or(2);
    if (count < 1) return "count " + std::to_string(count) + ": must be at least 1";
    double wheel = steam.wheel_diameter.value_or(NOT_A_NUMBER);
    // A wheel not given is NaN and would fail the comparison too, so only a given one is tested.
    if (steam.wheel_diameter && !(wheel > 0)) return "wheel_diameter: must be above 0";
    double port = steam.port_length.value_or(in.bore);
    if (!(port > 0)) return "port_length: must be above 0";
    // Written as a negation so that a NaN speed is refused as well. 0 passes and means that no
    // speed was given.
    if (!(rpm >= 0 && std::isfinite(rpm))) return "the speed must be at least 0";
    // the steam left in a cylinder without clearance would stand at no volume at dead centre
    if (wire_drawing && rpm > 0)
        for (auto [name, pct] : {std::pair{"clearance_head_pct", in.clearance_head_pct},
                                 std::pair{"clearance_crank_pct", in.clearance_crank_pct}})
            if (pct == 0)
                return std::string(name) +
                       " 0: the steam throttled through the ports needs a clearance volume "
                       "(or --wire-drawing none)";

    setup.unit = unit;
    setup.metres_per_unit = metres;
    setup.atmosphere = in.atmosphere * unit->pascals;
    // Gauge to absolute, then to pascals: 180 psi over the standard atmosphere is 194.696 psi,
    // about 1342381 Pa. The atmosphere has to be added while both are still in the sheet's unit.
    setup.steam = {(in.chest_pressure + in.atmosphere) * unit->pascals,
                   (in.back_pressure + in.atmosphere) * unit->pascals, in.expansion_index,
                   in.compression_index};
    // A pressure outside the tables shows as a NaN density. It is caught here because end_work and
    // indicate_notch use the chest density without a test of their own.
    if (std::isnan(saturated_steam_density(setup.steam.chest)))
        return "chest_pressure: beyond the saturated steam's tables";
    setup.cylinder = {in.bore * metres,
                      in.piston_rod_diameter * metres,
                      stroke_units * metres,
                      {in.clearance_head_pct / 100, in.clearance_crank_pct / 100},
                      count};
    setup.port_length = port * metres;
    // Revolutions per minute to radians per second: 300 rpm gives 31.416.
    setup.crank_speed = rpm * 2 * PI / 60;
    setup.wheel_diameter = wheel * metres;
    // Without a speed there is no throttling, whatever was asked: the ideal cards are drawn, and
    // the clearance test above does not apply either.
    setup.wire_drawing = wire_drawing && rpm > 0;
    return "";
}

NotchIndicator indicate_notch(const EngineRecord& engine, const CylinderLine& line,
                              double angle_deg, const double* events, const IndicatorSetup& setup) {
    // The state belongs to this call alone. The card tables point to its dimensions, so it must
    // live until both cards are traced.
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record = engine;
    s.cylinder_line = line;
    // The engine and its line must be in the state before this call, and the travels are read from
    // it only afterwards.
    calculate_and_centre(s, angle_deg);
    // These stay in the engine's own length units; metres_per_unit in the flow links them to the
    // SI figures.
    CardTables tables{&s.current_record.dimensions, s.valve_travel, s.piston_travel,
                      true_stroke(s.current_record.dimensions, line)};

    PortFlow flow{};
    flow.crank_speed = setup.crank_speed;
    flow.piston_area[HEAD_END] = piston_area(setup.cylinder, HEAD_END);
    flow.piston_area[CRANK_END] = piston_area(setup.cylinder, CRANK_END);
    flow.metres_per_unit = setup.metres_per_unit;
    flow.port_length = setup.port_length;
    flow.discharge_coefficient = PORT_DISCHARGE_COEFFICIENT;
    flow.chest_density = saturated_steam_density(setup.steam.chest);
    flow.back_density = saturated_steam_density(setup.steam.back);

    NotchIndicator out{};
    out.traced = true;
    for (int end : {HEAD_END, CRANK_END}) {
        bool traced = trace_card(tables, end, setup.cylinder.clearance[end], setup.steam,
                                 setup.wire_drawing ? &flow : nullptr, out.cards[end]);
        // When throttled, end_work copies this into the end's pressure and work, so an untraced
        // card cannot pass for a real result. In the ideal case the work comes from the events,
        // and only the card shows the gap.
        if (!traced) out.cards[end].mean_effective_pressure = NOT_A_NUMBER;
        out.ends[end] = end_work(events, end, out.cards[end], setup);
        // The trace has already run by this point, so a failure at the head end does not keep the
        // crank end from being traced.
        out.traced = out.traced && traced;
    }
    // Back to revolutions per second: 31.416 rad/s gives 5. Without a speed it is NaN, so that it
    // reads as unknown and not as an engine standing still.
    double turns = setup.crank_speed > 0 ? setup.crank_speed / (2 * PI) : NOT_A_NUMBER;
    out.engine = engine_work(out.ends, setup.cylinder, turns, setup.wheel_diameter);
    return out;
}
