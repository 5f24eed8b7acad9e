// workbench/cylinder_reverser.h: the "Cylinder and reverser" group: the line of stroke's
// inclination and offset and the reverser's two ends, changed as the dimensions are.
#pragma once

#include <string>

#include "workbench/workbench_state.h"

enum CylinderReverserField {
    FIELD_INCLINATION, // degrees, the line of stroke's rise towards the cylinder
    FIELD_OFFSET,      // engine units, the line from the axle centre, + on the +y side
    FIELD_BACK,        // degrees, the reverser's end above mid gear (the sweep's start)
    FIELD_FORWARD,     // degrees, its end below mid gear (the sweep's end)
};
constexpr int CYLINDER_REVERSER_FIELD_COUNT = 4;

struct CylinderReverserRule {
    const char* name;  // as the sheet names it
    const char* label; // the panel's
    bool angle;        // degrees, else a length
};
extern const CylinderReverserRule CYLINDER_REVERSER_FIELDS[CYLINDER_REVERSER_FIELD_COUNT];

// The value in hand, and as stored.
double group_value(const Workbench& w, int field);
double stored_group_value(const Workbench& w, int field);
bool group_value_changed(const Workbench& w, int field);

// Why the value cannot be taken, with the sheet's own limits (an inclination of 45 degrees or
// more, an offset the crank cannot reach its dead centres across, a reverser's end beyond a
// quarter turn, on the wrong side of mid gear or past the other end or a notch); "" when it can.
std::string group_value_problem(const Workbench& w, int field, double value);

// Sets the value within the open change (one is opened when none is), as set_dimension does;
// a value with a problem is not taken and the problem is returned.
std::string set_group_value(Workbench& w, int field, double value);
// One whole change of one value, as change_dimension.
std::string change_group_value(Workbench& w, int field, double value);
// Back to the stored value, as one change.
void reset_group_value(Workbench& w, int field);
