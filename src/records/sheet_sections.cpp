// records/sheet_sections.cpp: the sections of an engine sheet and their fields, and the faults
// between fields. Needs nothing but the sheet's record.
#include "records/sheet_sections.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Describes each section of a sheet once, as a function that names its fields, binds them to the
// record and gives their bounds, so that reading and writing go through the same list. A table
// ties each section's key to its presence test and its field function, and the key list and the
// summary of extras are built by walking it. Bounds cover one value at a time; rules between
// fields are checked afterwards by sheet_faults. The largest double stands for having no upper
// limit, both in the bounds and in their wording.
constexpr double HUGE_NUMBER = std::numeric_limits<double>::max();

// Gives six significant digits at most, for messages only; even the longest result, such as
// "-1.79769e+308", fits the buffer.
std::string figure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The section, made present when it is not (the reader's case; the writer finds it present).
template <typename T> T& section(std::optional<T>& part) {
    if (!part) part.emplace();
    return *part;
}

const Bounds INCLINATION{-45, 45, false, false}; // a steeper cylinder is no locomotive's
const Bounds PERCENT{0, 100, true, false};
const Bounds SWING{0, 90, false, true};

// The offset takes any number here because its real limit depends on the connecting rod and the
// stroke, which sheet_faults compares.
void cylinder_fields(SheetFields& f, EngineSheet& sheet) {
    SheetCylinder& c = section(sheet.cylinder);
    f.number("inclination_deg", c.inclination_deg, INCLINATION);
    f.number("offset", c.offset, ANY_NUMBER);
    f.optional_number("bore", c.bore, POSITIVE);
    f.optional_number("piston_rod_diameter", c.piston_rod_diameter, NOT_NEGATIVE);
    f.optional_number("clearance_head_pct", c.clearance_head_pct, PERCENT);
    f.optional_number("clearance_crank_pct", c.clearance_crank_pct, PERCENT);
    f.optional_count("count", c.count, 1, 16);
}

// Each angle is checked alone here; that back lies below forward, and the notches between them, is
// left to sheet_faults.
void reverser_fields(SheetFields& f, EngineSheet& sheet) {
    SheetReverser& r = section(sheet.reverser);
    f.number("back_deg", r.back_deg, ARM_ANGLE);
    f.number("forward_deg", r.forward_deg, ARM_ANGLE);
    f.notches("notches", r.notches);
}

// Calling this on a sheet without a link creates one, as with the other field functions, so a
// writer must test the row's presence first or it would add empty sections.
void link_fields(SheetFields& f, EngineSheet& sheet) {
    f.number("slot_half_length", section(sheet.link).slot_half_length, POSITIVE);
}

void limits_fields(SheetFields& f, EngineSheet& sheet) {
    f.number("link_swing_deg", section(sheet.limits).link_swing_deg, SWING);
}

// The spindle error and the lead may have either sign, hence no lower limit at zero.
void valve_fields(SheetFields& f, EngineSheet& sheet) {
    SheetValve& v = section(sheet.valve);
    f.optional_number("set_at_deg", v.set_at_deg, ARM_ANGLE);
    f.optional_number("spindle_error", v.spindle_error, ANY_NUMBER);
    f.optional_number("lead", v.lead, ANY_NUMBER);
}

// The words steam_fields offers for pressure_units. The pressures are passed through as given;
// nothing here converts them.
const char* const PRESSURE_UNITS[] = {"psi", "bar", "kPa"};

// Pressures gauge in pressure_units, the atmosphere absolute.
void steam_fields(SheetFields& f, EngineSheet& sheet) {
    SheetSteam& s = section(sheet.steam);
    f.optional_number("chest_pressure", s.chest_pressure, POSITIVE);
    f.optional_number("back_pressure", s.back_pressure, NOT_NEGATIVE);
    f.optional_number("expansion_index", s.expansion_index, POSITIVE);
    f.optional_number("compression_index", s.compression_index, POSITIVE);
    f.optional_number("atmosphere", s.atmosphere, POSITIVE);
    f.optional_word("pressure_units", s.pressure_units, PRESSURE_UNITS);
    f.optional_number("wheel_diameter", s.wheel_diameter, POSITIVE);
    f.optional_number("port_length", s.port_length, POSITIVE);
}

// One radial clearance for every joint, and each joint's own by its name.
void pins_fields(SheetFields& f, EngineSheet& sheet) {
    SheetPins& p = section(sheet.pins);
    f.optional_number("all", p.all, NOT_NEGATIVE);
    // The joint's place in PIN_JOINTS is also its place in p.joint, so the two must keep the same
    // order. The names are keys beside "all", which no joint may therefore be called.
    for (int k = 0; k < PIN_JOINT_COUNT; ++k)
        f.optional_number(PIN_JOINTS[k].name, p.joint[k], NOT_NEGATIVE);
}

// Taking the member as a template argument makes a separate plain function for each section, which
// the table can hold as a pointer.
template <auto member> bool has(const EngineSheet& sheet) {
    return (sheet.*member).has_value();
}

} // namespace

// The limits are finite, so an infinity lies outside even these widest bounds.
const Bounds ANY_NUMBER{-HUGE_NUMBER, HUGE_NUMBER};
const Bounds POSITIVE{0, HUGE_NUMBER, false, true};
const Bounds NOT_NEGATIVE{0, HUGE_NUMBER};
const Bounds ARM_ANGLE{-90, 90};

// Words the range for a fault message. POSITIVE gives "greater than 0", PERCENT "at least 0 and
// less than 100", SWING "greater than 0 and at most 90". An upper limit of HUGE_NUMBER is left
// unsaid.
std::string Bounds::text() const {
    if (hi == HUGE_NUMBER) return lo_in ? figure(lo) + " or more" : "greater than " + figure(lo);
    if (lo_in && hi_in) return "from " + figure(lo) + " to " + figure(hi);
    return (lo_in ? "at least " : "greater than ") + figure(lo) +
           (hi_in ? " and at most " : " and less than ") + figure(hi);
}

namespace {
// The order of the rows is the order of the keys in engine_keys_text and extras_text. A new
// section needs its row here: without one has_extras would not see it, and write_sections would
// drop an engine that has nothing else.
const SheetSection SECTION_ROWS[] = {
    {"cylinder", has<&EngineSheet::cylinder>, cylinder_fields},
    {"reverser", has<&EngineSheet::reverser>, reverser_fields},
    {"link", has<&EngineSheet::link>, link_fields},
    {"limits", has<&EngineSheet::limits>, limits_fields},
    {"valve", has<&EngineSheet::valve>, valve_fields},
    {"steam", has<&EngineSheet::steam>, steam_fields},
    {"pins", has<&EngineSheet::pins>, pins_fields},
};
} // namespace
const std::span<const SheetSection> SHEET_SECTIONS{SECTION_ROWS};

std::string engine_keys_text() {
    std::string keys = "name, dimensions, note, units";
    for (const SheetSection& s : SHEET_SECTIONS)
        keys += std::string(", ") + s.key;
    return keys;
}

// Needs the engine's dimensions filled in when there is a cylinder: with rod and stroke at zero
// the reach is 0 and every offset is a fault, even 0. Each fault pairs the field's place in the
// sheet with its message, and all are gathered rather than stopping at the first.
std::vector<SheetFault> sheet_faults(const EngineSheet& sheet) {
    std::vector<SheetFault> faults;
    const DimensionSet& d = sheet.engine.dimensions;
    if (sheet.cylinder) {
        // the crank reaches its dead centres only where the rod can lie along the crank: the
        // line of stroke must pass closer to the axle than the rod's length less the crank's
        const double reach = d.connecting_rod_length - d.stroke / 2;
        // With a rod of 60 and a stroke of 24 the reach is 60 - 12 = 48: an offset of -47 passes,
        // 48 does not. Negating the comparison makes a NaN a fault as well.
        if (!(std::fabs(sheet.cylinder->offset) < reach))
            faults.push_back(
                {"cylinder.offset", "an offset of " + figure(sheet.cylinder->offset) +
                                        " leaves the crank unable to reach dead centre: it must be "
                                        "less than the connecting rod less half the stroke (" +
                                        figure(reach) + ") either way"});
    }
    if (sheet.reverser) {
        const SheetReverser& r = *sheet.reverser;
        // Equal angles are a fault too, since they leave the reverser no travel.
        if (!(r.back_deg < r.forward_deg))
            faults.push_back({"reverser.forward_deg", "forward_deg (" + figure(r.forward_deg) +
                                                          ") must be greater than back_deg (" +
                                                          figure(r.back_deg) + ")"});
        // The ends belong to the range: from -30 to 30 a notch at 30 passes and one at 31 does
        // not. Notches are checked even when the range itself is at fault, so with back above
        // forward every notch is reported too. Their numbers in the messages start at 0.
        for (size_t k = 0; k < r.notches.size(); ++k) {
            double a = r.notches[k].angle_deg;
            if (a < r.back_deg || a > r.forward_deg)
                faults.push_back({"reverser.notches[" + std::to_string(k) + "].angle_deg",
                                  "the notch at " + figure(a) +
                                      " lies outside the reverser's range, " + figure(r.back_deg) +
                                      " to " + figure(r.forward_deg)});
        }
    }
    return faults;
}

// Asks extras_text, so what counts as an extra is decided in one place. write_sections keeps or
// drops an entry by this answer.
bool has_extras(const EngineSheet& sheet) {
    return !extras_text(sheet).empty();
}

// Lists what the sheet holds beyond name and dimensions, such as "note, units, steam", and is
// empty for none. A section counts once it is present, even if none of its optional fields is set.
std::string extras_text(const EngineSheet& sheet) {
    std::string text;
    const auto add = [&](const char* what) {
        text += (text.empty() ? "" : ", ") + std::string(what);
    };
    if (!sheet.note.empty()) add("note");
    if (sheet.units) add("units");
    for (const SheetSection& s : SHEET_SECTIONS)
        if (s.present(sheet)) add(s.key);
    return text;
}
