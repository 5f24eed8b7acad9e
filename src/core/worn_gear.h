// core/worn_gear.h: the gear with clearance in its pins: how far each joint's take-up moves the
// valve at every crank position, the worst-case envelope of the valve's place that gives, and
// the events and leads at the envelope's two edges.
//
// A joint with radial clearance c lets the one member's pin stand off the centre of the other's
// bore by an offset e, |e| <= c, in any direction. To first order the valve moves by g . e, g
// being the valve's gradient in that joint's offset; the offsets of all joints at their worse
// directions move it by at most sum |g| c either way: that is the envelope's half width.
#pragma once

#include <optional>
#include <vector>

#include "core/gear_condition.h"
#include "core/notch.h"
#include "core/pin_clearance.h"
#include "core/state.h"

// The offset of every joint: the second member's pin from the centre of the first's bore
// (see PinJoint), engine units.
struct JointOffsets {
    double x[PIN_JOINT_COUNT] = {};
    double y[PIN_JOINT_COUNT] = {};
};

// The valve's gradient in each joint's offset at each crank position of a run.
struct WearSensitivity {
    double x[POSITION_COUNT][PIN_JOINT_COUNT];
    double y[POSITION_COUNT][PIN_JOINT_COUNT];
    bool placed[POSITION_COUNT]; // false where a member of the gear could not be met there
};

// The gradients of the run just made on s (the nominal gear, any centring).
// Writes: out
void find_wear_sensitivity(const MechanismState& s, WearSensitivity& out);

// The valve at position i of the run just made on s, raw as the solver leaves it, with the
// joints stood off by offsets, solved exactly; false when the worn gear cannot be placed there.
bool solve_worn_valve(const MechanismState& s, int i, const JointOffsets& offsets, double& valve);

// The worst-case envelope of the valve's place at one setting, in the run's centring.
struct WornEnvelope {
    double valve[POSITION_COUNT + 1];      // the centred valve of the gear as new
    double half_width[POSITION_COUNT + 1]; // sum over the joints of |g| c; entry 180 is entry 0
    double upper[POSITION_COUNT + 1];      // the centred valve plus the half width
    double lower[POSITION_COUNT + 1];      // less it
    // the valve travel each joint's clearance can cost: its share of the half width at the
    // valve's two extremes, where the take-up shortens the travel from both ends
    double travel_cost[PIN_JOINT_COUNT];
    int order[PIN_JOINT_COUNT]; // the joints by travel cost, largest first (ties in table order)
    bool placed;                // every position's gradients were found
};

// The envelope of the centred run on s with the clearances, from the gradients g of that run.
// Writes: out
void find_worn_envelope(const MechanismState& s, const PinClearances& clearances,
                        const WearSensitivity& g, WornEnvelope& out);

// One setting as new and at the two edges of its worn envelope.
struct WornNotch {
    NotchFigures nominal; // the gear as drawn, as calc gives it
    NotchFigures upper;   // the figures of the envelope's upper edge (the valve furthest +x)
    NotchFigures lower;   // and of its lower edge
    WornEnvelope envelope;
};

// Calculates one setting on a fresh state, the engine on line in the condition (the valve as
// set, the axle risen), with the condition's pins worn.
WornNotch calculate_worn_notch(const EngineRecord& engine, const CylinderLine& line,
                               double angle_deg, const GearCondition& condition,
                               const CheckLimits& limits = {});

// calculate_worn_notch at every angle, on up to threads threads, in the order of the angles.
std::vector<WornNotch> calculate_worn_notches(const EngineRecord& engine, const CylinderLine& line,
                                              const std::vector<double>& angles,
                                              const GearCondition& condition,
                                              const CheckLimits& limits, int threads);

// The valve tables of a centred run moved by the offsets to first order: valve_travel[i] plus
// g(i) . offsets at every position, entry 180 closed again.
// Writes: valve_travel
void take_up_offsets(MechanismState& s, const WearSensitivity& g, const JointOffsets& offsets);

// [SECTION] Gears made with worn pins

// Every pin borne fully against its bore, joint k's in the direction angle[k] (radians from +x):
// its clearance times (cos, sin).
JointOffsets borne_offsets(const PinClearances& clearances, const double angle[PIN_JOINT_COUNT]);

// The gradients of the engine d on line at angle_deg in the condition, from a fresh state.
// Writes: g
void wear_sensitivity_of(const DimensionSet& d, const CylinderLine& line, double angle_deg,
                         const GearCondition& condition, WearSensitivity& g);

// The figures of the engine d on line at angle_deg in the condition, as calculate_notch gives
// them, with the valve moved by the offsets through g (another gear's gradients serve where the
// gears differ by little more than the offsets, the term left out being of their product).
NotchFigures calculate_worn_figures(const DimensionSet& d, const CylinderLine& line,
                                    double angle_deg, const GearCondition& condition,
                                    const WearSensitivity& g, const JointOffsets& offsets);
