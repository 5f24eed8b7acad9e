// core/pin_clearance.h: the pin joints of the gear that wear, and the radial clearance of each,
// as the engine sheet's pins section and the options give them.
#pragma once

#include <optional>
#include <string>

// The pin joints of the gear, from the return crank to the valve spindle.
enum PinJoint {
    PIN_RETURN_CRANK = 0,         // return crank pin, in the eccentric rod's big end
    PIN_ECCENTRIC_ROD_LINK = 1,   // eccentric rod to the expansion link's tail
    PIN_DIE_BLOCK = 2,            // the die block in the link's slot
    PIN_RADIUS_ROD_LEVER = 3,     // radius rod to the combination lever
    PIN_LEVER_UNION_LINK = 4,     // combination lever to union link
    PIN_UNION_LINK_CROSSHEAD = 5, // union link to the crosshead arm
    PIN_LEVER_SPINDLE = 6,        // combination lever to the valve spindle crosshead
    PIN_LIFTING_ARM = 7,          // lifting arm to the radius rod, or to the suspension link
};
constexpr int PIN_JOINT_COUNT = 8;

// Everything said of one joint, once.
struct PinJointRule {
    const char* name;  // for files and options
    const char* label; // for the tables
};
inline constexpr PinJointRule PIN_JOINTS[PIN_JOINT_COUNT] = {
    {"return_crank_pin", "return crank pin"},
    {"eccentric_rod_to_link", "eccentric rod to link"},
    {"die_block", "die block"},
    {"radius_rod_to_lever", "radius rod to lever"},
    {"lever_to_union_link", "lever to union link"},
    {"union_link_to_crosshead_arm", "union link to crosshead arm"},
    {"lever_to_valve_spindle", "lever to valve spindle crosshead"},
    {"lifting_arm_to_radius_rod", "lifting arm to radius rod / suspension link"},
};

// The index of a joint by its name, or -1.
int pin_joint_index(const std::string& name);

// The radial clearance of every joint, engine units: how far the pin may stand off the centre
// of its bore, in any direction (half the difference of the two diameters). Zeros: a new gear.
struct PinClearances {
    double radial[PIN_JOINT_COUNT] = {};
};

// Whether any joint has clearance.
bool any_clearance(const PinClearances& c);

// The clearances as the sheet's pins section gives them: a joint's own figure, else the one for
// all, else none.
struct SheetPins {
    std::optional<double> all;                    // every joint not given its own
    std::optional<double> joint[PIN_JOINT_COUNT]; // in PinJoint order
};
PinClearances clearances_of(const SheetPins& pins);

// The clearances typed over the sheet's: a typed figure for all stands for the whole section,
// and each joint typed replaces that joint's.
PinClearances clearances_over(const std::optional<SheetPins>& sheet, const SheetPins& typed);
