// commands/figure_output.h: what the batch commands share to show the designer's figures:
// the units they are labelled with, the limits of the checks, the checks' warnings, and the
// JSON of one cylinder end with every figure.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/cut_off_search.h"
#include "core/engine_sheet.h"
#include "core/gear_condition.h"
#include "core/notch.h"
#include "core/pin_clearance.h"
#include "core/plausibility.h"
#include "core/valve_setting.h"
#include "design/setting_checks.h"

// Only the files that set up the command line include the parser: each file that includes it
// builds the parser's own validators again when the program starts.
namespace CLI {
class App;
}

// The unit every length is labelled with; the figures themselves are never converted.
struct FigureUnits {
    std::string short_name = "engine units"; // for columns and axes: "in", "mm"
    std::string long_name = "engine units";  // for sentences: "inches", "millimetres"
};

// The options that choose the units and the limits of the checks, as typed.
struct FigureOptions {
    std::string units;      // "in", "mm" or empty
    std::string link_slot;  // half length of the link slot, or empty
    std::string link_swing; // largest link angle either way, degrees, or empty
};

// Adds --units (and with checks, --link-slot and --link-swing-limit) to a command.
void add_figure_options(CLI::App* command, FigureOptions& options, bool checks);

// The options as typed, with the engine sheet's units, link slot and link-swing limit where
// none was typed. An option that differs from the sheet's value wins, and a note on standard
// error says which came from where.
FigureOptions sheet_figure_options(const FigureOptions& typed, const EngineSheet& sheet);

// Reads the options; prints the error and returns false.
bool read_figure_options(const FigureOptions& options, FigureUnits& units, CheckLimits& limits);

// The valve as set (core/valve_setting.h), as typed: each text empty when not given.
struct ValveSettingOptions {
    std::string set_at;        // --valve-set-at DEG
    std::string spindle_error; // --spindle-error D
};

// Adds --valve-set-at and --spindle-error to a command.
void add_valve_setting_options(CLI::App* command, ValveSettingOptions& options);

// Reads them over the sheet's valve section into setting (none: the valve centred at every
// notch); prints the error and returns false.
bool read_valve_setting_options(const ValveSettingOptions& options, const EngineSheet& sheet,
                                std::optional<ValveSetting>& setting);

// The gear as it stands (core/gear_condition.h), as typed: the valve as set and the axle's
// place on its springs.
struct GearConditionOptions {
    ValveSettingOptions valve;
    std::string axle_rise; // --axle-rise D, or FALL:RISE where a command shows both; empty: drawn
};

// Which --axle-rise a command takes: none, one rise, or also a range FALL:RISE.
enum class AxleRiseChoice { NONE, ONE, RANGE };

// Adds the valve setting's options and, as rise says, --axle-rise to a command.
void add_gear_condition_options(CLI::App* command, GearConditionOptions& options,
                                AxleRiseChoice rise);

// The axle's two places either side of the drawn one that a table or a picture shows.
struct AxleRange {
    bool given = false;
    double fall = 0; // at most 0: the axle this much lower is -fall below its drawn place
    double rise = 0; // at least 0
};

// Reads the options over the sheet into condition (with a range, its axle_rise stays 0: the
// drawn place, and range holds the ends); a rise the engine on line cannot take is refused
// with its figure named. range is null where the command takes one rise only. Prints the
// error and returns false.
bool read_gear_condition_options(const GearConditionOptions& options, const EngineSheet& sheet,
                                 const CylinderLine& line, GearCondition& condition,
                                 AxleRange* range = nullptr);

// The gear at each place a table or a picture shows: the fall, the drawn place and the rise of
// a range, else the condition as it is.
std::vector<GearCondition> axle_places(const GearCondition& condition, const AxleRange& range);

// The lines a table's heading says the condition in (none for the drawn gear): the valve set
// rather than centred at each notch, the axle's place.
std::vector<std::string> gear_condition_lines(const GearCondition& condition);
void print_gear_condition_lines(const GearCondition& condition);
// The condition's keys of a command's JSON object: valve_set and axle_rise, where not drawn.
void put_gear_condition_json(nlohmann::ordered_json& out, const GearCondition& condition);
// The worn pins' clearances as typed: each item C (every joint) or JOINT=C.
struct PinClearanceOptions {
    std::vector<std::string> items;
};

// Adds --pin-clearance to a command.
void add_pin_clearance_options(CLI::App* command, PinClearanceOptions& options);

// Reads them over the sheet's pins section (core/pin_clearance.h); prints the error, naming the
// figure, and returns false.
bool read_pin_clearance_options(const PinClearanceOptions& options, const EngineSheet& sheet,
                                PinClearances& clearances);

// The joints' names, "return_crank_pin, ..., lifting_arm_to_radius_rod", for messages and help.
std::string pin_joint_names();

// The clearances in a phrase: each joint's that differs by its label, then the figure most
// joints share ("die block 0.01; the others 0.004", "every joint 0.004").
std::string pin_clearances_text(const PinClearances& clearances);

// What full gear needs where cut-offs are asked: the lifting arm's range ("BACK:FORWARD") and
// the link slot's half length, each as typed (empty: not known).
struct FullGearOptions {
    std::string range;
    std::string link_slot;
};

// Adds --range and --link-slot to a command that takes cut-offs.
void add_full_gear_options(CLI::App* command, FullGearOptions& options);

// Reads them into limits; prints the error and returns false.
bool read_full_gear_options(const FullGearOptions& options, NotchingLimits& limits);

// The options as typed (and read without fault), with the sheet's reverser range and link slot
// where none was typed; a note for each that differs from the sheet's, as for the figures.
FullGearOptions sheet_full_gear_options(const FullGearOptions& typed, const EngineSheet& sheet);

// True when limits tell where full gear is; else says so for --cutoffs and returns false.
bool full_gear_known(const NotchingLimits& limits);

// The checks of one calculation, one warning line each on standard error.
void warn_checks(const std::vector<CheckFinding>& findings);

// The checks of many settings, each kind once: the worst value, and at how many settings
// (of what in words, "settings" or "notches") it failed, from which angle to which.
void warn_setting_checks(const std::vector<NotchFigures>& rows, const char* what);

// A figure for CSV: the shortest decimal text that reads back as the same double; empty for
// not-a-number and infinities.
std::string csv_number(double value);

// Every figure of one cylinder end: those of calc's summary, then the crank angles, the
// piston positions, the port opening and the over-travel.
nlohmann::ordered_json end_figures_json(const NotchFigures& notch, bool head_end);

// The checks as a JSON array of {"text", "name", "value", "limit", "meaningless"}.
nlohmann::ordered_json checks_json(const std::vector<CheckFinding>& findings);
