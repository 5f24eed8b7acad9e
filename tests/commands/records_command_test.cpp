// Tests of the records commands: the list, the JSON export and the checked, atomic import;
// and of the example data file made from examples/engines.json.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/records_command.h"
#include "core/state.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// The data file kept in the source tree. Tests that change a data file work on a copy in a
// temporary folder, never on this one.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
const std::string EXAMPLES_JSON = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json";

// Binary mode, so that no byte is translated on the way to disk. The stream closes when the
// function returns, which means the file is complete before a program run reads it.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A copy of the example data file in a fresh folder, as its tor_data.dat.
std::string folder_with_examples() {
    std::string dir = make_temp_dir();
    fs::copy_file(EXAMPLES, dir + "/tor_data.dat");
    return dir;
}

// One engine of the file's JSON with every dimension given; value is the stroke.
// A made-up engine that passes the plausibility checks: its switches 1, the lever's top
// section shorter than the whole lever.
std::string engine_json(const std::string& name, double stroke) {
    nlohmann::ordered_json dims;
    // Dimension k gets k + 0.5, so each has its own value and a mix-up shows: port_width, number
    // 19, is 19.5. The exceptions are the stroke (1), the lever's top section (16), 0.5 against a
    // whole lever of 15.5, and the two switches (20 and 21), which are 1.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dims[DIMENSIONS[k].name] = k == 1               ? stroke
                                   : k == 16            ? 0.5
                                   : k == 20 || k == 21 ? 1.0
                                                        : k + 0.5;
    // Dumped without spaces or line ends. The line and column numbers expected of faults further
    // down count on an engine being one such line.
    return nlohmann::ordered_json{{"name", name}, {"dimensions", dims}}.dump();
}

std::string engines_file(const std::vector<std::string>& engines) {
    std::string text = "{\"engines\": [";
    for (size_t k = 0; k < engines.size(); ++k)
        text += (k ? ",\n" : "\n") + engines[k];
    return text + "\n]}\n";
}

// The files of a folder other than those named.
std::vector<std::string> other_files(const std::string& dir,
                                     const std::vector<std::string>& known) {
    // Used to show that no temporary file is left behind. The order of the names is whatever the
    // folder gives, which does not matter as long as the expected list is empty.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
    }
    return names;
}
} // namespace

TEST(RecordsList, NumbersTheEnginesInFileOrder) {
    ProgramRun run = run_valvegear(make_temp_dir(), "records list --data " + shell_quote(EXAMPLES));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1  Atlantic\n2  Mogul\n3  Pacific 5in\n");
    EXPECT_EQ(run.err, "");

    // ten and more records: the numbers line up; a stray tail is named
    std::string dir = make_temp_dir();
    std::string bytes;
    for (int k = 1; k <= 10; ++k) {
        std::string name = std::to_string(k);
        // The insert puts the letter before the digits, so "7" becomes "E7". It gives back a
        // reference to name itself, so the pointer from c_str() stays good for the call.
        bytes += record_bytes(record_of(name.insert(0, 1, 'E').c_str(), {}));
    }
    // Three bytes that cannot make a whole record. They must be named in a warning while the ten
    // records before them are still listed.
    write_file(dir + "/tor_data.dat", bytes + "xyz");
    run = run_valvegear(dir, "records list");
    ASSERT_EQ(run.status, 0) << run.err;
    // With ten records the numbers are two characters wide, so 1 to 9 get a space in front.
    EXPECT_EQ(run.out,
              " 1  E1\n 2  E2\n 3  E3\n 4  E4\n 5  E5\n 6  E6\n 7  E7\n 8  E8\n 9  E9\n10  E10\n");
    EXPECT_EQ(run.err,
              "warning: tor_data.dat: the 3 bytes after the last whole record are not an engine\n");

    // An empty data file is not an error: the status stays 0, and the remark goes to standard
    // error so that the list itself is empty.
    write_file(dir + "/tor_data.dat", "");
    run = run_valvegear(dir, "records list");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tor_data.dat holds no engines\n");

    // A fresh folder without a data file, which unlike an empty file is an error.
    run = run_valvegear(make_temp_dir(), "records list");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: tor_data.dat: No such file or directory\n");
}

TEST(RecordsExport, OneEngineIsExactlyThisText) {
    std::string dir = make_temp_dir();
    DimensionSet dims{};
    // Quarters are exact in binary, so each value prints as a short decimal, from -1.0 up to 4.75.
    // This also makes every dimension different, which fixes the order of the fields.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(dims, k) = k * 0.25 - 1;
    // Replaces the 4.0 that the loop gave dimension 20, as seen in the text below, where -1.0
    // stands between 3.75 and 4.25.
    dims.admission_sign = -1;
    // The quotes in the name must come out escaped in the JSON.
    write_file(dir + "/tor_data.dat", record_bytes(record_of("Tank \"B\"", dims)));
    ProgramRun run = run_valvegear(dir, "records export");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, R"({
  "engines": [
    {
      "name": "Tank \"B\"",
      "dimensions": {
        "connecting_rod_length": -1.0,
        "stroke": -0.75,
        "return_crank_radius": -0.5,
        "link_pivot_x": -0.25,
        "link_pivot_y": 0.0,
        "weighshaft_x": 0.25,
        "weighshaft_y": 0.5,
        "link_pivot_to_eccentric_rod": 0.75,
        "link_backset_angle": 1.0,
        "radius_rod_length": 1.25,
        "lifting_arm_length": 1.5,
        "anchor_link_length": 1.75,
        "drop_link_length": 2.0,
        "crosshead_pin_to_drop_link": 2.25,
        "valve_spindle_height": 2.5,
        "combination_lever_length": 2.75,
        "combination_lever_top": 3.0,
        "steam_lap": 3.25,
        "exhaust_lap": 3.5,
        "port_width": 3.75,
        "admission_sign": -1.0,
        "radius_rod_support": 4.25,
        "suspension_link_length": 4.5,
        "suspension_point_offset": 4.75
      }
    }
  ]
}
)");
    EXPECT_EQ(run.err, "");
}

TEST(RecordsExport, AllEnginesAreTheBundledOnesWithoutTheirNotes) {
    ProgramRun run =
        run_valvegear(make_temp_dir(), "records export --data " + shell_quote(EXAMPLES));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json bundled = nlohmann::json::parse(read_file_bytes(EXAMPLES_JSON));
    // A record has room for the name and the dimensions alone, so the notes and the ranges of the
    // bundled file cannot come back from the data file and are taken out before comparing.
    for (auto& engine : bundled["engines"]) {
        engine.erase("note");
        engine.erase("lifting_arm_range_deg");
    }
    // Compares the parsed values, so spacing and the order of the fields play no part here; the
    // test above fixes those.
    EXPECT_EQ(nlohmann::json::parse(run.out), bundled);
}

TEST(RecordsExport, NamedEnginesComeInFileOrder) {
    std::string dir = folder_with_examples();
    // exact names, or the first four characters as calc takes them; each record once
    ProgramRun run = run_valvegear(dir, "records export 'Pacific 5in' Atla Pacific -o chosen.json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    nlohmann::json j = nlohmann::json::parse(read_file_bytes(dir + "/chosen.json"));
    ASSERT_EQ(j["engines"].size(), 2u);
    EXPECT_EQ(j["engines"][0]["name"], "Atlantic");
    EXPECT_EQ(j["engines"][1]["name"], "Pacific 5in");

    // Mogul exists, but one name without an engine refuses the whole export, so that no file comes
    // out with less than was asked for.
    run = run_valvegear(dir, "records export Mogul Nope -o none.json");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: no engine in tor_data.dat matches 'Nope'\nstored engines:\n"
                       "  Atlantic\n  Mogul\n  Pacific 5in\n");
    EXPECT_FALSE(fs::exists(dir + "/none.json"));

    // Written with ./ in front, so a plain comparison of the two names would not notice that they
    // are the same file. Exporting over it would destroy the records.
    run = run_valvegear(dir, "records export -o ./tor_data.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: -o names the data file tor_data.dat itself; nothing exported\n");
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), read_file_bytes(EXAMPLES));
}

TEST(RecordsExport, RefusesRecordsTheImportWouldNotTakeBack) {
    struct Case {
        const char* name;
        double stroke;
        std::string message;
    };
    // JSON has no notation for NaN or infinity, so such a record could not be read back. The
    // second name holds an escape character, which the message must show as \x1b and not send to
    // the terminal.
    const Case cases[] = {
        {"Odd", NAN, "valvegear: record 2 (Odd): stroke is not a finite number\n"},
        {"Esc\x1b[2J", INFINITY,
         "valvegear: record 2 (Esc\\x1b[2J): stroke is not a finite number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = make_temp_dir();
        DimensionSet dims{};
        dims.stroke = c.stroke;
        // The bad record stands second, behind a good one, so the message must give the right
        // number and the good one must not be exported on its own.
        write_file(dir + "/tor_data.dat",
                   record_bytes(record_of("Fine", {})) + record_bytes(record_of(c.name, dims)));
        ProgramRun run = run_valvegear(dir, "records export -o out.json");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  c.message +
                      "valvegear: nothing exported; name the other engines to export them\n");
        EXPECT_FALSE(fs::exists(dir + "/out.json"));
        // The bad record is in the way only when it is asked for: naming the other engine exports
        // that one.
        run = run_valvegear(dir, "records export Fine");
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// Every name a record can hold: the export writes it, the import gives back the same bytes, and
// the list shows it without a raw control character.
TEST(RecordsImport, EveryNameARecordCanHoldComesBackByteForByte) {
    struct Name {
        std::string bytes;
        const char* in_json; // the name's JSON string as the export writes it
        const char* listed;  // as records list shows it
    };
    const Name names[] = {
        {"", R"("")", ""},
        {"Tab\there", R"("Tab\there")", "Tab\\there"},
        {"Caf\xE9", R"("Caf\udce9")", "Caf\\xe9"}, // Latin-1, not UTF-8
        {"\xFF\xFE", R"("\udcff\udcfe")", "\\xff\\xfe"},
        {"Sur\xED\xB3\xA9", R"("Sur\udced\udcb3\udca9")",
         "Sur\\xed\\xb3\\xa9"}, // an encoded surrogate
        {"Caf\xC3\xA9 \xC2\x85", "\"Caf\xC3\xA9 \xC2\x85\"", "Caf\xC3\xA9 \\u0085"},
        {"\x1b]0;owned\x07", R"("\u001b]0;owned\u0007")", "\\x1b]0;owned\\x07"},
        {"Back\\slash", R"("Back\\slash")", "Back\\\\slash"},
        {"Skull \xF0\x9F\x92\x80", "\"Skull \xF0\x9F\x92\x80\"", "Skull \xF0\x9F\x92\x80"},
        {std::string(26, 'L') + "\xC3", R"("LLLLLLLLLLLLLLLLLLLLLLLLLL\udcc3")",
         "LLLLLLLLLLLLLLLLLLLLLLLLLL\\xc3"},
    };
    std::string dir = make_temp_dir();
    std::string stored, listed;
    for (size_t k = 0; k < std::size(names); ++k) {
        DimensionSet dims{};
        // A different stroke for each record, so that records swapped on the way would change the
        // bytes.
        dims.stroke = 20.0 + static_cast<double>(k);
        stored += record_bytes(record_of(names[k].bytes.c_str(), dims));
        char number[8];
        // Ten names, so the numbers are padded to two characters just as the list does.
        std::snprintf(number, sizeof number, "%2zu  ", k + 1);
        listed += number + std::string(names[k].listed) + "\n";
    }
    write_file(dir + "/tor_data.dat", stored);

    ProgramRun run = run_valvegear(dir, "records list");
    EXPECT_EQ(run.out, listed);
    run = run_valvegear(dir, "records export -o all.json");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string json = read_file_bytes(dir + "/all.json");
    // The comma and line end after the name are part of the search, so the whole JSON string is
    // matched and not merely its beginning.
    for (const Name& name : names)
        EXPECT_NE(json.find(std::string("\"name\": ") + name.in_json + ",\n"), std::string::npos)
            << name.in_json;

    // Moves the old data file out of the way. The import then has to build a new one from the JSON
    // alone, and cannot pass by leaving records that are already there.
    fs::rename(dir + "/tor_data.dat", dir + "/exported.dat");
    run = run_valvegear(dir, "records import all.json");
    ASSERT_EQ(run.status, 0) << run.err;
    // All the records in one comparison: names, the bytes after them, and the dimensions.
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), stored);
    // The import prints the names it added, and one of them holds an escape sequence.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";

    // a surrogate pair is a character, never two bytes
    write_file(dir + "/pair.json", engines_file({engine_json("\xF0\x9F\x92\x80", 1)}));
    std::string pair = read_file_bytes(dir + "/pair.json");
    pair.replace(pair.find("\xF0\x9F\x92\x80"), 4, "\\ud83d\\udc80");
    write_file(dir + "/pair.json", pair);
    run = run_valvegear(dir, "records import pair.json --data pair.dat");
    ASSERT_EQ(run.status, 0) << run.err;
    // The four bytes of the character and the zero that ends the name. The length is given so that
    // the zero is compared as well.
    EXPECT_EQ(read_file_bytes(dir + "/pair.dat").substr(0, 5),
              std::string("\xF0\x9F\x92\x80\0", 5));
}

TEST(RecordsImport, ExportThenImportGivesBackTheSameBytes) {
    std::string dir = make_temp_dir();
    ProgramRun run =
        run_valvegear(dir, "records export -o all.json --data " + shell_quote(EXAMPLES));
    ASSERT_EQ(run.status, 0) << run.err;
    run = run_valvegear(dir, "records import all.json");
    ASSERT_EQ(run.status, 0) << run.err;
    // Each engine is reported with the number it now has in the data file.
    EXPECT_EQ(run.out,
              "added record 1: Atlantic\nadded record 2: Mogul\nadded record 3: Pacific 5in\n");
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), read_file_bytes(EXAMPLES));

    // and a number that needs all 17 digits comes back to the last bit
    write_file(dir + "/one.json", engines_file({engine_json("Precise", 0.1 + 0.2)}));
    // Imported into the file of three that the step before made, so the new engine becomes the
    // fourth record.
    run = run_valvegear(dir, "records import one.json");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<EngineRecord> records;
    std::string error;
    ASSERT_TRUE(read_all_records(dir + "/tor_data.dat", records, error)) << error;
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].dimensions.stroke, 0.1 + 0.2);
}

TEST(RecordsImport, ReplacesByNameAppendsTheRestAndKeepsOtherRecordsByteForByte) {
    std::string dir = make_temp_dir();
    // a stored record with old bytes after its name's terminator, as older files have them
    std::string kept = record_bytes(record_of("Mogul", example_engine("Mogul").dimensions));
    // The name takes bytes 0 to 4 and its terminator byte 5, so this writes behind the end of the
    // name, where reading it as a string does not look.
    std::memcpy(&kept[6], "junk", 4);
    // Atlantic and Pacific 5in start with no dimensions at all, so a figure found in them later
    // can only have come from the import.
    std::string original =
        record_bytes(record_of("Atlantic", {})) + kept + record_bytes(record_of("Pacific 5in", {}));
    write_file(dir + "/tor_data.dat", original);
    // The order differs from the data file's, and Tank is new. Replaced engines must keep their
    // old places, and the report must follow the order of the import file.
    write_file(dir + "/in.json",
               engines_file({engine_json("Pacific 5in", 63), engine_json("Tank", 20),
                             engine_json("Atlantic", 28)}));
    ProgramRun run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "replaced record 3: Pacific 5in\nadded record 4: Tank\nreplaced record 1: Atlantic\n");
    EXPECT_EQ(run.err, "");

    std::string now = read_file_bytes(dir + "/tor_data.dat");
    ASSERT_EQ(now.size(), 4u * ENGINE_RECORD_SIZE);
    // The record that the import did not name, with the junk behind its name: it has to be carried
    // over as bytes, since writing it again from its fields could lose them.
    EXPECT_EQ(now.substr(ENGINE_RECORD_SIZE, ENGINE_RECORD_SIZE), kept);
    std::vector<EngineRecord> records;
    std::string error;
    ASSERT_TRUE(read_all_records(dir + "/tor_data.dat", records, error)) << error;
    const std::pair<const char*, double> expected[] = {
        {"Atlantic", 28}, {"Mogul", 24}, {"Pacific 5in", 63}, {"Tank", 20}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_STREQ(records[k].name, expected[k].first);
        EXPECT_EQ(records[k].dimensions.stroke, expected[k].second);
    }
    // Dimension 19 as engine_json made it, to show that more than the stroke was stored.
    EXPECT_EQ(records[3].dimensions.port_width, 19.5);
    // The new contents may pass through a temporary file on the way, but none may remain beside
    // the data file.
    EXPECT_EQ(other_files(dir, {"tor_data.dat", "in.json"}), std::vector<std::string>{});
}

TEST(RecordsImport, IntoAFolderWithoutADataFileCreatesIt) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(dir, "records import " + shell_quote(EXAMPLES_JSON));
    ASSERT_EQ(run.status, 0) << run.err;
    // The import makes the same bytes as the example file, although the JSON has notes and ranges
    // that the records do not hold.
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), read_file_bytes(EXAMPLES));
}

TEST(RecordsImport, WarnsOfANameThatItsFirstFourCharactersCannotChoose) {
    std::string dir = folder_with_examples();
    // "Atlantic II" begins with "Atla" like record 1. Choosing by four characters takes the first
    // match, so the new record would not be reached that way. It is imported all the same, with a
    // warning.
    write_file(dir + "/in.json", engines_file({engine_json("Atlantic II", 30)}));
    ProgramRun run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added record 4: Atlantic II\n");
    EXPECT_EQ(run.err,
              "warning: record 4, \"Atlantic II\", cannot be chosen by the first four characters "
              "of its name: record 1, \"Atlantic\", comes first\n");
}

TEST(RecordsImport, DropsAStrayTailWithAWarning) {
    std::string dir = make_temp_dir();
    write_file(dir + "/tor_data.dat", record_bytes(record_of("Old", {})) + "stray");
    write_file(dir + "/in.json", engines_file({engine_json("New", 1)}));
    ProgramRun run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "warning: tor_data.dat: the 5 bytes after the last whole record are left "
                       "out of the new file\n");
    // The old record and the new one with nothing between them. Had the five bytes stayed, the
    // record after them would begin at the wrong place.
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat").size(), 2u * ENGINE_RECORD_SIZE);
}

TEST(RecordsImport, BadFilesChangeNothingAndSayWhatAndWhere) {
    const std::string good = engine_json("Good", 1);
    std::string dims;
    // All the dimensions on a single line. The expected columns below are worked from the length
    // of this text.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dims += std::string(k ? ", " : "") + "\"" + DIMENSIONS[k].name + "\": 1";
    struct Case {
        std::string text;
        std::string faults; // the lines before "nothing imported"
    };
    // Columns count from 1. A bad value is reported where the value begins, an unknown or repeated
    // field where its name begins. {"name": "A", "dimensions": { takes 29 characters, so after the
    // dimensions and a comma with its space the next name stands at the size of dims + 32. For the
    // version, 13 characters come before the good engine, and the 2 stands at its size + 28.
    const Case cases[] = {
        {"", "in.json:1:1: not JSON: syntax error while parsing value - unexpected end of input; "
             "expected '[', '{', or a literal\n"},
        {"{\"engines\": [\n  {\"name\": \"A\",}\n]}",
         "in.json:2:16: not JSON: syntax error while parsing object key - unexpected '}'; expected "
         "string literal\n"},
        {"{\"engines\": [{\"name\": \"A\", \"dimensions\": {\"stroke\": 1e999}}]}",
         "in.json:1:53: the number 1e999 is too large\n"},
        {"[]", "in.json:1:1: the file must hold an object {\"engines\": [...]}, not a list\n"},
        {"{}", "in.json:1:1: the file has no \"engines\" list\n"},
        {"{\"engines\": []}",
         "in.json:1:13: engines: the list is empty: there is nothing to import\n"},
        {"{\"engines\": {}}", "in.json:1:13: engines: must be a list of engines, not an object\n"},
        {"{\"engines\": [" + good + "], \"version\": 2}",
         "in.json:1:" + std::to_string(good.size() + 28) +
             ": version: this valvegear reads sheets of version 1, not 2\n"},
        {"{\"engines\": [7]}", "in.json:1:14: engines[0]: an engine must be an object with "
                               "\"name\" and \"dimensions\", not a number\n"},
        {"{\"engines\": [\n{\"name\": \"123456789012345678901234567890\", \"dimensions\": {" +
             dims + "}}]}",
         "in.json:2:10: engines[0].name: the name \"123456789012345678901234567890\" is 30 bytes "
         "long; "
         "a name holds at most 29\n"},
        {"{\"engines\": [\n{\"name\": \"Nul\\u0000\", \"dimensions\": {" + dims + "}}]}",
         "in.json:2:10: engines[0].name: the name holds the control character U+0000 at byte 4\n"},
        {"{\"engines\": [\n{\"name\": 5, \"dimensions\": {" + dims + "}}]}",
         "in.json:2:10: engines[0].name: the name must be a string, not a number\n"},
        {"{\"engines\": [\n{\"dimensions\": {" + dims + "}}]}",
         "in.json:2:1: engines[0]: the engine has no \"name\"\n"},
        {"{\"engines\": [\n{\"name\": \"A\"}]}",
         "in.json:2:1: engines[0]: the engine has no \"dimensions\"\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"dimensions\": {" + dims + ", \"strok\": 1}}]}",
         "in.json:2:" + std::to_string(dims.size() + 32) +
             ": engines[0].dimensions.strok: unknown dimension \"strok\"\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"dimensions\": {" + dims + ", \"stroke\": 2}}]}",
         "in.json:2:" + std::to_string(dims.size() + 32) +
             ": engines[0].dimensions.stroke: the field appears twice in its object\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"dimensions\": {\"stroke\": 1}}]}",
         "in.json:2:29: engines[0].dimensions: 23 of the 24 dimensions are missing: only stroke "
         "given\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"dimensions\": {}}]}",
         "in.json:2:29: engines[0].dimensions: all 24 dimensions are missing\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"dimensions\": [1, 2]}]}",
         "in.json:2:29: engines[0].dimensions: must be an object of the 24 dimensions, not a "
         "list\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"note\": [], \"lifting_arm_range_deg\": [1, \"2\"], "
         "\"dimensions\": {" +
             dims + "}}]}",
         "in.json:2:23: engines[0].note: the note must be a string, not a list\n"
         "in.json:2:52: engines[0].lifting_arm_range_deg: the range must be a list of two angles "
         "in degrees\n"},
        {"{\"engines\": [\n{\"name\": \"A\", \"colour\": \"red\", \"dimensions\": {" + dims +
             "}}]}",
         "in.json:2:15: engines[0].colour: unknown field \"colour\" (an engine has name, "
         "dimensions, note, units, cylinder, reverser, link, limits, valve, steam, pins and "
         "lifting_arm_range_deg)\n"},
        {"{\"engines\": [\n" + good + ",\n" + good + "]}",
         "in.json:3:9: engines[1].name: \"Good\" is also the name of engines[0]\n"},
    };
    // One folder for all the cases. Each of them must leave the data file as it was, so each
    // starts from the same state.
    std::string dir = folder_with_examples();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(dir + "/in.json", c.text);
        ProgramRun run = run_valvegear(dir, "records import in.json");
        EXPECT_EQ(run.status, 1);
        std::string expected;
        // Puts the program's name before every fault, as a case may have more than one. Each text
        // must end in a line end: without it find gives npos, adding 1 makes 0, and the loop would
        // start again from the beginning for ever.
        for (size_t start = 0; start < c.faults.size();) {
            size_t end = c.faults.find('\n', start) + 1;
            expected += "valvegear: " + c.faults.substr(start, end - start);
            start = end;
        }
        EXPECT_EQ(run.err, expected + "valvegear: nothing imported; tor_data.dat is unchanged\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), read_file_bytes(EXAMPLES));
        // A refused import may not leave a half-written new file beside the old one either.
        EXPECT_EQ(other_files(dir, {"tor_data.dat", "in.json"}), std::vector<std::string>{});
    }
}

TEST(RecordsImport, ManyFaultsAreAllReportedInFileOrder) {
    // One faulty engine per line, with engine k on line k + 2, so the line number in a message
    // tells which engine it is about.
    std::string text = "{\"engines\": [\n";
    for (int k = 0; k < 60; ++k)
        text += std::string(k ? ",\n" : "") + "{\"name\": \"E" + std::to_string(k) +
                "\", \"dimensions\": {}}";
    std::string dir = make_temp_dir();
    write_file(dir + "/in.json", text + "]}");
    ProgramRun run = run_valvegear(dir, "records import in.json");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("valvegear: in.json:2:30: engines[0].dimensions: all 24"), 0u)
        << run.err;
    EXPECT_NE(run.err.find("valvegear: in.json:51:"), std::string::npos);
    EXPECT_EQ(run.err.find("valvegear: in.json:52:"), std::string::npos);
    EXPECT_NE(
        run.err.find(
            "valvegear: ... and 10 more\nvalvegear: nothing imported; tor_data.dat is unchanged\n"),
        std::string::npos);
    // There was no data file before, and a refused import must not create one.
    EXPECT_FALSE(fs::exists(dir + "/tor_data.dat"));
}

TEST(RecordsImport, UnreadableOrUnwritableFilesAreErrors) {
    std::string dir = folder_with_examples();
    ProgramRun run = run_valvegear(dir, "records import missing.json");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: missing.json: No such file or directory\n");

    write_file(dir + "/in.json", engines_file({engine_json("New", 1)}));
    // A folder in the place of the data file. It exists and can be opened in some ways, so the
    // error must come from reading it.
    fs::create_directory(dir + "/folder.dat");
    run = run_valvegear(dir, "records import in.json --data folder.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: folder.dat: Is a directory\n");

    // The folders on the way do not exist. The system's own words after the file name are left
    // open, and the check is that the import says nothing was imported.
    run = run_valvegear(dir, "records import in.json --data no/such/tor_data.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("valvegear: no/such/tor_data.dat: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing imported"), std::string::npos) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), read_file_bytes(EXAMPLES));
}

TEST(RecordsImport, DeeplyNestedFileIsRefusedWithoutHarm) {
    std::string dir = make_temp_dir();
    // A hundred thousand lists inside one another. A reader that calls itself for each level could
    // run out of stack and crash, where an ordinary fault with its place is expected.
    write_file(dir + "/in.json",
               "{\"engines\": [" + std::string(100000, '[') + std::string(100000, ']') + "]}");
    ProgramRun run = run_valvegear(dir, "records import in.json");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "valvegear: in.json:1:14: engines[0]: an engine must be an object with \"name\" and "
        "\"dimensions\", not a list\nvalvegear: nothing imported; tor_data.dat is unchanged\n");
}

// [SECTION] Delete and rename

namespace {
// Atlantic (with old bytes after its name), Tenwheeler 5in, Tenwheeler tuned, Mogul.
std::string four_engines() {
    // The record is made first and then changed as raw bytes, since the text after a name cannot
    // be given through the name itself.
    std::string atlantic =
        record_bytes(record_of("Atlantic", example_engine("Atlantic").dimensions));
    // "Atlantic" takes bytes 0 to 7 and its terminator byte 8, so the old bytes start at 9. They
    // show whether a command keeps records that it was not asked to change.
    std::memcpy(&atlantic[9], "old", 3);
    DimensionSet dims = example_engine("Mogul").dimensions;
    std::string ten_5 = record_bytes(record_of("Tenwheeler 5in", dims));
    // The two Tenwheelers differ in their stroke as well as in their names, so taking the wrong
    // one of them shows in the bytes.
    dims.stroke = 25;
    return atlantic + ten_5 + record_bytes(record_of("Tenwheeler tuned", dims)) +
           record_bytes(record_of("Mogul", example_engine("Mogul").dimensions));
}
std::string record_at(const std::string& bytes, size_t k) {
    // Counts from 0, while the program's messages number the records from 1: record 3 in a message
    // is record_at(all, 2).
    return bytes.substr(k * ENGINE_RECORD_SIZE, ENGINE_RECORD_SIZE);
}

// A command that may change the data file: its status, outputs and the file's bytes after.
struct DataFileCase {
    // The arguments also name the case in a failure, as the loop below uses them for its trace.
    std::string arguments;
    int status;
    std::string out, err;
    std::string after;
};

// Runs each case on a fresh copy of before and checks all it said and left: the data file's
// bytes, and no other file beside it.
void expect_data_file_cases(const std::string& before, const std::vector<DataFileCase>& cases) {
    for (const DataFileCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        // A fresh folder for each case, because these commands change the file and one case must
        // not see what another did.
        std::string dir = make_temp_dir();
        write_file(dir + "/tor_data.dat", before);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), c.after);
        EXPECT_EQ(other_files(dir, {"tor_data.dat"}), std::vector<std::string>{});
    }
}
} // namespace

TEST(RecordsDelete, RemovesTheChosenRecordAndKeepsEveryOtherByte) {
    const std::string all = four_engines();
    // An exact name is deleted at once. A text that begins a single stored name needs --yes. One
    // that begins two names is refused even with --yes, since it does not say which is meant.
    // Names that are merely similar, or differ in their capitals, are offered as hints and not
    // taken, with or without --yes. In the last case another data file is named, so the one in the
    // folder must stay whole.
    const std::vector<DataFileCase> cases = {
        {"records delete 'Tenwheeler tuned'", 0, "deleted record 3: Tenwheeler tuned\n", "",
         record_at(all, 0) + record_at(all, 1) + record_at(all, 3)},
        // a name that only begins a stored one, or is near one, changes nothing unasked
        {"records delete Mogu", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Mogu'; record 4, 'Mogul', begins so: "
         "give its full name, or add --yes to take it; nothing deleted\n",
         all},
        {"records delete Mogu --yes", 0, "deleted record 4: Mogul\n", "",
         all.substr(0, 3 * ENGINE_RECORD_SIZE)},
        {"records delete Moguls-new-design", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Moguls-new-design'; nothing deleted; "
         "near names:\n  Mogul\n",
         all},
        {"records delete 'Mogul 2' --yes", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Mogul 2'; nothing deleted; near "
         "names:\n  Mogul\n",
         all},
        {"records delete Tenw --yes", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Tenw', and 2 stored names begin so; "
         "give one in full; nothing deleted:\n  Tenwheeler 5in\n  Tenwheeler tuned\n",
         all},
        {"records delete atlantic", 1, "",
         "valvegear: no engine in tor_data.dat is named 'atlantic'; nothing deleted; near "
         "names:\n  Atlantic\n",
         all},
        {"records delete Boxpok", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Boxpok'; nothing deleted (no stored "
         "name is near it: records list shows them all)\n",
         all},
        {"records delete Atlantic --data missing.dat", 1, "",
         "valvegear: missing.dat: No such file or directory\n", all},
    };
    expect_data_file_cases(all, cases);
}

namespace {
// Runs the valvegear command line on a terminal of its own, answering the first question it
// asks (a line ending "[y/N] "); returns its status and all the terminal showed.
ProgramRun run_on_terminal(const std::string& dir, const std::string& arguments,
                           const std::string& answer) {
    ProgramRun run;
    // O_NOCTTY keeps this terminal from becoming the controlling one of the test program itself.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
    // Copied into a string at once, because ptsname gives a pointer to a buffer that a later call
    // may overwrite.
    const std::string slave = ptsname(master);
    // The exec replaces the shell with the program, so the child's number and exit status are the
    // program's own, and a kill reaches it and not a shell in front of it.
    const std::string command =
        "cd '" + dir + "' && exec '" + std::string(VALVEGEAR_BINARY) + "' " + arguments;
    pid_t child = fork();
    if (child == 0) {
        // A new session has no controlling terminal, so on Linux the terminal opened next becomes
        // its own. This has to come before the open.
        setsid();
        int fd = open(slave.c_str(), O_RDWR);
        // Input, output and errors all go to the terminal. The program asks its question only when
        // it finds itself on one.
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached just when the shell cannot be started. _exit leaves without flushing the output
        // buffers copied from the test program or running its exit handlers.
        _exit(127);
    }
    bool answered = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Waits at most ten seconds for each piece of output, so a program that hangs cannot hold
        // up the tests for ever.
        if (poll(&p, 1, 10000) <= 0) break; // a question never asked ends the run
        char buffer[512];
        ssize_t n = read(master, buffer, sizeof buffer);
        // When the program ends and its side of the terminal closes, Linux reports an error here
        // and not an end of file. Either one ends the loop.
        if (n <= 0) break;
        // A terminal does not keep the two outputs apart, so everything shown is gathered in err,
        // including the echo of the answer.
        run.err.append(buffer, static_cast<size_t>(n));
        // Looks through all that has come so far and not just the last piece, as the question may
        // arrive in parts. The flag keeps the answer from being sent again with the output that
        // follows.
        if (!answered && run.err.find("[y/N] ") != std::string::npos) {
            answered = true;
            (void)write(master, answer.data(), answer.size());
        }
    }
    // Harmless to a child that has ended: until waitpid collects it, its number cannot pass to
    // another process.
    kill(child, SIGKILL); // gone already, unless it hung
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    // A program stopped by a signal has no exit status and gives -1, which none of the cases
    // expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
} // namespace

// On a terminal, a name that only begins a stored one is asked about; only a yes takes it.
TEST(RecordsDelete, AsksOnATerminalAboutANameThatOnlyBeginsAStoredOne) {
    const std::string all = four_engines();
    const std::string question =
        "valvegear: no engine in tor_data.dat is named 'Mogu'; delete record 4, 'Mogul'? [y/N] ";
    // Just "y" deletes. An empty line counts as no, and so does \x04, which a terminal at the
    // start of a line turns into the end of input. In those cases the file must keep every byte.
    struct Case {
        const char* answer;
        int status;
        std::string after;
    } const cases[] = {
        {"y\n", 0, all.substr(0, 3 * ENGINE_RECORD_SIZE)},
        {"n\n", 1, all},
        {"\n", 1, all},
        {"\x04", 1, all}, // the end of input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string dir = make_temp_dir();
        write_file(dir + "/tor_data.dat", all);
        ProgramRun run = run_on_terminal(dir, "records delete Mogu", c.answer);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Searching backwards from position 0 can match at the beginning alone, so this says that
        // the output starts with the question. The echoed answer and the result after it are not
        // fixed.
        EXPECT_EQ(run.err.rfind(question, 0), 0u) << run.err;
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), c.after);
    }
}

TEST(RecordsRename, WritesOnlyTheNameField) {
    const std::string all = four_engines();
    // The dimensions are Mogul's own, so the expected record differs from the stored one in its
    // name field alone.
    std::string renamed_mogul =
        record_bytes(record_of("Mogul 2-6-0", example_engine("Mogul").dimensions));
    std::string renamed_tuned = record_at(all, 2);
    // "Tenwheeler tuned" has 16 characters and "Tenwheeler 7in" 14, so the two zeros wipe the last
    // letters of the old name. The case that uses this shows that a rename leaves nothing of the
    // old name behind the new one.
    std::memcpy(&renamed_tuned[0], "Tenwheeler 7in\0\0", 16);
    // The old name is looked up by the same rules as in delete, with --yes for a mere beginning. A
    // rename to the same name changes nothing and succeeds, while the name of another record is
    // refused. New names are held to more than import asks: they may not be empty or hold bytes
    // that are not UTF-8, though records with such names can be imported. The printf in $( ) lets
    // the shell make bytes that are hard to type, such as \302\205, which is U+0085.
    const std::vector<DataFileCase> cases = {
        {"records rename Mogul 'Mogul 2-6-0'", 0, "renamed record 4: Mogul -> Mogul 2-6-0\n", "",
         all.substr(0, 3 * ENGINE_RECORD_SIZE) + renamed_mogul},
        // the interactive program's four characters still find the first Tenwheeler: said first
        {"records rename 'Tenwheeler tuned' 'Tenwheeler 7in'", 0,
         "renamed record 3: Tenwheeler tuned -> Tenwheeler 7in\n",
         "warning: 'Tenwheeler 7in': its first four characters choose record 2, 'Tenwheeler 5in', "
         "so the interactive program can never choose it (the batch commands take its full name)\n",
         all.substr(0, 2 * ENGINE_RECORD_SIZE) + renamed_tuned + record_at(all, 3)},
        {"records rename Mogul Mogul", 0, "",
         "valvegear: record 4 is named 'Mogul' already; nothing changed\n", all},
        {"records rename Mogul Atlantic", 1, "",
         "valvegear: record 1 is named 'Atlantic' already; nothing renamed\n", all},
        {"records rename 'Mogul 2' X", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Mogul 2'; nothing renamed; near "
         "names:\n  Mogul\n",
         all},
        {"records rename Mog 'Mogul 2-6-0'", 1, "",
         "valvegear: no engine in tor_data.dat is named 'Mog'; record 4, 'Mogul', begins so: "
         "give its full name, or add --yes to take it; nothing renamed\n",
         all},
        {"records rename Mog 'Mogul 2-6-0' --yes", 0, "renamed record 4: Mogul -> Mogul 2-6-0\n",
         "", all.substr(0, 3 * ENGINE_RECORD_SIZE) + renamed_mogul},
        {"records rename Mogul ''", 1, "",
         "valvegear: the new name: the name is empty; a new engine name has 1 to 29 characters\n",
         all},
        {"records rename Mogul " + std::string(30, 'M'), 1, "",
         "valvegear: the new name: the name \"" + std::string(30, 'M') +
             "\" is 30 bytes long; a new engine name has 1 to 29 characters\n",
         all},
        {"records rename Mogul \"$(printf 'Mo\\tgul')\"", 1, "",
         "valvegear: the new name: the name holds the control character U+0009 at byte 3; a new "
         "engine name holds no control characters\n",
         all},
        {"records rename Mogul \"$(printf 'Mo\\302\\205gul')\"", 1, "",
         "valvegear: the new name: the name holds the control character U+0085 at byte 3; a new "
         "engine name holds no control characters\n",
         all},
        {"records rename Mogul \"$(printf '\\377\\376')\"", 1, "",
         "valvegear: the new name: the name \"\\xff\\xfe\" is not UTF-8 text, as a new engine name "
         "must be\n",
         all},
    };
    expect_data_file_cases(all, cases);
}

TEST(ExampleData, IsWhatTheImportMakesOfTheBundledEngines) {
    // made during the build, beside the program
    std::string built =
        (fs::path(VALVEGEAR_BINARY).parent_path() / "examples" / "tor_data.dat").string();
    // Stops with the path in the message if the build did not make the file, which is clearer than
    // a difference of all its bytes.
    ASSERT_TRUE(fs::exists(built)) << built;
    // Ties the copy in the source tree to the one that the build makes from the JSON. After a
    // change to the bundled engines the first has to be renewed.
    EXPECT_EQ(read_file_bytes(built), read_file_bytes(EXAMPLES));
    // As many whole records as there are engines, with no tail after them.
    EXPECT_EQ(read_file_bytes(EXAMPLES).size(), example_engines().size() * ENGINE_RECORD_SIZE);
}

TEST(ExampleData, ParsesWithItsNotesAndRanges) {
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    // Calls the parser directly and not through the program, and shows the first fault if there is
    // one. The conditional keeps faults[0] from being read when the list is empty.
    ASSERT_TRUE(parse_engines_json(read_file_bytes(EXAMPLES_JSON), "engines.json", engines, faults))
        << (faults.empty() ? "" : faults[0]);
    ASSERT_EQ(engines.size(), example_engines().size());
    for (size_t k = 0; k < engines.size(); ++k) {
        EXPECT_EQ(engines[k].name, example_engines()[k].name);
        // Compares the bits of all the dimensions at once, which is stricter than comparing the
        // numbers: 0.0 and -0.0 would count as different.
        EXPECT_EQ(std::memcmp(&engines[k].dimensions, &example_engines()[k].dimensions,
                              sizeof(DimensionSet)),
                  0);
    }
}

TEST(RecordsImport, WarnsOfAGearThatCannotBeBuiltAndImportsItAllTheSame) {
    std::string dir = folder_with_examples();
    // Starts from a gear that works and spoils two dimensions, so that just these two are warned
    // about.
    DimensionSet dims = example_engine("Mogul").dimensions;
    dims.stroke = 0;
    dims.admission_sign = 2;
    nlohmann::ordered_json values;
    // Goes through the table of names, so the JSON has every dimension and the import cannot fail
    // for a missing one.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        values[DIMENSIONS[k].name] = dimension(dims, k);
    write_file(
        dir + "/in.json",
        engines_file({nlohmann::ordered_json{{"name", "Odd"}, {"dimensions", values}}.dump()}));
    ProgramRun run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "added record 4: Odd\n");
    // The values are well-formed numbers, so these are warnings and not faults. The import still
    // succeeds and stores them.
    EXPECT_EQ(run.err, "warning: Odd: stroke is 0: it must be greater than 0\n"
                       "warning: Odd: admission_sign is 2: it must be 1 or -1\n");
    std::vector<EngineRecord> records;
    std::string error;
    ASSERT_TRUE(read_all_records(dir + "/tor_data.dat", records, error)) << error;
    ASSERT_EQ(records.size(), 4u);
    // Stored as given, not corrected to 1 or -1.
    EXPECT_EQ(records[3].dimensions.admission_sign, 2);

    // lengths absurd against the stroke are said as well, so that no drawing meets them unasked
    dims = example_engine("Mogul").dimensions;
    // The stroke is Mogul's 24, so anything over 1000 * 24 = 24000 is warned about. 1e8 is just a
    // large number, while 1e240 is so large that its square no longer fits in a double.
    dims.connecting_rod_length = 1e8;
    dims.return_crank_radius = 1e240;
    // Writes over every value of the first gear, so the zero stroke and the sign of 2 do not carry
    // over into this one.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        values[DIMENSIONS[k].name] = dimension(dims, k);
    write_file(
        dir + "/in.json",
        engines_file({nlohmann::ordered_json{{"name", "Vast"}, {"dimensions", values}}.dump()}));
    run = run_valvegear(dir, "records import in.json");
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole of standard error is compared, so the two lengths must be the only things warned
    // about.
    EXPECT_EQ(run.err,
              "warning: Vast: connecting_rod_length is 1e+08: more than 1000 times the stroke "
              "24, which no engine has\n"
              "warning: Vast: return_crank_radius is 1e+240: more than 1000 times the stroke 24, "
              "which no engine has\n");
}
