// commands/figure_output.cpp: units, check limits, check warnings and the JSON of one
// cylinder end, for every batch command that shows the designer's figures.
#include "commands/figure_output.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "commands/command_support.h"
#include "commands/events_command.h"

namespace {
// Turns option text into settings and settings into output for the commands: the add functions
// bind flags to strings, the read functions parse those strings into numbers, and the rest word
// the results as warnings, heading lines, JSON or CSV. An empty string means "not typed"
// throughout, so a typed 0 stays distinct from no value. The functions that take the engine
// sheet's figures or full gear options write its values back as option text, so they must run
// before the matching read function, which then checks typed and sheet values alike. Errors, notes
// and warnings go to standard error, apart from the results.
struct UnitName {
    const char* option; // as --units takes it
    const char* short_name;
    const char* long_name;
};
constexpr UnitName UNIT_NAMES[] = {{"in", "in", "inches"}, {"mm", "mm", "millimetres"}};

// Empty text succeeds and leaves value alone, so the caller's default limit stands. A typed 0 or
// negative number is refused, but may already have been written into value, so the limits must not
// be used after a false return.
bool read_limit(const std::string& text, const char* option, double& value) {
    if (text.empty()) return true;
    if (parse_decimal(text, value) && value > 0) return true;
    std::fprintf(stderr, "valvegear: %s needs a positive number, not '%s'\n", option, text.c_str());
    return false;
}

std::string warning_line(const CheckFinding& f) {
    return "warning: " + finding_text(f);
}
} // namespace

void add_figure_options(CLI::App* command, FigureOptions& options, bool checks) {
    // The parser keeps a reference to the string and fills it while parsing, so options must
    // outlive the parse.
    command->add_option("--units", options.units,
                        "Label the lengths as in (inches) or mm (millimetres); never converted");
    // Without checks the two limit flags are unknown to the command and their strings stay empty
    // unless the sheet fills them.
    if (!checks) return;
    command->add_option("--link-slot", options.link_slot,
                        "Half length of the link slot: warn when the die runs beyond its end");
    command->add_option("--link-swing-limit", options.link_swing,
                        "Largest link angle either way before a warning, deg (default 25)");
}

void add_valve_setting_options(CLI::App* command, ValveSettingOptions& options) {
    command->add_option("--valve-set-at", options.set_at,
                        "Set the valve once at this forward notch, deg (0: mid gear), and keep "
                        "it at every other, instead of centring it anew");
    command->add_option("--spindle-error", options.spindle_error,
                        "The valve spindle this much longer than that setting (the valve as set)");
}

bool read_valve_setting_options(const ValveSettingOptions& options, const EngineSheet& sheet,
                                std::optional<ValveSetting>& setting) {
    // Kept as optionals so that a typed 0 (mid gear, or no spindle error) is not taken for an
    // option left out.
    std::optional<double> typed[2];
    const std::string* texts[2] = {&options.set_at, &options.spindle_error};
    const char* flags[2] = {"--valve-set-at", "--spindle-error"};
    for (int k = 0; k < 2; ++k) {
        if (texts[k]->empty()) continue;
        double value;
        if (!parse_decimal(*texts[k], value)) {
            std::fprintf(stderr, "valvegear: %s needs a number, not '%s'\n", flags[k],
                         texts[k]->c_str());
            return false;
        }
        typed[k] = value;
    }
    std::string error;
    // Both texts are parsed before the sheet is consulted, since the setting is resolved from the
    // pair together. A refusal there comes back as text in error and is printed here.
    if (resolve_valve_setting(typed[0], typed[1], sheet, setting, error)) return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    return false;
}

void add_gear_condition_options(CLI::App* command, GearConditionOptions& options,
                                AxleRiseChoice rise) {
    add_valve_setting_options(command, options.valve);
    // The valve options are added even where the command takes no rise.
    if (rise == AxleRiseChoice::NONE) return;
    command->add_option("--axle-rise", options.axle_rise,
                        rise == AxleRiseChoice::RANGE
                            ? "The crank axle this much higher against the frame than drawn "
                              "(minus: lower), or a range FALL:RISE such as -0.5:0.5 shown at "
                              "both ends against the drawn place"
                            : "The crank axle this much higher against the frame than drawn "
                              "(minus: lower)");
}

namespace {
// One figure of --axle-rise; prints the error and returns false.
bool read_rise(const std::string& text, const std::string& whole, double& rise) {
    // The message quotes the whole option, so a bad half in "x:0.5" is shown as it was typed and
    // not as "x" alone.
    if (parse_decimal(text, rise)) return true;
    std::fprintf(stderr, "valvegear: --axle-rise needs a length (or FALL:RISE), not '%s'\n",
                 whole.c_str());
    return false;
}

// Refuses a rise that leaves the crank unable to reach the cylinder; prints the error.
bool rise_fits(const EngineSheet& sheet, const CylinderLine& line, double rise) {
    // An empty problem text means the rise fits.
    std::string problem = axle_rise_problem(sheet.engine.dimensions, line, rise);
    if (problem.empty()) return true;
    std::fprintf(stderr, "valvegear: --axle-rise: %s\n", problem.c_str());
    return false;
}
} // namespace

bool read_gear_condition_options(const GearConditionOptions& options, const EngineSheet& sheet,
                                 const CylinderLine& line, GearCondition& condition,
                                 AxleRange* range) {
    // Starts from the drawn gear, so nothing from an earlier use of condition survives. With a
    // range, axle_rise is left at 0 and the ends go to range alone.
    condition = GearCondition{};
    if (!read_valve_setting_options(options.valve, sheet, condition.valve)) return false;
    const std::string& text = options.axle_rise;
    if (text.empty()) return true;
    size_t colon = text.find(':');
    // No colon means one rise: it goes into condition and range is left untouched, so axle_places
    // then shows this single place.
    if (colon == std::string::npos) {
        return read_rise(text, text, condition.axle_rise) &&
               rise_fits(sheet, line, condition.axle_rise);
    }
    if (range == nullptr) {
        std::fprintf(stderr, "valvegear: --axle-rise takes one rise here, not the range '%s'\n",
                     text.c_str());
        return false;
    }
    // Filled locally and copied to the caller's range only after every test has passed, so a
    // refused option leaves that range as it was.
    AxleRange r;
    r.given = true;
    if (!read_rise(text.substr(0, colon), text, r.fall) ||
        !read_rise(text.substr(colon + 1), text, r.rise))
        return false;
    // The drawn place must lie within the range or at one end, and the range must have some width:
    // -0.5:0.5 and -0.5:0 pass, 0.1:0.5 and 0:0 are refused. Written as a negated condition so
    // that not-a-number is refused too.
    if (!(r.fall <= 0 && r.rise >= 0 && r.fall < r.rise)) {
        std::fprintf(stderr,
                     "valvegear: --axle-rise FALL:RISE runs from a fall (0 or below) to a rise "
                     "(0 or above) about the drawn place, not '%s'\n",
                     text.c_str());
        return false;
    }
    if (!rise_fits(sheet, line, r.fall) || !rise_fits(sheet, line, r.rise)) return false;
    *range = r;
    return true;
}

std::string pin_joint_names() {
    std::string names;
    for (const PinJointRule& j : PIN_JOINTS)
        names += (names.empty() ? "" : ", ") + std::string(j.name);
    return names;
}

// Finds the clearance shared by the most joints by counting, for each joint, how many equal it
// exactly, then names only the joints that differ. With one joint at 0.01 and the rest at 0.004,
// the result is that joint's label with 0.01, then "the others 0.004".
std::string pin_clearances_text(const PinClearances& c) {
    double common = c.radial[0];
    int most = 0;
    for (double r : c.radial) {
        int n = 0;
        for (double other : c.radial)
            n += other == r;
        // Strictly greater, so on a tie the value met first in joint order is kept; if every joint
        // differs, the first joint's clearance becomes the common one.
        if (n > most) {
            most = n;
            common = r;
        }
    }
    std::string text = most == PIN_JOINT_COUNT ? "every joint " : "the others ";
    char figure[32];
    std::snprintf(figure, sizeof figure, "%g", common);
    std::string others;
    for (int k = 0; k < PIN_JOINT_COUNT; ++k) {
        if (c.radial[k] == common) continue;
        std::snprintf(figure, sizeof figure, "%g", c.radial[k]);
        others += std::string(others.empty() ? "" : "; ") + PIN_JOINTS[k].label + " " + figure;
    }
    // The loop reuses the buffer for the joints that differ, so the common figure has to be
    // printed into it again.
    std::snprintf(figure, sizeof figure, "%g", common);
    return others.empty() ? text + figure : others + "; " + text + figure;
}

void add_pin_clearance_options(CLI::App* command, PinClearanceOptions& options) {
    command->add_option("--pin-clearance", options.items,
                        "Radial clearance of the worn pins: C for all, or JOINT=C for one, named "
                        "as in the sheet's pins section");
}

bool read_pin_clearance_options(const PinClearanceOptions& options, const EngineSheet& sheet,
                                PinClearances& clearances) {
    // Holds only what was typed, the figure for every joint apart from those for single joints, so
    // their order on the command line does not matter. The sheet's pins come in at the end.
    SheetPins typed;
    for (const std::string& item : options.items) {
        size_t equals = item.find('=');
        std::string name = equals == std::string::npos ? "" : item.substr(0, equals);
        std::string text = equals == std::string::npos ? item : item.substr(equals + 1);
        // An index of -1 stands for every joint. A name that is not found also gives a negative
        // index, so the test below looks at the name as well to tell the two apart.
        int k = name.empty() ? -1 : pin_joint_index(name);
        if (!name.empty() && k < 0) {
            std::fprintf(stderr, "valvegear: --pin-clearance: '%s' is no joint (the joints: %s)\n",
                         name.c_str(), pin_joint_names().c_str());
            return false;
        }
        // A reference into typed: a value already there means the same target was given twice, and
        // the assignment at the end of the loop fills it. A plain C beside JOINT=C is no
        // duplicate, as they use different slots.
        std::optional<double>& slot = k < 0 ? typed.all : typed.joint[k];
        if (slot) {
            std::fprintf(stderr, "valvegear: --pin-clearance gives %s twice\n",
                         k < 0 ? "the clearance of every joint" : name.c_str());
            return false;
        }
        double value;
        // Zero is accepted as a joint without play; the negated comparison refuses negative
        // numbers and not-a-number.
        if (!parse_decimal(text, value) || !(value >= 0)) {
            std::fprintf(stderr,
                         "valvegear: --pin-clearance%s%s: a radial clearance must be a length of "
                         "0 or more, not '%s'\n",
                         k < 0 ? "" : " ", name.c_str(), text.c_str());
            return false;
        }
        slot = value;
    }
    // Reached only when every item was good, so clearances is unchanged after an error.
    clearances = clearances_over(sheet.pins, typed);
    return true;
}

namespace {
// Six significant digits at most, without trailing zeros: for reading, not for exact values. Text
// that must be read back goes through option_text instead.
std::string short_number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
} // namespace

std::vector<std::string> gear_condition_lines(const GearCondition& condition) {
    std::vector<std::string> lines;
    if (condition.valve)
        lines.push_back("  Valve set at " + short_number(condition.valve->set_at_deg) +
                        " deg forward and kept at every notch (not centred at each), spindle "
                        "error " +
                        short_number(condition.valve->spindle_error));
    // A rise of exactly 0 is the drawn place and gets no line. The sign is given by the word and
    // the figure is absolute: -0.5 reads "Crank axle 0.5 below its drawn place".
    if (condition.axle_rise != 0)
        lines.push_back("  Crank axle " + short_number(std::fabs(condition.axle_rise)) +
                        (condition.axle_rise > 0 ? " above" : " below") +
                        " its drawn place against the frame; the valve kept as set on the drawn "
                        "gear");
    return lines;
}

void print_gear_condition_lines(const GearCondition& condition) {
    for (const std::string& line : gear_condition_lines(condition))
        std::printf("%s\n", line.c_str());
}

void put_gear_condition_json(nlohmann::ordered_json& out, const GearCondition& condition) {
    // The key is left out, not set to null, when the valve is centred at each notch; axle_rise
    // below is likewise absent at 0.
    if (condition.valve)
        out["valve_set"] = {{"set_at_deg", json_number(condition.valve->set_at_deg)},
                            {"spindle_error", json_number(condition.valve->spindle_error)}};
    if (condition.axle_rise != 0) out["axle_rise"] = json_number(condition.axle_rise);
}

namespace {
// A sheet's number as an option's text, read back to the same double.
std::string option_text(double value) {
    // Seventeen significant digits identify a double exactly, though they can look long: 0.1
    // becomes 0.10000000000000001. The longest such text, with sign and exponent, is 24
    // characters, so the buffer holds it.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The option's text, or the sheet's value where none was typed; a note when both are given and
// differ.
void settle(std::string& option, const std::optional<std::string>& from_sheet, const char* flag,
            const char* what) {
    // Without a sheet value the option stays as it is, even empty.
    if (!from_sheet) return;
    if (option.empty()) {
        option = *from_sheet;
        return;
    }
    double typed = 0, sheet = 0;
    // The text is compared first, which settles words such as "in"; numbers are then compared by
    // value, so a typed 25.0 against the sheet's 25 brings no note.
    const bool same =
        option == *from_sheet ||
        (parse_decimal(option, typed) && parse_decimal(*from_sheet, sheet) && typed == sheet);
    // The typed text is kept even when it is no number; the read function that follows reports
    // that.
    if (!same)
        std::fprintf(stderr, "note: %s %s from %s; the engine sheet says %s\n", what,
                     option.c_str(), flag, from_sheet->c_str());
}
} // namespace

FigureOptions sheet_figure_options(const FigureOptions& typed, const EngineSheet& sheet) {
    FigureOptions o = typed;
    settle(o.units, sheet.units, "--units", "units");
    // Left without a value where the sheet has no such section, which makes settle pass over the
    // option.
    std::optional<std::string> slot, swing;
    if (sheet.link) slot = option_text(sheet.link->slot_half_length);
    if (sheet.limits) swing = option_text(sheet.limits->link_swing_deg);
    settle(o.link_slot, slot, "--link-slot", "link slot half length");
    settle(o.link_swing, swing, "--link-swing-limit", "link swing limit");
    return o;
}

bool read_figure_options(const FigureOptions& options, FigureUnits& units, CheckLimits& limits) {
    // With no units typed or in the sheet, the caller's labels stand, by default "engine units".
    if (!options.units.empty()) {
        const UnitName* found = nullptr;
        for (const UnitName& u : UNIT_NAMES)
            if (options.units == u.option) found = &u;
        if (found == nullptr) {
            std::fprintf(stderr, "valvegear: --units must be in or mm, not '%s'\n",
                         options.units.c_str());
            return false;
        }
        units = {found->short_name, found->long_name};
    }
    // Stops at the first bad limit, so one error is printed at most. By then the units may already
    // be set, so a false return means neither result should be used.
    return read_limit(options.link_slot, "--link-slot", limits.link_slot_half_length) &&
           read_limit(options.link_swing, "--link-swing-limit", limits.link_swing_deg);
}

// Shares the flag --link-slot with add_figure_options. The parser throws when a flag is added
// twice to one command, so a command that has that function's check options cannot also call this
// one.
void add_full_gear_options(CLI::App* command, FullGearOptions& options) {
    command->add_option("--range", options.range,
                        "The lifting arm's range BACK:FORWARD, deg: full gear at its ends");
    command->add_option("--link-slot", options.link_slot,
                        "Half length of the link slot: full gear where the die meets its end");
}

FullGearOptions sheet_full_gear_options(const FullGearOptions& typed, const EngineSheet& sheet) {
    FullGearOptions o = typed;
    if (sheet.link)
        settle(o.link_slot, option_text(sheet.link->slot_half_length), "--link-slot",
               "link slot half length");
    if (!sheet.reverser) return o;
    const SheetReverser& r = *sheet.reverser;
    // Both ends are taken from the sheet together as one text, for example "-20:25" for -20 back
    // and 25 forward.
    if (o.range.empty()) {
        o.range = option_text(r.back_deg) + ":" + option_text(r.forward_deg);
        return o;
    }
    // The ends are compared as numbers, so "-20.0:25" matches a sheet's -20 and 25. parse_range
    // prints its own error, which is why the typed options have to be read once before they come
    // here.
    NotchingLimits asked;
    if (parse_range(o.range, asked) &&
        (asked.back_deg != r.back_deg || asked.forward_deg != r.forward_deg))
        std::fprintf(stderr,
                     "note: the lifting arm's range %s from --range; the engine sheet says %g:%g\n",
                     o.range.c_str(), r.back_deg, r.forward_deg);
    return o;
}

// The slot's half length goes into the checks' limits inside limits, the same field
// full_gear_known looks at. Options left empty do not disturb what limits already holds.
bool read_full_gear_options(const FullGearOptions& options, NotchingLimits& limits) {
    if (!options.range.empty() && !parse_range(options.range, limits)) return false;
    return read_limit(options.link_slot, "--link-slot", limits.checks.link_slot_half_length);
}

bool full_gear_known(const NotchingLimits& limits) {
    // Either one is enough. A half length of 0 counts as not known, so limits must be filled by
    // read_full_gear_options before this is asked.
    if (limits.range_given || limits.checks.link_slot_half_length > 0) return true;
    std::fprintf(stderr, "valvegear: --cutoffs: full gear needs --range BACK:FORWARD or "
                         "--link-slot HALF_LENGTH: the data file does not say how far "
                         "the lifting arm turns\n");
    return false;
}

// One line for each finding, without grouping; for a table of many notches warn_setting_checks
// keeps the same check from being repeated at every row.
void warn_checks(const std::vector<CheckFinding>& findings) {
    for (const CheckFinding& f : findings)
        std::fprintf(stderr, "%s\n", warning_line(f).c_str());
}

void warn_setting_checks(const std::vector<NotchFigures>& rows, const char* what) {
    for (const SettingCheckLine& line : setting_check_lines(rows, what))
        std::fprintf(stderr, "warning: %s\n", line.text.c_str());
}

// An infinite or undefined figure becomes an empty cell, so the row keeps its number of columns.
std::string csv_number(double value) {
    if (!std::isfinite(value)) return "";
    char text[32];
    // Unlike printf, to_chars ignores the locale, so the decimal sign is always a point and cannot
    // clash with the commas between cells. The shortest text of a double is at most 24 characters,
    // so it fits the buffer.
    auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so the string's end is taken from result.ptr.
    return std::string(text, result.ptr);
}

nlohmann::ordered_json end_figures_json(const NotchFigures& notch, bool head_end) {
    // The object keeps insertion order, so the summary's keys come first and the ones below follow
    // in the order they are written. A new key placed between them shifts the output's order.
    nlohmann::ordered_json out = cylinder_end_json(notch.events, notch.summary, head_end);
    // The same head_end flag must choose both the summary above and these figures, or one object
    // would mix the two ends of the cylinder.
    const EndFigures& e = head_end ? notch.gear.head_end : notch.gear.crank_end;
    out["port_opening"] = json_number(e.port_opening);
    out["over_travel"] = json_number(e.over_travel);
    out["admission_deg"] = json_number(e.admission_deg);
    out["cut_off_deg"] = json_number(e.cut_off_deg);
    out["exhaust_deg"] = json_number(e.exhaust_deg);
    out["compression_deg"] = json_number(e.compression_deg);
    out["admission_piston"] = json_number(e.admission_piston);
    out["cut_off_piston"] = json_number(e.cut_off_piston);
    out["exhaust_piston"] = json_number(e.exhaust_piston);
    out["compression_piston"] = json_number(e.compression_piston);
    return out;
}

nlohmann::ordered_json checks_json(const std::vector<CheckFinding>& findings) {
    // Created as an array at once, so that no findings give [] and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const CheckFinding& f : findings)
        out.push_back({{"text", check_text(f)},
                       {"name", f.name},
                       {"value", json_number(f.value)},
                       {"limit", json_number(f.limit)},
                       {"meaningless", f.meaningless}});
    return out;
}

std::vector<GearCondition> axle_places(const GearCondition& condition, const AxleRange& range) {
    std::vector<GearCondition> places;
    // A given range wins over the condition's own rise and puts the drawn place between its ends:
    // -0.5:0.5 gives -0.5, 0 and 0.5 in that order. Without one there is a single place, so the
    // result is never empty.
    for (double rise : range.given ? std::vector<double>{range.fall, 0, range.rise}
                                   : std::vector<double>{condition.axle_rise}) {
        // A full copy, so each place keeps the same valve setting and differs in the axle's rise
        // alone.
        places.push_back(condition);
        places.back().axle_rise = rise;
    }
    return places;
}
