// core/gear_figures.h: the designer's figures of one run: when each event happens in crank
// angle and piston position, the valve's travel and port opening, the die's slip in the link.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "core/valve_events.h"

// What the figures read of one run: its tables, centred and closed, and the mid-gear values
// the run was solved with. Pointers into the tables of whoever ran the calculation.
struct RunView {
    const double* valve;                  // POSITION_COUNT + 1 entries, centred
    const double* piston;                 // POSITION_COUNT + 1 entries
    const double (*point_x)[POINT_COUNT]; // rows 0 to POSITION_COUNT - 1
    const double (*point_y)[POINT_COUNT];
    double mid_gear_angle;       // radians, lifting arm to the horizontal at mid gear
    double radius_rod_mid_angle; // radians
    int16_t lifting_arm_side;    // 0: the arm reaches towards +x; 1: towards -x
};

// The view of the tables of the last run on a state.
RunView run_view(const MechanismState& s);

// The figures of one cylinder end. Crank angles are degrees from the end's own dead centre
// (where the piston stands nearest that end), in (-180, 180].
struct EndFigures {
    double admission_deg;    // before the dead centre; negative when admission comes after it
    double cut_off_deg;      // after the dead centre
    double exhaust_deg;      // after the dead centre
    double compression_deg;  // before the dead centre
    double admission_piston; // piston position at the event, as results.txt gives it
    double cut_off_piston;
    double exhaust_piston;
    double compression_piston;
    double port_opening; // the maximum valve opening, capped at 0 and at the port width
    double over_travel;  // how far the valve runs on once the port is fully open (0 if never)
};

struct GearFigures {
    EndFigures head_end;
    EndFigures crank_end;
    double valve_travel;      // the valve's full stroke: greatest minus least position
    double die_slip;          // range of the die's place along the link slot over a revolution
    double die_mean_offset;   // mean place of the die along the slot from the link pivot
    double die_offset_min;    // places along the slot, measured on the arc from the pivot,
    double die_offset_max;    //   positive below the pivot as die_deflection is
    double toggle_margin_deg; // least turn of the lifting arm left before its toggle over the
                              // revolution; negative past it; NaN without a valid arrangement
};

// The figures of a run of the engine d, with summary its compute_valve_summary.
// NOTE: an event that is never reached leaves its angle and piston position not-a-number.
GearFigures compute_gear_figures(const DimensionSet& d, const RunView& run,
                                 const ValveSummary& summary);
