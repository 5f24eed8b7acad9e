// The engine sheet: each section read, checked with the place of every fault, and written back
// as it was read; a sheet chosen from a file by name; the sections file beside a data file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "records/engines_json.h"
#include "records/sheet_file.h"
#include "records/sheet_sections.h"
#include "support/example_engines.h"

namespace {

// A sheet of the Atlantic (connecting rod 120, stroke 28) with these members added to it.
std::string atlantic_with(const std::string& members) {
    // An ordered_json keeps members in the order they are added, so the dimensions stand in the
    // order of the DIMENSIONS table and not sorted by key.
    nlohmann::ordered_json dims;
    const DimensionSet d = example_engine("Atlantic").dimensions;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dims[DIMENSIONS[k].name] = dimension(d, k);
    // The comma goes in only when there are members, since a trailing one would make the text
    // ill-formed. Everything before the members is a single line, so a line break inside them is
    // the first of the text; the test of a fault's place counts on that.
    return "{\"version\": 1, \"engines\": [{\"name\": \"Atlantic\", \"dimensions\": " +
           dims.dump() + (members.empty() ? "" : ", ") + members + "}]}";
}

// The faults of a text, one a line, without "label:line:column: ".
std::string faults_of(const std::string& text, SheetKind kind = SheetKind::ENGINES) {
    // The result of the parse is left aside: a text without faults gives an empty string, which is
    // how a caller asks for none. Order is kept, so callers compare the whole list at once.
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    parse_engines_json(text, "s.json", engines, faults, kind);
    std::string lines;
    for (const std::string& f : faults) {
        // The label "s.json" holds no colon followed by a space, so the first such pair ends the
        // place. In "s.json:2:24: engines[0]" it is found at index 11 and the text kept starts at
        // 13; a later ": " belongs to the message.
        size_t place = f.find(": ");
        lines += f.substr(place + 2) + "\n";
    }
    return lines;
}

// Reads a text that must be free of faults and returns its first engine.
EngineSheet read_one(const std::string& text) {
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    // The message is evaluated only when the parse fails, so faults.front() is not reached on an
    // empty list after a success.
    EXPECT_TRUE(parse_engines_json(text, "s.json", engines, faults)) << faults.front();
    // EXPECT_TRUE does not stop the test, so a failed read hands back a blank sheet here instead
    // of indexing an empty list.
    return engines.empty() ? EngineSheet{} : engines.front().sheet;
}

// Binary mode writes the bytes as given, and the temporary stream is closed at the end of the
// statement, so the file is complete before anything reads it.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

// One text goes through the parser into the fields, then through the writer and back to JSON. The
// field checks in between matter: two matching errors in reader and writer could cancel out in the
// round trip alone.
TEST(EngineSheet, ReadsEverySectionAndWritesItBackAsRead) {
    const std::string text = atlantic_with(
        R"("note": "Outside cylinders, 1 in 30", "units": "in",)"
        R"("cylinder": {"inclination_deg": 1.9, "offset": -2.5, "bore": 20, "piston_rod_diameter": 3.5,)"
        R"( "clearance_head_pct": 8, "clearance_crank_pct": 9, "count": 2},)"
        R"("reverser": {"back_deg": -20, "forward_deg": 25, "notches": [{"name": "full", "angle_deg": 25}]},)"
        R"("link": {"slot_half_length": 6.5}, "limits": {"link_swing_deg": 22},)"
        R"("valve": {"set_at_deg": 10, "spindle_error": 0.01, "lead": 0.25},)"
        R"("pins": {"all": 0.004, "die_block": 0.01, "return_crank_pin": 0})");
    const EngineSheet s = read_one(text);
    EXPECT_STREQ(s.engine.name, "Atlantic");
    EXPECT_EQ(s.engine.dimensions.stroke, 28);
    EXPECT_EQ(s.note, "Outside cylinders, 1 in 30");
    EXPECT_EQ(s.units, "in");
    // The sections are optionals that the lines below dereference, so the test has to stop here if
    // one is absent.
    ASSERT_TRUE(s.cylinder && s.reverser && s.link && s.limits && s.valve);
    EXPECT_EQ(s.cylinder->inclination_deg, 1.9);
    EXPECT_EQ(s.cylinder->offset, -2.5);
    EXPECT_EQ(s.cylinder->bore, 20);
    EXPECT_EQ(s.cylinder->piston_rod_diameter, 3.5);
    EXPECT_EQ(s.cylinder->clearance_head_pct, 8);
    EXPECT_EQ(s.cylinder->clearance_crank_pct, 9);
    EXPECT_EQ(s.cylinder->count, 2);
    EXPECT_EQ(s.reverser->back_deg, -20);
    EXPECT_EQ(s.reverser->forward_deg, 25);
    ASSERT_EQ(s.reverser->notches.size(), 1u);
    EXPECT_EQ(s.reverser->notches[0].name, "full");
    EXPECT_EQ(s.reverser->notches[0].angle_deg, 25);
    EXPECT_EQ(s.link->slot_half_length, 6.5);
    EXPECT_EQ(s.limits->link_swing_deg, 22);
    EXPECT_EQ(s.valve->set_at_deg, 10);
    EXPECT_EQ(s.valve->spindle_error, 0.01);
    EXPECT_EQ(s.valve->lead, 0.25);
    ASSERT_TRUE(s.pins);
    // a joint's own figure over the one for all, a zero one included
    const PinClearances c = clearances_of(*s.pins);
    // The text gives 0.004 for all joints and 0.01 for the die block, and the lever spindle has no
    // figure of its own. The return crank's 0 must win over 0.004: treating zero as "not given"
    // would break this.
    EXPECT_EQ(c.radial[PIN_DIE_BLOCK], 0.01);
    EXPECT_EQ(c.radial[PIN_RETURN_CRANK], 0);
    EXPECT_EQ(c.radial[PIN_LEVER_SPINDLE], 0.004);
    EXPECT_FALSE(any_clearance(clearances_of(SheetPins{})));

    std::string written;
    std::vector<std::string> faults;
    ASSERT_TRUE(sheets_json({s}, {}, SheetForm{}, written, faults));
    // Both sides are compared as parsed values, so spacing and the order of keys do not count, and
    // a 20 written back as 20.0 still equals the 20 that was read.
    EXPECT_EQ(nlohmann::json::parse(written), nlohmann::json::parse(text));
    // The list names just the sections present, in a fixed order; this sheet has no steam section,
    // so none is named.
    EXPECT_EQ(extras_text(s), "note, units, cylinder, reverser, link, limits, valve, pins");
}

// Absence and emptiness are different states: a section left out stays an unset optional, while
// one given as {} is set and filled with defaults.
TEST(EngineSheet, AMissingSectionIsAbsentAndTheOlderRangeIsTheReversers) {
    EngineSheet plain = read_one(atlantic_with(""));
    EXPECT_FALSE(plain.cylinder || plain.reverser || plain.link || plain.limits || plain.valve ||
                 plain.units);
    // A name and dimensions alone do not count as extras.
    EXPECT_FALSE(has_extras(plain));
    // a section given empty takes its fields' defaults: a cylinder through the axle
    EngineSheet empty = read_one(atlantic_with(R"("cylinder": {}, "limits": {})"));
    ASSERT_TRUE(empty.cylinder && empty.limits);
    EXPECT_EQ(empty.cylinder->inclination_deg, 0);
    EXPECT_EQ(empty.cylinder->offset, 0);
    // The bore has no default, so it stays unset even in a section that is present, unlike the
    // inclination and offset, which become 0.
    EXPECT_FALSE(empty.cylinder->bore);
    EXPECT_EQ(empty.limits->link_swing_deg, 25);

    // The pair is read as back and then forward, so [-20, 25] becomes a reverser with those two
    // ends and no section of that name is needed.
    EngineSheet ranged = read_one(atlantic_with(R"("lifting_arm_range_deg": [-20, 25])"));
    ASSERT_TRUE(ranged.reverser);
    EXPECT_EQ(ranged.reverser->back_deg, -20);
    EXPECT_EQ(ranged.reverser->forward_deg, 25);
    // the reverser's own section wins; a range that can be no reverser's stays unused
    EXPECT_EQ(read_one(atlantic_with(R"("lifting_arm_range_deg": [-20, 25], )"
                                     R"("reverser": {"back_deg": -10, "forward_deg": 10})"))
                  .reverser->back_deg,
              -10);
    // Here back (25) lies above forward (-20). The pair is dropped without a fault, as read_one
    // also expects the parse to succeed, whereas the same order inside a reverser section is
    // refused.
    EXPECT_FALSE(read_one(atlantic_with(R"("lifting_arm_range_deg": [25, -20])")).reverser);
}

// Each row adds its members to an otherwise good sheet and compares the complete list of faults,
// so an extra, missing or reordered fault fails as much as a wrong wording.
TEST(EngineSheet, EachFaultNamesItsKeyAndPlace) {
    struct Case {
        std::string members;
        std::string faults;
    };
    // Many rows sit right on a limit to fix whether it is included: an inclination of 45 and a
    // bore of 0 are refused, and so are equal ends of the reverser. Rows with several lines show
    // that checking goes on after a fault: the notch without a name is also told of its unknown
    // field, and the next notch is still looked at.
    const Case cases[] = {
        {R"("cylinder": {"inclination_deg": 45})", "engines[0].cylinder.inclination_deg: must be "
                                                   "greater than -45 and less than 45, not 45\n"},
        {R"("cylinder": {"inclination_deg": -45})", "engines[0].cylinder.inclination_deg: must be "
                                                    "greater than -45 and less than 45, not -45\n"},
        {R"("cylinder": {"bore": -1})",
         "engines[0].cylinder.bore: must be greater than 0, not -1\n"},
        {R"("cylinder": {"bore": 0})", "engines[0].cylinder.bore: must be greater than 0, not 0\n"},
        {R"("cylinder": {"count": 1.5})", "engines[0].cylinder.count: must be a whole number\n"},
        {R"("cylinder": {"offset": "2"})",
         "engines[0].cylinder.offset: must be a number, not a string\n"},
        // connecting rod 120 less half of the stroke of 28
        {R"("cylinder": {"offset": 106})",
         "engines[0].cylinder.offset: an offset of 106 leaves the crank unable to reach dead "
         "centre: it must be less than the connecting rod less half the stroke (106) either way\n"},
        {R"("cylinder": {"offset": -106.5})",
         "engines[0].cylinder.offset: an offset of -106.5 leaves the crank unable to reach dead "
         "centre: it must be less than the connecting rod less half the stroke (106) either way\n"},
        {R"("cylinder": {"diameter": 20})",
         "engines[0].cylinder.diameter: unknown field \"diameter\" (the section cylinder has "
         "inclination_deg, offset, bore, piston_rod_diameter, clearance_head_pct, "
         "clearance_crank_pct, count)\n"},
        {R"("cylinder": [])", "engines[0].cylinder: the section must be an object, not a list\n"},
        {R"("units": "ft")", "engines[0].units: the units must be \"in\" or \"mm\", not \"ft\"\n"},
        {R"("units": 25.4)", "engines[0].units: the units must be a string, not a number\n"},
        {R"("note": "\udcff")",
         "engines[0].note: the note must be text: the escapes \\udc80 to \\udcff are for names\n"},
        {R"("reverser": {"back_deg": -91, "forward_deg": 20})",
         "engines[0].reverser.back_deg: must be from -90 to 90, not -91\n"},
        {R"("reverser": {"back_deg": 20, "forward_deg": -20})",
         "engines[0].reverser.forward_deg: forward_deg (-20) must be greater than back_deg (20)\n"},
        {R"("reverser": {"back_deg": 0, "forward_deg": 0})",
         "engines[0].reverser.forward_deg: forward_deg (0) must be greater than back_deg (0)\n"},
        {R"("reverser": {"back_deg": -20, "forward_deg": 20, "notches": [{"name": "full", "angle_deg": 21}]})",
         "engines[0].reverser.notches[0].angle_deg: the notch at 21 lies outside the reverser's "
         "range, -20 to 20\n"},
        {R"("reverser": {"back_deg": -20, "forward_deg": 20, "notches": [{"angle_deg": 2, "at": 1}, 5]})",
         "engines[0].reverser.notches[0]: the notch has no \"name\"\n"
         "engines[0].reverser.notches[0].at: unknown field \"at\" (a notch has name, angle_deg)\n"
         "engines[0].reverser.notches[1]: a notch must be an object {\"name\", \"angle_deg\"}, "
         "not a number\n"},
        {R"("link": {"slot_half_length": 0})",
         "engines[0].link.slot_half_length: must be greater than 0, not 0\n"},
        {R"("limits": {"link_swing_deg": 0})",
         "engines[0].limits.link_swing_deg: must be greater than 0 and at most 90, not 0\n"},
        {R"("valve": {"set_at_deg": 100})",
         "engines[0].valve.set_at_deg: must be from -90 to 90, not 100\n"},
        {R"("steam": {"pressure_units": "atm"})",
         "engines[0].steam.pressure_units: must be one of psi, bar, kPa, not \"atm\"\n"},
        {R"("steam": {"back_pressure": -1})",
         "engines[0].steam.back_pressure: must be 0 or more, not -1\n"},
        {R"("pins": {"die_block": -0.001})",
         "engines[0].pins.die_block: must be 0 or more, not -0.001\n"},
        {R"("pins": {"all": -1, "crank_pin": 0.01})",
         "engines[0].pins.all: must be 0 or more, not -1\n"
         "engines[0].pins.crank_pin: unknown field \"crank_pin\" (the section pins has all, "
         "return_crank_pin, eccentric_rod_to_link, die_block, radius_rod_to_lever, "
         "lever_to_union_link, union_link_to_crosshead_arm, lever_to_valve_spindle, "
         "lifting_arm_to_radius_rod)\n"},
        {R"("boiler": {})",
         "engines[0].boiler: unknown field \"boiler\" (an engine has name, dimensions, note, "
         "units, cylinder, reverser, link, limits, valve, steam, pins and "
         "lifting_arm_range_deg)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(faults_of(atlantic_with(c.members)), c.faults);
    }
    // An unsupported version does not end the reading either: the empty list is reported in the
    // same pass.
    EXPECT_EQ(faults_of("{\"version\": 2, \"engines\": []}"),
              "version: this valvegear reads sheets of version 1, not 2\n"
              "engines: the list is empty: there is nothing to import\n");
}

TEST(EngineSheet, AFaultIsPlacedAtItsValue) {
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    const std::string text = atlantic_with("\n\"cylinder\": {\"offset\": 200}");
    EXPECT_FALSE(parse_engines_json(text, "s.json", engines, faults));
    ASSERT_EQ(faults.size(), 1u);
    // Fourteen characters take in the label, the line, the column and the first letter of
    // "engines[0]", leaving the wording to the table of faults.
    EXPECT_EQ(faults[0].substr(0, 14), "s.json:2:24: e");
}

// The same parser serves the sections file under other rules: an empty list is no fault here,
// though it is one in an engines file.
TEST(EngineSheet, TheSectionsOfStoredEnginesHoldNoDimensions) {
    EXPECT_EQ(faults_of("{\"version\": 1, \"engines\": []}", SheetKind::SECTIONS), "");
    // An offset of 1e6 passes because its limit comes from the connecting rod and stroke, and this
    // kind of file has neither.
    EXPECT_EQ(faults_of(R"({"engines": [{"name": "A", "cylinder": {"offset": 1e6}}]})",
                        SheetKind::SECTIONS),
              "");
    EXPECT_EQ(faults_of(atlantic_with(""), SheetKind::SECTIONS),
              "engines[0].dimensions: the dimensions of a stored engine live in its data file, "
              "not here\n");
}

// An argument is a path, optionally followed by # and a name. Without a name the file must hold
// exactly one engine.
TEST(EngineSheet, ASheetArgumentChoosesOneEngine) {
    const std::string dir = make_temp_dir();
    // The capitals in the second file's extension check that its case does not matter.
    const std::string one = dir + "/one.json", two = dir + "/Two.JSON";
    write_text(one, atlantic_with(R"("units": "in")"));
    std::string both = atlantic_with("");
    // Copies the engine object, from its opening brace up to the closing "]}", and puts the copy
    // after a comma before that end, giving a list of two equal engines.
    both.replace(
        both.rfind("]}"), 2,
        ", " + both.substr(both.find("{\"name\""), both.rfind("]}") - both.find("{\"name\"")) +
            "]}");
    // Searching from the end renames only the copy. Atlantic and Atlas share their first four
    // characters, which the ambiguous row needs.
    both.replace(both.rfind("Atlantic"), 8, "Atlas");
    write_text(two, both);
    struct Case {
        std::string argument;
        bool sheet;
        const char* chosen; // nullptr: none
        std::string first_error;
    };
    // In the file of two, "Atlantic" is chosen by its full name although Atlas agrees in four
    // characters. "Atla" equals neither and agrees with both, so it is refused with a count of 2.
    // The missing file still counts as a sheet argument: that is judged without opening it.
    const Case cases[] = {
        {one, true, "Atlantic", ""},
        {one + "#Atlantic", true, "Atlantic", ""},
        {two + "#Atlas", true, "Atlas", ""},
        {two + "#Atlantic", true, "Atlantic", ""},
        {two, true, nullptr, two + " holds 2 engines: choose one as " + two + "#NAME"},
        {two + "#Atla", true, nullptr,
         "'Atla' is no engine of " + two +
             ", and 2 agree with its first four characters; give "
             "one in full"},
        {one + "#Pacific", true, nullptr, "no engine in " + one + " matches 'Pacific'"},
        {dir + "/none.json", true, nullptr, dir + "/none.json: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(is_sheet_argument(c.argument), c.sheet);
        EngineSheet sheet;
        // The list is fresh for each row, so the first error belongs to this argument; at(0)
        // throws if a refusal gave no error.
        std::vector<std::string> errors;
        EXPECT_EQ(load_sheet_argument(c.argument, sheet, errors), c.chosen != nullptr);
        if (c.chosen != nullptr)
            EXPECT_STREQ(sheet.engine.name, c.chosen);
        else
            EXPECT_EQ(errors.at(0), c.first_error);
    }
    // A sheet path needs something before the extension in its last part, the dot, and nothing
    // after "json" but a # and name; a # alone does not make one.
    for (const char* stored : {"Atlantic", ".json", "a/.json", "json", "x.json5", "A#1"})
        EXPECT_FALSE(is_sheet_argument(stored)) << stored;
}

// Sections are kept in a file named after the data file: ".dat" is replaced at the end of a name,
// but a name that is nothing else is kept whole.
TEST(EngineSheet, SectionsLiveBesideTheDataFile) {
    EXPECT_EQ(sections_path("dir/tor_data.dat"), "dir/tor_data.sections.json");
    EXPECT_EQ(sections_path("engines"), "engines.sections.json");
    EXPECT_EQ(sections_path(".dat"), ".dat.sections.json");
    const std::string dir = make_temp_dir();
    const std::string data = dir + "/tor_data.dat";
    std::vector<EngineSheet> sections(2);
    std::strcpy(sections[0].engine.name, "Plain");
    std::strcpy(sections[1].engine.name, "Inclined");
    sections[1].cylinder = SheetCylinder{};
    sections[1].cylinder->inclination_deg = 2;
    std::string error;
    // Plain has a name and no section, so the write succeeds without making a file.
    ASSERT_TRUE(write_sections(data, {sections[0]}, error)) << error;
    EXPECT_TRUE(folder_tree(dir).empty()); // nothing to keep: no file
    // With both engines given, only Inclined is written. Its offset appears although it is the
    // default, while the unset bore and count are left out.
    ASSERT_TRUE(write_sections(data, sections, error)) << error;
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.sections.json"),
              "{\n  \"version\": 1,\n  \"engines\": [\n    {\n      \"name\": \"Inclined\",\n"
              "      \"cylinder\": {\n        \"inclination_deg\": 2.0,\n        \"offset\": 0.0\n"
              "      }\n    }\n  ]\n}\n");
    // This stands for an engine taken from the data file. The stored sections are matched to it by
    // name and added, and its own stroke of 28 must survive.
    EngineSheet sheet;
    std::strcpy(sheet.engine.name, "Inclined");
    sheet.engine.dimensions.stroke = 28;
    std::vector<std::string> errors;
    ASSERT_TRUE(add_stored_sections(data, sheet, errors));
    ASSERT_TRUE(sheet.cylinder);
    EXPECT_EQ(sheet.cylinder->inclination_deg, 2);
    EXPECT_EQ(sheet.engine.dimensions.stroke, 28);

    // The fault lies in the section of X, not in the engine asked for, and the reading still
    // fails: the file is taken as a whole.
    write_text(dir + "/tor_data.sections.json", "{\"engines\": [{\"name\": \"X\", \"link\": 1}]}");
    EXPECT_FALSE(add_stored_sections(data, sheet, errors));
    // The advice on what to do comes last, after whatever else was reported.
    EXPECT_EQ(errors.back(), "the sections of the engines in " + data +
                                 " cannot be read; mend or remove " + dir +
                                 "/tor_data.sections.json");
}
