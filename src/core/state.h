// core/state.h: the tables of the calculation, gathered in one MechanismState.
// The engine's dimensions, the record in use, the linkage points and the run values.
#pragma once

#include <cstdint>

// [SECTION] Dimensions

constexpr int DIMENSION_COUNT = 24;

// The 24 dimensions of an engine, in the order of the data file, the review and the schematic.
struct DimensionSet {
    double connecting_rod_length;       // crank pin to crosshead pin
    double stroke;                      // piston stroke; the crank radius is half of it
    double return_crank_radius;         // axle centre to return crank pin
    double link_pivot_x;                // expansion link pivot, horizontal from the axle
    double link_pivot_y;                // expansion link pivot, vertical from the axle
    double weighshaft_x;                // lifting-arm pivot, horizontal from the axle
    double weighshaft_y;                // lifting-arm pivot, vertical from the axle
    double link_pivot_to_eccentric_rod; // link pivot to the eccentric-rod pin on the link
    double link_backset_angle;          // degrees
    double radius_rod_length;           // die block to lever joint; radius of the link slot
    double lifting_arm_length;          // weighshaft to lifting-arm end
    double anchor_link_length;          // drop-link foot to lever foot
    double drop_link_length;            // drop-link foot below the line of stroke
    double crosshead_pin_to_drop_link;  // crosshead pin back towards the axle to the drop link
    double valve_spindle_height;        // valve spindle above the line of stroke
    double combination_lever_length;    // whole lever, top joint to foot
    double combination_lever_top;       // top section, between the two upper joints
    double steam_lap;                   // valve lap on the steam side
    double exhaust_lap;                 // valve lap on the exhaust side
    double port_width;                  // steam port, along the valve face
    double admission_sign;              // switch: 1 inside admission, -1 outside
    double radius_rod_support;          // switch: 1 die on the lifting arm, -1 suspension link
    double suspension_link_length;      // suspension-link arrangement only
    double suspension_point_offset;     // lever joint to suspension point, along the radius rod
};
static_assert(sizeof(DimensionSet) == DIMENSION_COUNT * sizeof(double));

// What a dimension measures: a length in the engine's units, an angle in degrees, or a switch
// between two arrangements, 1 or -1.
enum class DimensionKind : uint8_t { LENGTH, ANGLE, SWITCH };

// What the checks ask of a dimension's value (the switches: 1 or -1, by their kind).
enum class DimensionNeed : uint8_t {
    ANY,
    POSITIVE,                // without it the linkage has no shape
    POSITIVE_WHEN_SUSPENDED, // the same, when the radius rod hangs from the suspension link
};

// The groups a designer reads the dimensions in, from the cylinder to the valve.
enum DimensionGroupId : uint8_t {
    GROUP_CYLINDER,
    GROUP_RETURN_CRANK,
    GROUP_LIFTING_ARM,
    GROUP_RADIUS_ROD,
    GROUP_LEVER,
};
constexpr int DIMENSION_GROUP_COUNT = 5;
extern const char* const DIMENSION_GROUP_TITLES[DIMENSION_GROUP_COUNT];

// Everything said of one dimension, once: the other tables and every name read this row.
struct DimensionRule {
    double DimensionSet::*field;
    const char* name;       // the field's name, for files and commands
    const char* label;      // the review's, shown exactly, blanks included
    const char* short_name; // the workbench's panel
    DimensionKind kind;
    DimensionNeed need;
    DimensionGroupId group;
    int item; // its number in the review's list and on the schematic
};

// The dimensions in the order of the data file, the review and the schematic.
inline constexpr DimensionRule DIMENSIONS[DIMENSION_COUNT] = {
    {&DimensionSet::connecting_rod_length, "connecting_rod_length", "Connecting rod length    ",
     "Connecting rod", DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_CYLINDER, 0},
    {&DimensionSet::stroke, "stroke", "Stroke     ", "Stroke", DimensionKind::LENGTH,
     DimensionNeed::POSITIVE, GROUP_CYLINDER, 1},
    {&DimensionSet::return_crank_radius, "return_crank_radius", "Radius of Return crank    ",
     "Return crank radius", DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_RETURN_CRANK, 2},
    {&DimensionSet::link_pivot_x, "link_pivot_x", "Hor. dist./ Exp.link pivot to driving axle    ",
     "Link pivot, x", DimensionKind::LENGTH, DimensionNeed::ANY, GROUP_RETURN_CRANK, 3},
    {&DimensionSet::link_pivot_y, "link_pivot_y", "Vert. dist./ Exp.link pivot to driving axle    ",
     "Link pivot, y", DimensionKind::LENGTH, DimensionNeed::ANY, GROUP_RETURN_CRANK, 4},
    {&DimensionSet::weighshaft_x, "weighshaft_x",
     "Hor. distance from driving axle to Weighshaft    ", "Weighshaft, x", DimensionKind::LENGTH,
     DimensionNeed::ANY, GROUP_LIFTING_ARM, 5},
    {&DimensionSet::weighshaft_y, "weighshaft_y",
     "Vert. distance from driving axle to Weighshaft    ", "Weighshaft, y", DimensionKind::LENGTH,
     DimensionNeed::ANY, GROUP_LIFTING_ARM, 6},
    {&DimensionSet::link_pivot_to_eccentric_rod, "link_pivot_to_eccentric_rod",
     "Exp. link pivot to Eccentric rod connection    ", "Pivot to eccentric rod",
     DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_RETURN_CRANK, 7},
    {&DimensionSet::link_backset_angle, "link_backset_angle", "Backset angle of Expansion link    ",
     "Backset angle", DimensionKind::ANGLE, DimensionNeed::ANY, GROUP_RETURN_CRANK, 8},
    {&DimensionSet::radius_rod_length, "radius_rod_length", "Radius rod length    ", "Radius rod",
     DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_RADIUS_ROD, 9},
    {&DimensionSet::lifting_arm_length, "lifting_arm_length", "Lifting arm length    ",
     "Lifting arm", DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_LIFTING_ARM, 10},
    {&DimensionSet::anchor_link_length, "anchor_link_length", "Anchor link length    ",
     "Anchor link", DimensionKind::LENGTH, DimensionNeed::POSITIVE, GROUP_LEVER, 11},
    {&DimensionSet::drop_link_length, "drop_link_length", "Drop link length    ", "Drop link",
     DimensionKind::LENGTH, DimensionNeed::ANY, GROUP_LEVER, 12},
    {&DimensionSet::crosshead_pin_to_drop_link, "crosshead_pin_to_drop_link",
     "Crosshead pin to drop link    ", "Crosshead to drop link", DimensionKind::LENGTH,
     DimensionNeed::ANY, GROUP_LEVER, 13},
    {&DimensionSet::valve_spindle_height, "valve_spindle_height",
     "Vert. distance / piston rod - valve spindle    ", "Valve spindle height",
     DimensionKind::LENGTH, DimensionNeed::ANY, GROUP_LEVER, 14},
    {&DimensionSet::combination_lever_length, "combination_lever_length",
     "Overall length of Combination lever    ", "Combination lever", DimensionKind::LENGTH,
     DimensionNeed::POSITIVE, GROUP_LEVER, 15},
    {&DimensionSet::combination_lever_top, "combination_lever_top",
     "Top section of Combination lever    ", "Lever top section", DimensionKind::LENGTH,
     DimensionNeed::POSITIVE, GROUP_LEVER, 16},
    {&DimensionSet::steam_lap, "steam_lap", "Steam lap    ", "Steam lap", DimensionKind::LENGTH,
     DimensionNeed::ANY, GROUP_LEVER, 17},
    {&DimensionSet::exhaust_lap, "exhaust_lap", "Exhaust lap    ", "Exhaust lap",
     DimensionKind::LENGTH, DimensionNeed::ANY, GROUP_LEVER, 18},
    {&DimensionSet::port_width, "port_width", "Port width    ", "Port width", DimensionKind::LENGTH,
     DimensionNeed::POSITIVE, GROUP_LEVER, 19},
    {&DimensionSet::admission_sign, "admission_sign",
     "Enter 1 for Inside admission or -1 for Outside    ", "Admission", DimensionKind::SWITCH,
     DimensionNeed::ANY, GROUP_LEVER, 20},
    {&DimensionSet::radius_rod_support, "radius_rod_support",
     "Rad rod held by slot (1) or suspension link (-1)  ", "Radius rod held by",
     DimensionKind::SWITCH, DimensionNeed::ANY, GROUP_RADIUS_ROD, 21},
    {&DimensionSet::suspension_link_length, "suspension_link_length",
     "Length of suspension link    ", "Suspension link", DimensionKind::LENGTH,
     DimensionNeed::POSITIVE_WHEN_SUSPENDED, GROUP_RADIUS_ROD, 22},
    {&DimensionSet::suspension_point_offset, "suspension_point_offset",
     "Suspension point on radius rod to comb.lever joint", "Suspension point offset",
     DimensionKind::LENGTH, DimensionNeed::POSITIVE_WHEN_SUSPENDED, GROUP_RADIUS_ROD, 23},
};

// The index of the dimension held in field.
constexpr int dimension_of(double DimensionSet::*field) {
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (DIMENSIONS[k].field == field) return k;
    return -1;
}

// Dimension k of a set, by its index in the fixed order.
double& dimension(DimensionSet& set, int k);
double dimension(const DimensionSet& set, int k);
// Whether two sets are the same bit for bit (a zero and a minus zero differ).
bool same_dimensions(const DimensionSet& a, const DimensionSet& b);

// Whether dimension k is a switch, 1 or -1 (admission_sign, radius_rod_support): never a
// length or an angle to vary.
constexpr bool dimension_is_switch(int k) {
    return DIMENSIONS[k].kind == DimensionKind::SWITCH;
}

// Index of a dimension by its field name, or -1.
int dimension_index(const char* name);

// [SECTION] Engine record

constexpr int ENGINE_NAME_SIZE = 30;
constexpr int ENGINE_RECORD_SIZE = ENGINE_NAME_SIZE + DIMENSION_COUNT * 8; // 222 bytes on disk

// The engine in hand; on disk it is exactly 222 bytes (see records/engine_file.cpp).
struct EngineRecord {
    char name[ENGINE_NAME_SIZE]; // NUL-terminated, at most 29 characters
    DimensionSet dimensions;
};

// [SECTION] Linkage points

constexpr int POSITION_COUNT = 180; // crank positions, two degrees apart
constexpr int POINT_COUNT = 17;     // point slots per position
constexpr int VALVE_FILE_COUNT = 195;
constexpr int EVENT_COUNT = 8;

enum LinkagePoint {
    AXLE_CENTRE = 0,
    RETURN_CRANK_PIN = 1,
    CROSSHEAD_PIN = 2,
    DROP_LINK_FOOT = 3,
    LEVER_FOOT = 4,
    VALVE_SPINDLE_JOINT = 5,
    RADIUS_ROD_JOINT = 6,
    CRANK_PIN = 7,
    SPARE_POINT_8 = 8, // never written
    SUSPENSION_POINT = 9,
    SPARE_POINT_10 = 10, // never written
    ECCENTRIC_ROD_FOOT = 11,
    LINK_PIVOT = 12,
    LIFTING_ARM_END = 13,
    WEIGHSHAFT = 14,
    DIE_BLOCK = 15,
    LINK_ARC_CENTRE = 16,
};

enum ValveEvent {
    HEAD_COMPRESSION = 0,
    HEAD_ADMISSION = 1,
    HEAD_CUT_OFF = 2,
    HEAD_EXHAUST = 3,
    CRANK_COMPRESSION = 4,
    CRANK_ADMISSION = 5,
    CRANK_CUT_OFF = 6,
    CRANK_EXHAUST = 7,
};

// [SECTION] Run report

// What went wrong at one crank position; the calculation carries on regardless.
enum PositionFailure : uint8_t {
    FAILED_ECCENTRIC_ROD_FOOT = 1 << 0, // eccentric rod and link tail do not meet
    FAILED_LEVER_FOOT = 1 << 1,         // anchor link and lever do not meet (in some pass)
    FAILED_SUSPENSION_POINT = 1 << 2,   // suspension link and radius rod do not meet (some pass)
    FAILED_DIE_BLOCK = 1 << 3,          // radius rod misses the link arc (in some pass)
    FAILED_VALVE_ITERATION = 1 << 4,    // the valve iteration reached its bound
    FAILED_NOT_A_NUMBER = 1 << 5,       // a point, the valve or the piston is not a finite number
};
constexpr int POSITION_FAILURE_KINDS = 6;

enum MidGearFailure : uint8_t {
    FAILED_MID_GEAR_ARM_END = 1 << 0,      // the lifting arm cannot reach its mid-gear place
    FAILED_MID_GEAR_NOT_A_NUMBER = 1 << 1, // a mid-gear value is not a finite number
    FAILED_MID_GEAR_SUPPORT = 1 << 2,      // radius_rod_support is neither 1 nor -1
};

struct RunReport {
    uint8_t mid_gear;                     // MidGearFailure bits of the last mid-gear construction
    uint8_t position[POSITION_COUNT];     // PositionFailure bits per position of the last run
    int32_t valve_passes[POSITION_COUNT]; // passes of the valve iteration per position
};

// [SECTION] Cylinder line

// The cylinder's line of stroke against the axle, beyond the 24 dimensions; zeros are the
// line through the axle centre along +x that the dimensions assume.
struct CylinderLine {
    double inclination_deg; // rise of the line of stroke towards +x, degrees
    double offset;          // from the axle centre, square to the line, + on the +y side
};

// [SECTION] Mechanism state

// Everything the calculation reads and writes for the engine in hand. All zero when made
// (value-initialised); never cleared between engines. About 50 kB: make it on the heap or
// static, not on a small stack.
struct MechanismState {
    EngineRecord current_record;  // the engine in use
    DimensionSet edit_dimensions; // the copy the review edits

    double point_x[POSITION_COUNT + 1][POINT_COUNT]; // engine units; row 180 is never written
    double point_y[POSITION_COUNT + 1][POINT_COUNT]; // engine units
    double valve_travel[VALVE_FILE_COUNT];    // engine units, valve x per position; valve.bin
    double piston_travel[POSITION_COUNT + 1]; // engine units, crosshead x minus connecting rod
    double valve_events[EVENT_COUNT];         // percent of stroke, in ValveEvent order

    int16_t crank_direction;      // +1 or -1; crank angle of position i is direction*2i degrees
    int16_t position_index;       // position the solver works on or a display shows
    double lifting_arm_angle_deg; // degrees, relative to mid gear, as entered
    double lifting_arm_angle;     // radians, relative to mid gear
    double mid_gear_angle;        // radians to the horizontal, positive downwards
    double mid_gear_angle_deg;    // degrees
    double radius_rod_mid_angle;  // radians, inclination of the radius rod at mid gear
    double link_foot_angle;       // radians from +x, of the eccentric-rod pin at mid gear
    double eccentric_rod_length;  // engine units, computed
    double return_crank_length;   // engine units, computed, main crank pin to return crank pin
    int16_t lifting_arm_side;     // 0: arm reaches towards +x; 1: towards -x
    double link_angle;            // radians, clockwise positive, at the position just solved
    double link_angle_min;        // radians, least over the last run (never above 0)
    double link_angle_max;        // radians, greatest over the last run (never below 0)
    double die_deflection;        // engine units, link_pivot_y minus die block y at position 0
    double valve_centre;          // engine units, mean raw valve x at positions 0 and 90
    int16_t quit_requested;       // 1 after the menu's quit choice

    RunReport run_report;       // failures of the last mid-gear construction and run
    CylinderLine cylinder_line; // the engine's line of stroke; zeros: through the axle
};

// The review's copy from the record in use.  Writes: edit_dimensions
void copy_dimensions_to_edit(MechanismState& s);
// The reviewed copy into the record in use.  Writes: current_record.dimensions
void copy_dimensions_to_record(MechanismState& s);