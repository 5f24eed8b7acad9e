// graphics/field_entry.h: key-by-key entry of a name or a number at a world point of a panel.
// Needs the panel mapping and the console's read_key; an immediate Enter keeps the caller's value.
#pragma once

#include <cstdint>

#include "graphics/panel.h"

constexpr int NUMBER_FIELD_LENGTH = 10; // characters of a number field

// Reads a text of characters "0" to "z" (codes 48 to 122), at most max_length of them (at
// least 1); the max_length-th character ends the field without Enter.  destination (at least
// max_length + 1 bytes) receives the text if one character or more was given.
void enter_text_field(const Panel& panel, int16_t max_length, double wx, double wy,
                      char* destination);

// Reads a number: an optional leading "-", digits and at most one ".", at most 10 characters
// (the 10th ends the field).  value receives atof of the text if anything was given.
void enter_number_field(const Panel& panel, double wx, double wy, double& value);
