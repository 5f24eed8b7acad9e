// workbench/dimension_table.cpp: groups, names, kinds and units of the 24 dimensions.
// Needs only the dimension order of core/state.h.
#include "workbench/dimension_table.h"

#include <charconv>
#include <cmath>
#include <cstring>

// Each index from 0 to 23 appears exactly once. A count must match its list: unused places are
// zero, so too large a count would bring in dimension 0 again, and next_field could then overrun
// its array.
const DimensionGroup DIMENSION_GROUPS[DIMENSION_GROUP_COUNT] = {
    {"Cylinder and crank", 2, {0, 1}},
    {"Return crank and link", 5, {2, 3, 4, 7, 8}},
    {"Lifting arm and weighshaft", 3, {5, 6, 10}},
    {"Radius rod and support", 4, {9, 21, 22, 23}},
    {"Combination lever and valve", 10, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
};

namespace {
// Indexed by dimension number, so the order must follow the dimension order and not the groups
// above.
const char* const SHORT_NAMES[DIMENSION_COUNT] = {
    "Connecting rod",
    "Stroke",
    "Return crank radius",
    "Link pivot, x",
    "Link pivot, y",
    "Weighshaft, x",
    "Weighshaft, y",
    "Pivot to eccentric rod",
    "Backset angle",
    "Radius rod",
    "Lifting arm",
    "Anchor link",
    "Drop link",
    "Crosshead to drop link",
    "Valve spindle height",
    "Combination lever",
    "Lever top section",
    "Steam lap",
    "Exhaust lap",
    "Port width",
    "Admission",
    "Radius rod held by",
    "Suspension link",
    "Suspension point offset",
};

// These are positions in the same dimension order; dimension_kind takes every other index for a
// length.
constexpr int BACKSET = 8;
constexpr int ADMISSION = 20;
constexpr int SUPPORT = 21;

const SwitchChoice ADMISSION_CHOICES[2] = {{1, "inside"}, {-1, "outside"}};
const SwitchChoice SUPPORT_CHOICES[2] = {{1, "die in slot"}, {-1, "suspension link"}};

constexpr int MAX_DECIMALS = 9;
} // namespace

const char* dimension_short_name(int k) {
    return SHORT_NAMES[k];
}

// The order is the groups laid end to end without the two switches, so 4 is followed by 7, and 19,
// the last field, by 0.
int next_field(int k, bool forward) {
    int order[DIMENSION_COUNT];
    int count = 0;
    for (const DimensionGroup& g : DIMENSION_GROUPS)
        for (int i = 0; i < g.count; ++i)
            if (dimension_kind(g.members[i]) != DimensionKind::SWITCH)
                order[count++] = g.members[i];
    int at = -1;
    for (int n = 0; n < count; ++n)
        if (order[n] == k) at = n;
    // A switch is not in the order either, so it starts from the first or last field just as -1
    // does.
    if (at < 0) return order[forward ? 0 : count - 1];
    // Adding count - 1 before the remainder steps back by one without going negative: from place 0
    // it reaches the last field.
    return order[(at + (forward ? 1 : count - 1)) % count];
}

DimensionKind dimension_kind(int k) {
    if (k == ADMISSION || k == SUPPORT) return DimensionKind::SWITCH;
    return k == BACKSET ? DimensionKind::ANGLE : DimensionKind::LENGTH;
}

const char* dimension_unit(int k, LengthUnits units) {
    switch (dimension_kind(k)) {
    case DimensionKind::SWITCH:
        return "";
    case DimensionKind::ANGLE:
        return "deg";
    case DimensionKind::LENGTH:
        break;
    }
    // Engine units give an empty text here, whereas length_unit_label would name them.
    return units == LengthUnits::ENGINE ? "" : length_unit_label(units);
}

const char* length_unit_label(LengthUnits units) {
    switch (units) {
    case LengthUnits::INCHES:
        return "in";
    case LengthUnits::MILLIMETRES:
        return "mm";
    case LengthUnits::ENGINE:
        break;
    }
    return "engine units";
}

const char* length_unit_name(LengthUnits units) {
    switch (units) {
    case LengthUnits::INCHES:
        return "inches";
    case LengthUnits::MILLIMETRES:
        return "millimetres";
    case LengthUnits::ENGINE:
        break;
    }
    return "engine units";
}

// On false, units keeps the value it had.
bool parse_length_units(const std::string& text, LengthUnits& units) {
    if (text == "in")
        units = LengthUnits::INCHES;
    else if (text == "mm")
        units = LengthUnits::MILLIMETRES;
    else
        return false;
    return true;
}

const SwitchChoice* switch_choices(int k) {
    if (k == ADMISSION) return ADMISSION_CHOICES;
    if (k == SUPPORT) return SUPPORT_CHOICES;
    return nullptr;
}

int minimum_decimals(int k) {
    return dimension_kind(k) == DimensionKind::ANGLE ? 2 : 3;
}

// With a minimum of 3, 5.25 shows 3 decimals, 0.12345 shows 5, and a third, whose shortest text
// runs far longer, is held to 9. Infinite, NaN and very large values take the minimum.
int shown_decimals(double value, int minimum) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return minimum;
    // Fixed form writes out every leading zero, so a tiny double can need more than 300
    // characters.
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return MAX_DECIMALS;
    // to_chars writes no terminator, so the search is bounded by result.ptr. No point found means
    // a whole number with 0 decimals.
    const char* point =
        static_cast<const char*>(std::memchr(text, '.', static_cast<size_t>(result.ptr - text)));
    int decimals = point ? static_cast<int>(result.ptr - point - 1) : 0;
    if (decimals < minimum) return minimum;
    return decimals > MAX_DECIMALS ? MAX_DECIMALS : decimals;
}

double step_by_last_figure(double value, int decimals, int units) {
    // in whole units of the last figure the value is an integer m; m / 10^d is then the double
    // nearest the decimal text, as reading that text would give it
    double scale = std::pow(10.0, decimals);
    // Rounding first drops figures that are not shown: 5.54 by +1 at 1 decimal becomes 55 + 1 =
    // 56, then 5.6. Repeated steps therefore do not pile up error as adding 0.1 would.
    double m = std::round(value * scale) + units;
    return m / scale;
}
