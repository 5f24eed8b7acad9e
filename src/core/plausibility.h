// core/plausibility.h: the checks that a gear can be built as given and that its figures
// mean something, in one place for every command.
#pragma once

#include <string>
#include <vector>

#include "core/gear_figures.h"
#include "core/state.h"
#include "core/valve_events.h"

constexpr double DEFAULT_LINK_SWING_LIMIT_DEG = 25;
// No length of an engine is this many times its stroke: one that is was mistyped or corrupted,
// and would draw a picture miles wide.
constexpr double ABSURD_LENGTH_RATIO = 1000;

// The limits the checks apply that no dimension holds.
struct CheckLimits {
    double link_swing_deg = DEFAULT_LINK_SWING_LIMIT_DEG; // largest link angle either way
    double link_slot_half_length = 0; // slot length each side of the pivot; 0: not known
};

enum CheckKind : uint8_t {
    CHECK_POSITIVE_LENGTH, // a length that must be positive is not
    CHECK_SWITCH,          // admission_sign or radius_rod_support is neither 1 nor -1
    CHECK_LINK_SWING,      // the link swings beyond the limit
    CHECK_PORT_OPENING,    // the valve opens beyond the port width: it over-travels
    CHECK_LINK_SLOT,       // the die runs beyond the end of the link slot
    CHECK_TOGGLE,          // the lifting arm stands past its toggle
    CHECK_ABSURD_LENGTH,   // a length more than ABSURD_LENGTH_RATIO times the stroke
};

// One failed check: what it concerns, its value and the limit it passes.
struct CheckFinding {
    CheckKind kind;
    bool meaningless; // the figures mean nothing (calc ends with status 3)
    std::string name; // the dimension or figure, as the line names it
    double value;
    double limit;
};

// The checks of the dimensions alone; appends what fails.
void check_dimensions(const DimensionSet& d, std::vector<CheckFinding>& findings);

// The checks of one calculated setting: link swing (degrees), port opening, die in the slot,
// lifting-arm toggle; appends what fails.
void check_setting(const DimensionSet& d, const ValveSummary& summary, const GearFigures& g,
                   double link_angle_min_deg, double link_angle_max_deg, const CheckLimits& limits,
                   std::vector<CheckFinding>& findings);

// The finding as one line, naming the dimension, the value and the limit.
std::string check_text(const CheckFinding& finding);

// check_text, with a word when the finding makes the figures meaningless.
std::string finding_text(const CheckFinding& finding);

// Whether the finding concerns the dimensions alone (it fails at every setting alike).
bool is_dimension_check(const CheckFinding& finding);

// Whether any of the findings makes the figures meaningless.
bool any_meaningless(const std::vector<CheckFinding>& findings);
