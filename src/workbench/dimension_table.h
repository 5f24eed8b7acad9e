// workbench/dimension_table.h: the dimensions as a designer groups and reads them: group,
// unit, and the step of a value by a unit of its last figure.
#pragma once

#include <string>

#include "core/state.h"

struct DimensionGroup {
    const char* title;
    int count;
    int members[DIMENSION_COUNT]; // dimension indexes, in the order the panel shows them
};
extern const DimensionGroup DIMENSION_GROUPS[DIMENSION_GROUP_COUNT];

// The field after dimension k in the panel's order (before it when forward is false), passing
// over the switches, which are no fields; from -1, the first (or last) field.
int next_field(int k, bool forward);

// The units lengths are given in; the record file does not say, so by default none is named.
enum class LengthUnits { ENGINE, INCHES, MILLIMETRES };
// The unit written beside dimension k: "in" or "mm" for lengths (none in engine units, as calc
// writes none without --units), "deg" for the backset, "" for the switches.
const char* dimension_unit(int k, LengthUnits units);
// The lengths' unit in a title or a heading: "engine units", "in" or "mm".
const char* length_unit_label(LengthUnits units);
// The unit of the lengths written out, for a heading: "inches", "millimetres", "engine units".
const char* length_unit_name(LengthUnits units);
// "in" and "mm" as the command line gives them; false for anything else.
bool parse_length_units(const std::string& text, LengthUnits& units);

// The two values a switch takes, and their names.
struct SwitchChoice {
    double value;
    const char* name;
};
const SwitchChoice* switch_choices(int k); // two choices, for the two switches only

// Decimals a field shows for a value: those of its shortest exact text, at least minimum,
// at most 9.
int shown_decimals(double value, int minimum);
// The fewest decimals a field of dimension k shows (3 for lengths, 2 for the backset).
int minimum_decimals(int k);
// value moved by units of its last shown figure (10^-decimals), as the decimal text would be
// read back: 5.5 by +1 at 1 decimal is 5.6 exactly as strtod("5.6") gives it.
double step_by_last_figure(double value, int decimals, int units);
