// design/synthesis.h: a first gear from the designer's requirements, laid out by the layout
// rules, and the requirements that cannot all be met.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "design/layout_rules.h"

// What the designer asks for. Lengths in the engine's units; NaN: not given.
struct Requirements {
    std::string name;
    double stroke = NAN;
    double connecting_rod = NAN;
    double lap = NAN;               // steam lap
    double lead = NAN;              // wanted in full gear and every notch
    double port = NAN;              // port width
    double travel = NAN;            // the valve's full stroke in full gear
    double full_gear_cut_off = NAN; // percent of stroke, instead of the travel or with it
    double exhaust_lap = 0;
    bool inside_admission = true;
    bool die_in_slot = true;   // false: the radius rod hangs from a suspension link
    double valve_height = NAN; // spindle above the line of stroke; NaN: 0.93 of the stroke
    double link_x = NAN;       // link pivot from the axle; NaN: 0.55 of the connecting rod
    double inclination_deg = 0;
    double offset = 0;
    std::string units;     // "in", "mm" or empty
    double back_deg = -25; // the reverser's range, about which full gear is laid out
    double forward_deg = 25;
    double link_swing_limit_deg = LAYOUT_DEFAULT_LINK_SWING_DEG;
};

// Requirements that cannot all be met: what conflicts, and what would resolve it.
struct RequirementConflict {
    std::string conflict;
    std::string resolution;
};

// The conflicts of the requirements before anything is laid out; none: they can be met.
std::vector<RequirementConflict> requirement_conflicts(const Requirements& r);

// The full-gear cut-off a travel gives with the lap and lead, in percent of stroke, and the
// travel that gives a cut-off: the valve's motion taken as simple harmonic, the connecting
// rod as infinitely long (the layout then finds the notch that gives it exactly).
double harmonic_cut_off(double travel, double lap, double lead);
double harmonic_travel(double cut_off, double lap, double lead);

// Which rule, or which requirement, set a dimension.
struct DesignStep {
    std::string dimension;
    double value;
    std::string rule;
};

struct Design {
    bool made = false;
    std::vector<RequirementConflict> conflicts; // why not made
    EngineSheet sheet;
    std::vector<DesignStep> steps; // in the order the layout set them
    LayoutCheck check;             // of the result
    double reached_travel = NAN;   // the valve travel in forward full gear
    double reached_cut_off = NAN;  // the mean cut-off there
};

// Told of each stage of the layout as it begins ("return crank", "tuning 12/100").
using DesignProgress = std::function<void(const std::string& stage)>;

// Lays the gear out, refines it for equal cut-off at both ends and checks it; threads as
// check_layout takes them.
Design design_gear(const Requirements& r, int threads = 0, const DesignProgress& progress = {});
