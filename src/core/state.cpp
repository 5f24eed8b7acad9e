// core/state.cpp: the dimensions by index and by name, and the copies between record and review.
// Every other part writes what it computes into the MechanismState it is given.
#include "core/state.h"

#include <cstring>

const char* const DIMENSION_GROUP_TITLES[DIMENSION_GROUP_COUNT] = {
    "Cylinder and crank",     "Return crank and link",       "Lifting arm and weighshaft",
    "Radius rod and support", "Combination lever and valve",
};

// Compares the bytes of the whole struct, so the test is stricter than == on the fields: 0.0 and
// -0.0 count as different, while a NaN equals another with the same bits.
bool same_dimensions(const DimensionSet& a, const DimensionSet& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double& dimension(DimensionSet& set, int k) {
    return set.*DIMENSIONS[k].field;
}
double dimension(const DimensionSet& set, int k) {
    return set.*DIMENSIONS[k].field;
}

int dimension_index(const char* name) {
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (std::strcmp(name, DIMENSIONS[k].name) == 0) return k;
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
