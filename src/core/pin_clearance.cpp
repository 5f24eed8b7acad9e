// core/pin_clearance.cpp: the joints by name and the clearances a sheet's pins section gives.
// Needs nothing but the joint table.
#include "core/pin_clearance.h"

int pin_joint_index(const std::string& name) {
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        if (name == PIN_JOINTS[k].name) return k;
    return -1;
}

bool any_clearance(const PinClearances& c) {
    for (double r : c.radial)
        if (r != 0) return true;
    return false;
}

PinClearances clearances_of(const SheetPins& pins) {
    PinClearances c;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        c.radial[k] = pins.joint[k].value_or(pins.all.value_or(0));
    return c;
}

PinClearances clearances_over(const std::optional<SheetPins>& sheet, const SheetPins& typed) {
    SheetPins merged = typed.all || !sheet ? SheetPins{} : *sheet;
    if (typed.all) merged.all = typed.all;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        if (typed.joint[k]) merged.joint[k] = typed.joint[k];
    return clearances_of(merged);
}
