// core/state.cpp: the dimension names and labels, and the copies between record and review.
// Every other part writes what it computes into the MechanismState it is given.
#include "core/state.h"

#include <cstring>

// Three tables run in parallel here: a label, a name and a member pointer for each dimension, tied
// together only by their index. Index 1, for example, is "Stroke     ", "stroke" and
// &DimensionSet::stroke. A name is turned into an index by dimension_index, and dimension() turns
// that index into the double inside a set. A new dimension therefore needs an entry at the same
// place in all three tables. Too few entries still compile and leave null pointers at the end.
const char* const DIMENSION_LABELS[DIMENSION_COUNT] = {
    "Connecting rod length    ",
    "Stroke     ",
    "Radius of Return crank    ",
    "Hor. dist./ Exp.link pivot to driving axle    ",
    "Vert. dist./ Exp.link pivot to driving axle    ",
    "Hor. distance from driving axle to Weighshaft    ",
    "Vert. distance from driving axle to Weighshaft    ",
    "Exp. link pivot to Eccentric rod connection    ",
    "Backset angle of Expansion link    ",
    "Radius rod length    ",
    "Lifting arm length    ",
    "Anchor link length    ",
    "Drop link length    ",
    "Crosshead pin to drop link    ",
    "Vert. distance / piston rod - valve spindle    ",
    "Overall length of Combination lever    ",
    "Top section of Combination lever    ",
    "Steam lap    ",
    "Exhaust lap    ",
    "Port width    ",
    "Enter 1 for Inside admission or -1 for Outside    ",
    "Rad rod held by slot (1) or suspension link (-1)  ",
    "Length of suspension link    ",
    "Suspension point on radius rod to comb.lever joint",
};

const char* const DIMENSION_NAMES[DIMENSION_COUNT] = {
    "connecting_rod_length",
    "stroke",
    "return_crank_radius",
    "link_pivot_x",
    "link_pivot_y",
    "weighshaft_x",
    "weighshaft_y",
    "link_pivot_to_eccentric_rod",
    "link_backset_angle",
    "radius_rod_length",
    "lifting_arm_length",
    "anchor_link_length",
    "drop_link_length",
    "crosshead_pin_to_drop_link",
    "valve_spindle_height",
    "combination_lever_length",
    "combination_lever_top",
    "steam_lap",
    "exhaust_lap",
    "port_width",
    "admission_sign",
    "radius_rod_support",
    "suspension_link_length",
    "suspension_point_offset",
};

namespace {
// The fields in their fixed order; indexing goes through member pointers, never pointer arithmetic.
constexpr double DimensionSet::*DIMENSION_FIELDS[DIMENSION_COUNT] = {
    &DimensionSet::connecting_rod_length,
    &DimensionSet::stroke,
    &DimensionSet::return_crank_radius,
    &DimensionSet::link_pivot_x,
    &DimensionSet::link_pivot_y,
    &DimensionSet::weighshaft_x,
    &DimensionSet::weighshaft_y,
    &DimensionSet::link_pivot_to_eccentric_rod,
    &DimensionSet::link_backset_angle,
    &DimensionSet::radius_rod_length,
    &DimensionSet::lifting_arm_length,
    &DimensionSet::anchor_link_length,
    &DimensionSet::drop_link_length,
    &DimensionSet::crosshead_pin_to_drop_link,
    &DimensionSet::valve_spindle_height,
    &DimensionSet::combination_lever_length,
    &DimensionSet::combination_lever_top,
    &DimensionSet::steam_lap,
    &DimensionSet::exhaust_lap,
    &DimensionSet::port_width,
    &DimensionSet::admission_sign,
    &DimensionSet::radius_rod_support,
    &DimensionSet::suspension_link_length,
    &DimensionSet::suspension_point_offset,
};
} // namespace

// Compares the bytes of the whole struct, so the test is stricter than == on the fields: 0.0 and
// -0.0 count as different, while a NaN equals another with the same bits.
bool same_dimensions(const DimensionSet& a, const DimensionSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns a reference into set, so assigning to the result changes that set directly. The index is
// not checked: k must lie in 0 to DIMENSION_COUNT - 1, and the -1 of dimension_index must be
// caught before it gets here.
double& dimension(DimensionSet& set, int k) {
    return set.*DIMENSION_FIELDS[k];
}
double dimension(const DimensionSet& set, int k) {
    return set.*DIMENSION_FIELDS[k];
}

// Searches in table order for an exact, case-sensitive match, so "stroke" gives 1 but "Stroke"
// gives -1. The name must be a null-terminated string.
int dimension_index(const char* name) {
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (std::strcmp(name, DIMENSION_NAMES[k]) == 0) return k;
    return -1;
}

// Replaces the whole edit set, so edits not yet copied to the record are lost.
void copy_dimensions_to_edit(MechanismState& s) {
    s.edit_dimensions = s.current_record.dimensions;
}

// The reverse copy: it overwrites the record's dimensions and leaves the edit set as it was.
void copy_dimensions_to_record(MechanismState& s) {
    s.current_record.dimensions = s.edit_dimensions;
}
