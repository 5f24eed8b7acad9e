// core/state.cpp: the program-wide tables, zero at start and kept until exit.
// Only copy_dimensions acts on them here; every other part writes what it computes.
#include "core/state.h"

#include <cstring>

EngineRecord current_record;
DimensionSet edit_dimensions;

double point_x[POSITION_COUNT + 1][POINT_COUNT];
double point_y[POSITION_COUNT + 1][POINT_COUNT];
double valve_travel[VALVE_FILE_COUNT];
double piston_travel[POSITION_COUNT + 1];
double valve_events[EVENT_COUNT];

int16_t crank_direction;
int16_t position_index;
double lifting_arm_angle_deg;
double lifting_arm_angle;
double mid_gear_angle;
double mid_gear_angle_deg;
double radius_rod_mid_angle;
double link_foot_angle;
double eccentric_rod_length;
double return_crank_length;
int16_t lifting_arm_side;
double link_angle;
double link_angle_min;
double link_angle_max;
double die_deflection;
double valve_centre;
int16_t quit_requested;

RunReport run_report;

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

double& dimension(DimensionSet& set, int k) { return set.*DIMENSION_FIELDS[k]; }
double dimension(const DimensionSet& set, int k) { return set.*DIMENSION_FIELDS[k]; }

int dimension_index(const char* name) {
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (std::strcmp(name, DIMENSION_NAMES[k]) == 0) return k;
    return -1;
}

void copy_dimensions(int16_t direction) {
    if (direction == 1)
        edit_dimensions = current_record.dimensions;
    else
        current_record.dimensions = edit_dimensions;
}

void reset_program_state() {
    current_record = EngineRecord{};
    edit_dimensions = DimensionSet{};
    std::memset(point_x, 0, sizeof point_x);
    std::memset(point_y, 0, sizeof point_y);
    std::memset(valve_travel, 0, sizeof valve_travel);
    std::memset(piston_travel, 0, sizeof piston_travel);
    std::memset(valve_events, 0, sizeof valve_events);
    crank_direction = 0;
    position_index = 0;
    lifting_arm_angle_deg = lifting_arm_angle = 0;
    mid_gear_angle = mid_gear_angle_deg = radius_rod_mid_angle = link_foot_angle = 0;
    eccentric_rod_length = return_crank_length = 0;
    lifting_arm_side = 0;
    link_angle = link_angle_min = link_angle_max = die_deflection = valve_centre = 0;
    quit_requested = 0;
    run_report = RunReport{};
}
