// workbench/dimension_table.cpp: the dimensions as the panel reads them: groups, units, switch
// choices and steps. Needs only the dimension rows of core/state.h.
#include "workbench/dimension_table.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Group g's title and its members, in the order of the dimensions.
DimensionGroup group_of(int g) {
    // count starts at 0 and doubles as the next free place in members. That array has room for
    // every dimension, so it cannot overflow even if all were in one group.
    DimensionGroup group{DIMENSION_GROUP_TITLES[g], 0, {}};
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (DIMENSIONS[k].group == g) group.members[group.count++] = k;
    return group;
}
} // namespace

// The order of these rows is also the order in which next_field steps from group to group.
const DimensionGroup DIMENSION_GROUPS[DIMENSION_GROUP_COUNT] = {
    group_of(GROUP_CYLINDER),   group_of(GROUP_RETURN_CRANK), group_of(GROUP_LIFTING_ARM),
    group_of(GROUP_RADIUS_ROD), group_of(GROUP_LEVER),
};

namespace {
// The indexes are looked up from the members themselves, so switch_choices keeps matching if the
// dimension rows are reordered.
constexpr int ADMISSION = dimension_of(&DimensionSet::admission_sign);
constexpr int SUPPORT = dimension_of(&DimensionSet::radius_rod_support);

const SwitchChoice ADMISSION_CHOICES[2] = {{1, "inside"}, {-1, "outside"}};
const SwitchChoice SUPPORT_CHOICES[2] = {{1, "die in slot"}, {-1, "suspension link"}};

constexpr int MAX_DECIMALS = 9;
} // namespace

int next_field(int k, bool forward) {
    // The groups are flattened into one list without the switches, since a group's members need
    // not be neighbours in the dimension table.
    int order[DIMENSION_COUNT];
    int count = 0;
    for (const DimensionGroup& g : DIMENSION_GROUPS)
        for (int i = 0; i < g.count; ++i)
            if (!dimension_is_switch(g.members[i])) order[count++] = g.members[i];
    int at = -1;
    for (int n = 0; n < count; ++n)
        if (order[n] == k) at = n;
    // Reached for -1, and also for a switch, which is not in the list.
    if (at < 0) return order[forward ? 0 : count - 1];
    // Stepping back adds count - 1 instead of subtracting 1, which keeps the left side of % from
    // going negative. With 10 fields, back from place 0 is (0 + 9) % 10 = 9, the last one.
    return order[(at + (forward ? 1 : count - 1)) % count];
}

const char* dimension_unit(int k, LengthUnits units) {
    switch (DIMENSIONS[k].kind) {
    case DimensionKind::SWITCH:
        return "";
    case DimensionKind::ANGLE:
        return "deg";
    case DimensionKind::LENGTH:
        break;
    }
    // Engine units are caught here because length_unit_label would give the words "engine units",
    // which suit a heading but not a field.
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

// units is written only on success, so a caller's default survives a text that is not known.
bool parse_length_units(const std::string& text, LengthUnits& units) {
    if (text == "in")
        units = LengthUnits::INCHES;
    else if (text == "mm")
        units = LengthUnits::MILLIMETRES;
    else
        return false;
    return true;
}

// The pointer carries no count: a caller may read two entries, and must test for null on a
// dimension that is no switch.
const SwitchChoice* switch_choices(int k) {
    if (k == ADMISSION) return ADMISSION_CHOICES;
    if (k == SUPPORT) return SUPPORT_CHOICES;
    return nullptr;
}

int minimum_decimals(int k) {
    return DIMENSIONS[k].kind == DimensionKind::ANGLE ? 2 : 3;
}

int shown_decimals(double value, int minimum) {
    // An infinity or NaN has no decimals to count, and from 1e15 upwards a double has few or no
    // binary places left for a fraction.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return minimum;
    char text[400];
    // Without a precision to_chars writes the fewest digits that read back as the same double, so
    // 5.25 gives two decimals. Fixed format rules out an exponent, and 400 characters hold even
    // the smallest double.
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return MAX_DECIMALS;
    // to_chars writes no closing NUL, so the search is bounded by result.ptr. A whole number has
    // no point and counts as 0 decimals.
    const char* point =
        static_cast<const char*>(std::memchr(text, '.', static_cast<size_t>(result.ptr - text)));
    int decimals = point ? static_cast<int>(result.ptr - point - 1) : 0;
    if (decimals < minimum) return minimum;
    // The sum 0.1 + 0.2 needs 17 decimals as a double and is cut to 9 here.
    return decimals > MAX_DECIMALS ? MAX_DECIMALS : decimals;
}

double step_by_last_figure(double value, int decimals, int units) {
    // in whole units of the last figure the value is an integer m; m / 10^d is then the double
    // nearest the decimal text, as reading that text would give it
    double scale = std::pow(10.0, decimals);
    // Rounding also drops what lies beyond the shown figures: 5.5678 at 2 decimals becomes 557, by
    // +1 558, and returns as 5.58. Adding 0.01 directly would keep the hidden digits and add the
    // error of 0.01 at each step.
    double m = std::round(value * scale) + units;
    return m / scale;
}
