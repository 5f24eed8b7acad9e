// core/indicator.h: the indicator card of each cylinder end from the gear's own events and
// tables, and what follows from it: indicated work, mean effective pressure, steam per stroke,
// and the engine's power and tractive effort. Everything here is in SI units.
#pragma once

#include <string>
#include <vector>

#include "core/notch.h"
#include "core/state.h"

enum CylinderEnd { HEAD_END = 0, CRANK_END = 1 };

// The steam at the valve chest and the exhaust, pressures absolute.
struct SteamConditions {
    double chest;             // Pa, absolute
    double back;              // Pa, absolute, in the exhaust
    double expansion_index;   // n of p V^n = const from cut-off to release
    double compression_index; // likewise from compression to admission
};

// The cylinder, in metres.
struct CylinderSize {
    double bore;
    double piston_rod; // diameter, on the crank end's side only
    double stroke;
    double clearance[2]; // clearance volume as a fraction of each end's swept volume
    int count;           // cylinders of the engine
};

// An end's piston area: the crank end's is less the piston rod's, m^2.
double piston_area(const CylinderSize& c, int end);

// Where an end's four events fall, as fractions of the stroke from the end's own dead centre.
struct EndEvents {
    double admission; // on the return stroke before the dead centre (or just after it)
    double cut_off;
    double release;
    double compression;
};

// The events of one end from a notch's eight (percent of stroke in ValveEvent order, NaN where
// the valve never makes one).
EndEvents end_events(const double* events, int end);

// The ideal card's mean effective pressure worked piecewise from the events in closed form:
// chest pressure to cut-off, p V^n to release, back pressure to compression, p V^m to
// admission, with the clearance (a fraction of the swept volume) in every volume. Pa; NaN
// when an event is missing.
double ideal_mean_effective_pressure(const EndEvents& events, double clearance,
                                     const SteamConditions& steam);

// The steam admitted per stroke by an end, as a fraction of its swept volume at chest
// pressure: what the cylinder holds at cut-off less the cushion held at compression, each
// brought to chest pressure by its own index.
double admitted_steam_fraction(const EndEvents& events, double clearance,
                               const SteamConditions& steam, double cut_off_pressure,
                               double compression_pressure);

// The throttling of the steam through the port openings, for the wire-drawn card.
struct PortFlow {
    double crank_speed;           // rad/s
    double piston_area[2];        // m^2, each end's
    double metres_per_unit;       // the engine's length unit in metres (openings and stroke)
    double port_length;           // m: a port's flow area is its opening times this
    double discharge_coefficient; // of an opening
    double chest_density;         // kg/m^3, saturated steam at chest pressure
    double back_density;          // kg/m^3, saturated steam at back pressure
};

// The flow model's constants: the isentropic index of dry saturated steam and the discharge
// coefficient of a port's edge.
constexpr double STEAM_ISENTROPIC_INDEX = 1.135;
constexpr double PORT_DISCHARGE_COEFFICIENT = 0.65;

// The tables a card is traced over: a run's centred and closed valve and piston tables
// (POSITION_COUNT + 1 entries each, engine units), its engine's dimensions and the piston's
// true stroke on its line (core/cylinder_line.h), about which the piston table is centred.
struct CardTables {
    const DimensionSet* dimensions;
    const double* valve;
    const double* piston;
    double stroke;
};

// One card as the crank turns: the piston's place (fraction of stroke from the end's dead
// centre) and the absolute pressure, from the point where the steam port opens, round once.
struct CardTrace {
    std::vector<double> stroke_fraction;
    std::vector<double> pressure;
    double mean_effective_pressure; // the loop's integral of p dV over the swept volume, Pa
    double cut_off_pressure;        // Pa, as the steam port closes
    double compression_pressure;    // Pa, as the exhaust port closes
};

// Traces an end's card over the tables: each port open or shut as the valve stands at each
// crank angle (split exactly where an opening passes zero), the pressure the chest's or the
// exhaust's while its port is open (flow null) or throttled through the opening (flow given:
// the cylinder's steam filled and emptied through the port), p V^n while both are shut.
// False when neither port ever opens or the flow fails to settle.
bool trace_card(const CardTables& tables, int end, double clearance, const SteamConditions& steam,
                const PortFlow* flow, CardTrace& trace);

// What a card gives for one end.
struct EndWork {
    double mean_effective_pressure; // Pa
    double work;                    // J per cycle of the end
    double steam_volume;            // m^3 at chest pressure admitted per stroke
    double steam_mass;              // kg
    double cut_off_pressure;        // Pa, absolute
};

// The engine's figures of one notch from its two ends' work.
struct EngineWork {
    double imbalance_pct;   // (head - crank) / their mean, of the work per cycle
    double work_per_turn;   // J per revolution of all cylinders
    double power;           // W at the speed asked (NaN without one)
    double tractive_effort; // N at the rail (NaN without a wheel diameter)
};

// The head end's work less the crank end's, in percent of the two's mean.
double work_imbalance_pct(double head_work, double crank_work);

// What the ideal cards of an engine's ends need beyond the events.
struct IdealCards {
    SteamConditions steam;
    CylinderSize cylinder;
};

// The two ends' work per cycle on their ideal cards, from a notch's eight events in closed
// form, as work_imbalance_pct; NaN when an end misses an event.
double ideal_work_imbalance(const double* events, const IdealCards& cards);

// work_per_turn over a revolution per second, and over the wheel's circumference.
EngineWork engine_work(const EndWork ends[2], const CylinderSize& cylinder,
                       double revolutions_per_second, double wheel_diameter);

// The first figure of the steam and the cylinder that cannot make a card, named with its value
// as the user wrote it, or "" when all can. Pressures here are in the user's units (gauge;
// atmosphere absolute); clearances in % of the swept volume.
struct SteamFigureInput {
    double chest_pressure;
    double back_pressure;
    double atmosphere;
    double expansion_index;
    double compression_index;
    double clearance_head_pct;
    double clearance_crank_pct;
    double bore;
    double piston_rod_diameter;
};
std::string steam_figure_error(const SteamFigureInput& in);
