// The engine sheet at the commands: a sheet named in place of a stored engine, its settings
// under the options typed, and the sections of stored engines kept beside the data file by
// every command that changes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// VALVEGEAR_SOURCE_DIR has to be a string literal: a later test joins it to the literals beside it
// at compile time.
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
// Built from SOURCE, so it must stay below it: constants of one file are initialised in the order
// they are defined.
const std::string INCLINED = SOURCE + "/examples/inclined_cylinders.json";

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the next command runs. Binary mode keeps the bytes as given, which the later byte comparisons
// need.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The example sheet with its engine renamed and these members of it replaced.
std::string sheet_with(const std::string& name, const nlohmann::json& members) {
    // An ordered_json keeps the members in the order of the example file, where plain json would
    // sort them by name.
    nlohmann::ordered_json sheet = nlohmann::ordered_json::parse(read_file_bytes(INCLINED));
    auto& engine = sheet["engines"][0];
    engine["name"] = name;
    // A null removes the member and any other value replaces it whole, without merging:
    // {"cylinder": {"inclination_deg": 50}} leaves a cylinder with that one setting. With {}
    // nothing but the name changes.
    for (const auto& [key, value] : members.items())
        if (value.is_null())
            engine.erase(key);
        else
            engine[key] = value;
    return sheet.dump(2);
}

// The file is read again at each call, so a check sees what the latest command left there.
nlohmann::json sections_in(const std::string& dir) {
    return nlohmann::json::parse(read_file_bytes(dir + "/tor_data.sections.json"));
}

} // namespace

TEST(EngineSheetCommands, ASheetStandsForAStoredEngineAndItsSettingsForOptions) {
    const std::string dir = examples_dir();
    // the same engine stored and as a sheet: the same figures
    ProgramRun stored = run_valvegear(dir, "calc Atlantic --angle 10 --units in");
    // The cylinder goes so that the sheet describes the same engine as the stored record. The
    // other sections stay, and the cases below lean on their values: inches, a slot of 7, a swing
    // limit of 25 and a range of -20:25.
    write_text(dir + "/plain.json", sheet_with("Atlantic", {{"cylinder", nullptr}}));
    ProgramRun sheet = run_valvegear(dir, "calc plain.json --angle 10");
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(sheet.out, stored.out); // the sheet's units label the figures as --units does
    EXPECT_EQ(sheet.err, stored.err);

    struct Case {
        std::string arguments;
        int status;
        std::string err_has; // "" for an empty standard error
    };
    // An option overrides the sheet, with a note only where the two differ. The comparison is by
    // value and not by spelling: --link-slot 7.0 against the sheet's 7 is silent, while 6 is
    // announced.
    const Case cases[] = {
        {"calc plain.json --angle 10 --units mm", 0,
         "note: units mm from --units; the engine sheet says in\n"},
        {"calc plain.json --angle 10 --units in", 0, ""},
        {"calc plain.json --angle 10 --link-slot 7.0", 0, ""},
        {"calc plain.json --angle 10 --link-slot 6", 0,
         "note: link slot half length 6 from --link-slot; the engine sheet says 7\n"},
        {"calc plain.json --angle 10 --link-swing-limit 20", 0,
         "note: link swing limit 20 from --link-swing-limit; the engine sheet says 25\n"},
        // the reverser's range makes full gear known
        {"events plain.json --cutoffs full", 0, ""},
        {"events Atlantic --cutoffs full", 1, "full gear needs --range"},
        {"events plain.json --cutoffs full --range -20:25", 0, ""},
        {"events plain.json --cutoffs full --range -15:15", 0,
         "note: the lifting arm's range -15:15 from --range; the engine sheet says -20:25\n"},
        {"calc plain.json#Atlantic --angle 10", 0, ""},
        {"calc plain.json#Mogul --angle 10", 1, "no engine in plain.json matches 'Mogul'"},
        {"calc missing.json --angle 10", 1, "missing.json: No such file or directory"},
        {"sweep plain.json --from 0 --to 10 --step 5 --compare Mogul --plot p.svg", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty err_has needs its own branch, because a search for "" succeeds in any text and
        // would let a stray warning pass.
        if (c.err_has.empty())
            EXPECT_EQ(run.err, "");
        else
            EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
    // full gear is where the reverser's forward end is
    ProgramRun full = run_valvegear(dir, "events plain.json --cutoffs full --link-slot 99 --json");
    ASSERT_EQ(full.status, 0) << full.err;
    // 25 is the upper end of the sheet's range -20:25. The parse also requires standard output to
    // be JSON and nothing else, whatever is said on standard error.
    EXPECT_EQ(nlohmann::json::parse(full.out)["notches"][0]["lifting_arm_angle_deg"], 25.0);
}

TEST(EngineSheetCommands, ABadSheetIsRefusedWithItsPlaceAndNothingWritten) {
    const std::string dir = examples_dir();
    // 50 degrees lies outside the open range from -45 to 45.
    write_text(dir + "/steep.json", sheet_with("Steep", {{"cylinder", {{"inclination_deg", 50}}}}));
    for (const char* command : {"calc steep.json --angle 10", "records import steep.json"}) {
        SCOPED_TRACE(command);
        ProgramRun run = run_valvegear(dir, command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("steep.json:"), std::string::npos) << run.err;
        // The file name and the rest of the message are looked for separately, so the position
        // printed between them is left open.
        EXPECT_NE(run.err.find(": engines[0].cylinder.inclination_deg: must be greater than -45 "
                               "and less than 45, not 50"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(dir + "/results.txt"));
        EXPECT_FALSE(fs::exists(dir + "/tor_data.sections.json"));
    }
}

// One continuous story in one directory: import, rename, tune, import again, delete. Each step
// starts from the files the step before left, so the order matters and a failed command ends the
// test.
TEST(EngineSheetCommands, StoredEnginesKeepTheirSectionsThroughEveryChange) {
    const std::string dir = examples_dir();
    const std::string before = read_file_bytes(dir + "/tor_data.dat");
    write_text(dir + "/in.json", sheet_with("Inclined", {}));
    ProgramRun run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    // the data file holds the 24 numbers; the sections file the rest, by name
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat").size(), before.size() + 222);
    nlohmann::json expected = nlohmann::json::parse(read_file_bytes(INCLINED));
    expected["engines"][0]["name"] = "Inclined";
    // The dimensions are stored in the data file, so the sections file must not repeat them.
    expected["engines"][0].erase("dimensions");
    // Equality of the whole document also shows that the engines stored earlier, which have no
    // sections, get no entry.
    EXPECT_EQ(sections_in(dir), expected);

    // a stored engine's settings as a sheet's
    run = run_valvegear(dir, "events Inclined --cutoffs full");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("lengths in inches"), std::string::npos) << run.out;

    // the export gives back the sheet that was imported
    run = run_valvegear(dir, "records export Inclined");
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json sheet = nlohmann::json::parse(read_file_bytes(INCLINED));
    sheet["engines"][0]["name"] = "Inclined";
    // Compared as JSON values, so the order of members and the layout of the text do not count.
    EXPECT_EQ(nlohmann::json::parse(run.out), sheet);

    run = run_valvegear(dir, "records rename Inclined Leaning");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sections_in(dir)["engines"][0]["name"], "Leaning");
    // A single entry shows that the rename moved the sections and left no copy under the old name.
    EXPECT_EQ(sections_in(dir)["engines"].size(), 1u);

    run = run_valvegear(dir, "tune Leaning --vary steam_lap --from 0 --to 10 --step 10 "
                             "--max-evaluations 5 --store 'Leaning tuned'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The tuned engine is a new record and receives its own copy of the sections, placed after
    // those of the engine it came from.
    ASSERT_EQ(sections_in(dir)["engines"].size(), 2u);
    EXPECT_EQ(sections_in(dir)["engines"][1]["name"], "Leaning tuned");
    EXPECT_EQ(sections_in(dir)["engines"][1]["cylinder"],
              sections_in(dir)["engines"][0]["cylinder"]);

    // an import without sections leaves none behind
    write_text(dir + "/bare.json", sheet_with("Leaning", {{"note", nullptr},
                                                          {"units", nullptr},
                                                          {"cylinder", nullptr},
                                                          {"reverser", nullptr},
                                                          {"link", nullptr},
                                                          {"limits", nullptr},
                                                          {"valve", nullptr}}));
    run = run_valvegear(dir, "records import bare.json");
    ASSERT_EQ(run.status, 0) << run.err;
    // The import replaced the engine of the same name, and its sections went with it; the one
    // entry left belongs to 'Leaning tuned'.
    ASSERT_EQ(sections_in(dir)["engines"].size(), 1u);
    run = run_valvegear(dir, "records delete 'Leaning tuned'");
    ASSERT_EQ(run.status, 0) << run.err;
    // With its last entry gone the file still exists and holds an empty list, or this parse would
    // fail.
    EXPECT_EQ(sections_in(dir)["engines"].size(), 0u);
}

TEST(EngineSheetCommands, SectionsThatDoNotFitTheStoredEngineAreRefused) {
    const std::string dir = examples_dir();
    struct Case {
        std::string sections;
        std::string err;
    };
    // The first text is well formed but contradicts Mogul's dimensions, so the message names the
    // engine. The second has the wrong type and is refused with line and column: 1:40 is the
    // opening bracket of the list. It must stay last, because its text remains on disk for the
    // checks after the loop.
    const Case cases[] = {
        {R"({"engines": [{"name": "Mogul", "cylinder": {"offset": 500}}]})",
         "valvegear: tor_data.sections.json: Mogul: cylinder.offset: an offset of 500 leaves the "
         "crank unable to reach dead centre: it must be less than the connecting rod less half "
         "the stroke (84) either way\n"},
        {R"({"engines": [{"name": "Mogul", "link": []}]})",
         "valvegear: tor_data.sections.json:1:40: engines[0].link: the section must be an "
         "object, not a list\n"
         "valvegear: the sections of the engines in tor_data.dat cannot be read; mend or remove "
         "tor_data.sections.json\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections);
        write_text(dir + "/tor_data.sections.json", c.sections);
        ProgramRun run = run_valvegear(dir, "calc Mogul --angle 10");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    // nothing is changed over a file of sections that cannot be read
    const std::string data = read_file_bytes(dir + "/tor_data.dat");
    for (const char* command : {"records rename Mogul Moguls", "records delete Mogul",
                                "records import " VALVEGEAR_SOURCE_DIR "/examples/engines.json"}) {
        SCOPED_TRACE(command);
        ProgramRun run = run_valvegear(dir, command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("; tor_data.dat is unchanged\n"), std::string::npos) << run.err;
        // Both files are compared byte for byte after each command, since the refusal has to come
        // before either is written.
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), data);
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.sections.json"), cases[1].sections);
    }
}

TEST(EngineSheetCommands, ARecordOfTheSameNameKeepsTheSectionsOfARenamedOne) {
    const std::string dir = make_temp_dir();
    const std::string twin = record_bytes(record_of("Twin", example_engine("Mogul").dimensions));
    // Three identical records end to end, with a single entry of sections that serves them all by
    // name.
    write_text(dir + "/tor_data.dat", twin + twin + twin);
    write_text(dir + "/tor_data.sections.json",
               R"({"engines": [{"name": "Twin", "units": "mm"}]})");
    ProgramRun run = run_valvegear(dir, "records rename Twin 'Twin B'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The rename changes one record of the three. Two are still called Twin, so the entry is
    // copied to the new name and not moved.
    EXPECT_EQ(sections_in(dir)["engines"],
              nlohmann::json::parse(R"([{"name": "Twin", "units": "mm"},
                                        {"name": "Twin B", "units": "mm"}])"));
    // the sections go with the last record of their name
    for (const char* left :
         {R"([{"name": "Twin", "units": "mm"}, {"name": "Twin B", "units": "mm"}])",
          R"([{"name": "Twin B", "units": "mm"}])"}) {
        // Each delete takes one record. After the first a Twin remains and the entry stays; the
        // second removes the last Twin and its entry, leaving that of Twin B.
        run = run_valvegear(dir, "records delete Twin");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sections_in(dir)["engines"], nlohmann::json::parse(left));
    }
}
