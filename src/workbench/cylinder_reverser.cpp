// workbench/cylinder_reverser.cpp: the group's values, their limits and their changes.
// Needs the line's own check of core/ and the sheet's checks of records/.
#include "workbench/cylinder_reverser.h"

#include <cmath>
#include <cstdio>

#include "core/cylinder_line.h"
#include "records/sheet_sections.h"

// Reads, checks and changes the four values of the cylinder and reverser group. value_in maps a
// field number to its place in the workbench, and both group_value and set_group_value go through
// it. A new value passes group_value_problem before it is written, and the writing happens inside
// an open change. change_group_value and reset_group_value wrap one value in a change of its own.
// The rows here are indexed by the field constants, so their order must follow that enum.
const CylinderReverserRule CYLINDER_REVERSER_FIELDS[CYLINDER_REVERSER_FIELD_COUNT] = {
    {"inclination_deg", "Cylinder inclination", true},
    {"offset", "Cylinder offset", false},
    {"back_deg", "Reverser, full back", true},
    {"forward_deg", "Reverser, full forward", true},
};

namespace {
constexpr double REVERSER_LIMIT_DEG = 90; // the lifting arm turns no further from mid gear

// Returns a reference so that reading and writing share one mapping. The reverser's ends are the
// sweep's ends, and any field number not named here falls to the forward end.
double& value_in(Workbench& w, int field) {
    switch (field) {
    case FIELD_INCLINATION:
        return w.cylinder.inclination_deg;
    case FIELD_OFFSET:
        return w.cylinder.offset;
    case FIELD_BACK:
        return w.sweep_from_deg;
    default:
        return w.sweep_to_deg;
    }
}

std::string figure(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
} // namespace

double group_value(const Workbench& w, int field) {
    // The const is cast away only to share value_in; the value is copied out and w is not written.
    return value_in(const_cast<Workbench&>(w), field);
}

double stored_group_value(const Workbench& w, int field) {
    switch (field) {
    case FIELD_INCLINATION:
        return w.stored_cylinder.inclination_deg;
    case FIELD_OFFSET:
        return w.stored_cylinder.offset;
    case FIELD_BACK:
        return w.stored_from_deg;
    default:
        return w.stored_to_deg;
    }
}

bool group_value_changed(const Workbench& w, int field) {
    // An exact comparison: after reset_group_value both sides hold the same double, so no
    // tolerance is needed.
    return group_value(w, field) != stored_group_value(w, field);
}

std::string group_value_problem(const Workbench& w, int field, double value) {
    if (!std::isfinite(value))
        return std::string(CYLINDER_REVERSER_FIELDS[field].name) + ": not a number";
    if (field == FIELD_INCLINATION || field == FIELD_OFFSET) {
        // The check runs on a copy of the line with one value replaced, so the new inclination is
        // judged together with the offset in hand, and the other way round.
        CylinderLine line = w.cylinder;
        (field == FIELD_INCLINATION ? line.inclination_deg : line.offset) = value;
        return cylinder_line_problem(w.dims, line);
    }
    const bool back = field == FIELD_BACK;
    // Zero, mid gear, is allowed for either end: a back end of -30 or 0 passes, one of 5 is
    // refused.
    if (back ? !(value >= -REVERSER_LIMIT_DEG && value <= 0)
             : !(value >= 0 && value <= REVERSER_LIMIT_DEG))
        return std::string(CYLINDER_REVERSER_FIELDS[field].name) + " " + figure(value) +
               (back ? ": the reverser's back end is from -90 to 0 (mid gear)"
                     : ": the reverser's forward end is from 0 (mid gear) to 90");
    // the sheet's own checks of a range: the ends in order, the notches within them
    EngineSheet trial = w.sheet;
    // The trial takes the values in hand: the current dimensions, and for the end not being
    // changed the sweep's present value. Setting back to -40 while the sweep ends at 35 checks the
    // range -40 to 35.
    trial.engine.dimensions = w.dims;
    // An engine without a reverser gets one in the trial only, so that its ends go through the
    // same checks.
    if (!trial.reverser) trial.reverser.emplace();
    trial.reverser->back_deg = back ? value : w.sweep_from_deg;
    trial.reverser->forward_deg = back ? w.sweep_to_deg : value;
    trial.cylinder.reset(); // the line is not this value's to judge
    // rfind from position 0 tests for a prefix. Faults in other sections are passed over, and the
    // first one under the reverser is reported.
    for (const SheetFault& f : sheet_faults(trial))
        if (f.place.rfind("reverser", 0) == 0) return f.place + ": " + f.what;
    return "";
}

std::string set_group_value(Workbench& w, int field, double value) {
    // The check comes before begin_change, so a refused value opens no change. After a success the
    // change stays open, and further calls join it until end_change.
    std::string problem = group_value_problem(w, field, value);
    if (!problem.empty()) return problem;
    if (!w.change_open) begin_change(w);
    value_in(w, field) = value;
    return "";
}

std::string change_group_value(Workbench& w, int field, double value) {
    // Closes a change that may still be open, so that this value does not become part of it; the
    // second call closes the one opened for this value.
    end_change(w);
    std::string problem = set_group_value(w, field, value);
    end_change(w);
    return problem;
}

void reset_group_value(Workbench& w, int field) {
    end_change(w);
    begin_change(w);
    value_in(w, field) = stored_group_value(w, field);
    end_change(w);
}
