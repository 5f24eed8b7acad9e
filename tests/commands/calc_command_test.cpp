// Tests of the batch calculation command, run as its users run it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "core/state.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Runs calc as a separate program in temporary directories and judges it by its exit status, its
// two output streams and the files it leaves behind. Most tests pass the example data through
// data_option; those that need altered dimensions write a one-record tor_data.dat into the working
// directory and leave --data out, so that calc finds that file instead. The tests expect status 0
// for usable figures, even with a warning, 1 for refused input or unwritable results, and 3 when
// positions fail or a check makes the figures meaningless. The golden files hold the Atlantic at
// 20 degrees and serve several tests, so a change to them reaches beyond one test.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
const std::string GOLDEN = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/core/golden/";

// The arguments go to the program as one shell command line, so the path is quoted to stay a
// single argument even if the source directory has a space in its name.
std::string data_option() {
    return "--data " + shell_quote(EXAMPLES);
}

// A data file holding one record.
void write_data_file(const std::string& path, const char* name, const DimensionSet& dims) {
    EngineRecord record{};
    // At most ENGINE_NAME_SIZE - 1 characters are copied into a record that starts out zeroed, so
    // the name ends in a zero byte even when it is cut short.
    std::strncpy(record.name, name, ENGINE_NAME_SIZE - 1);
    record.dimensions = dims;
    unsigned char bytes[ENGINE_RECORD_SIZE];
    encode_record(record, bytes);
    // Opening with "wb" empties an existing file, which lets a test call this twice on the same
    // path and have the second record replace the first.
    FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT here leaves only this helper, not the test that called it, so after a failure the
    // test still goes on to run the program.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, f), sizeof bytes);
    std::fclose(f);
}

// calc at 20 degrees with option is refused with message, status 1, before any file is written.
void expect_calc_refused(const char* option, const char* message) {
    // Each refusal gets a directory of its own, so a results.txt found there can only come from
    // this run and not from an earlier one.
    std::string fresh = make_temp_dir();
    ProgramRun bad =
        run_valvegear(fresh, std::string("calc Atla --angle 20 ") + option + " " + data_option());
    EXPECT_EQ(bad.status, 1) << option;
    EXPECT_NE(bad.err.find(message), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(fresh + "/results.txt")) << option;
}

} // namespace

TEST(CalcCommand, WritesTheSessionFilesAndPrintsTheSummary) {
    std::string dir = make_temp_dir();
    // The example file is read before the run and compared after it, to show that calc leaves its
    // input as it was.
    std::string before = read_file_bytes(EXAMPLES);
    ProgramRun run = run_valvegear(dir, "calc Atla --angle 20 " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, read_file_bytes(GOLDEN + "atlantic_20.summary.txt"));
    // The golden summary already covers this line; stating the figure here as well keeps it fixed
    // if the golden file is ever regenerated.
    EXPECT_NE(run.out.find("Calculated length of eccentric rod\t   67.445\n"), std::string::npos);
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "atlantic_20.results.txt"));
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin"),
              read_file_bytes(GOLDEN + "atlantic_20.valve.bin"));
    EXPECT_EQ(read_file_bytes(EXAMPLES), before); // read-only
}

TEST(CalcCommand, JsonHasEveryFigure) {
    std::string dir = make_temp_dir();
    // The engine is chosen by the start of its name, here Paci for "Pacific 5in", and the negative
    // angle must come out as crank direction -1.
    ProgramRun run = run_valvegear(dir, "calc Paci --angle -10 --json " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["engine"], "Pacific 5in");
    EXPECT_EQ(j["crank_direction"], -1);
    EXPECT_DOUBLE_EQ(j["lifting_arm_angle_deg"].get<double>(), -10.0);
    // Two ends by six keys make twelve checks. Indexing a non-const json with a key it lacks adds
    // a null, so a missing figure fails is_number instead of throwing.
    for (const char* end : {"head_end", "crank_end"})
        for (const char* key :
             {"admission", "cut_off", "exhaust", "compression", "lead", "max_opening"})
            EXPECT_TRUE(j[end][key].is_number()) << end << " " << key;
    // The key itself tells the direction: this Pacific has "lags", while the Mogul in
    // JsonFollowsTheTableHeadEndFirst has "leads".
    EXPECT_TRUE(j["return_crank_lags_main_crank_deg"].is_number());
    EXPECT_TRUE(j["failures"].empty());
}

TEST(CalcCommand, BadInputIsRefusedAndNothingIsWritten) {
    struct Case {
        std::string arguments;
        std::string message; // part of what standard error must say
    };
    std::string dir = make_temp_dir();
    // The cases cover an unknown engine, text that is not a plain decimal number, numbers outside
    // -90 to 90, misspelt or missing options and missing data files. 90.001 pins the limit from
    // outside; 90 itself is accepted in AnAngleReadsTheSameHoweverItIsWritten. The case with no
    // --data relies on the directory holding no tor_data.dat, and its message must name that file.
    const Case cases[] = {
        {"calc Nope --angle 20 " + data_option(), "Atlantic\n  Mogul\n  Pacific 5in\n"},
        {"calc atla --angle 20 " + data_option(), "no engine"}, // the choice is case-sensitive
        {"calc Atla --angle 2x " + data_option(), "'2x' is not an angle"},
        {"calc Atla --angle nan " + data_option(), "'nan' is not an angle"},
        {"calc Atla --angle 0x10 " + data_option(), "'0x10' is not an angle"},
        {"calc Atla --angle ' 10' " + data_option(), "' 10' is not an angle"},
        {"calc Atla --angle '10 ' " + data_option(), "'10 ' is not an angle"},
        {"calc Atla --angle 1e300 " + data_option(),
         "valvegear: --angle 1e300: the lifting arm turns at most 90 degrees either way from mid "
         "gear; give an angle from -90 to 90\n"},
        {"calc Atla --angle 180 " + data_option(), "--angle 180: the lifting arm turns at most 90"},
        {"calc Atla --angle -720 " + data_option(), "--angle -720: the lifting arm turns at most"},
        {"calc Atla --angle 90.001 " + data_option(), "--angle 90.001: the lifting arm turns"},
        {"calc Atla --angel 5 " + data_option(), "not expected: 5 --angel"},
        {"calc Atla --angle 20 --data ''", "--data: needs a file name"},
        {"calc Atla --angle 20 --data missing.dat", "missing.dat"},
        {"calc Atla --angle 20", "tor_data.dat"},
        {"calc Atla --angle 20 --frobnicate " + data_option(), "frobnicate"},
        {"calc Atla " + data_option(), "--angle"},
    };
    // All cases share one directory, so a file left by one run also fails the checks of the cases
    // after it; the first case reported is the one to look at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        // Any non-zero status passes here, which is looser than the exact 1 that
        // expect_calc_refused asks for.
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir + "/results.txt"));
        EXPECT_FALSE(fs::exists(dir + "/valve.bin"));
        EXPECT_FALSE(fs::exists(dir + "/tor_data.dat")); // never created
    }
}

TEST(CalcCommand, AnAngleReadsTheSameHoweverItIsWritten) {
    struct Case {
        const char* angle;
        const char* spelt; // the same angle, or the nearest double to it
    };
    // The last two pairs are about underflow: 1e-320 is a subnormal double and 1e-400 is too small
    // for a double at all. A reader that treated a range error from the conversion as bad input
    // could refuse them, yet both must give the same bytes as 0.
    const Case cases[] = {{"5", "+5"},    {"5", "0.5e1"},  {"5", "5."},    {"-90", "-9e1"},
                          {"90", "90.0"}, {"0", "1e-320"}, {"0", "1e-400"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelt);
        // Both runs write the same file names, so each needs its own directory for the files to be
        // compared afterwards.
        std::string first = make_temp_dir(), second = make_temp_dir();
        ProgramRun a =
            run_valvegear(first, std::string("calc Atla --angle ") + c.angle + " " + data_option());
        ProgramRun b = run_valvegear(second, std::string("calc Atla --angle ") + c.spelt + " " +
                                                 data_option());
        // The plain spelling is the reference, so its failure ends the test; a failure of the
        // other spelling still lets the remaining comparisons report.
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(b.out, a.out);
        EXPECT_EQ(read_file_bytes(second + "/results.txt"),
                  read_file_bytes(first + "/results.txt"));
        EXPECT_EQ(read_file_bytes(second + "/valve.bin"), read_file_bytes(first + "/valve.bin"));
    }
}

TEST(CalcCommand, UnwritableResultsEndWithStatusOne) {
    std::string dir = make_temp_dir();
    // A directory with the file's name blocks the write even when the tests run as root, whom
    // permission bits would not stop.
    ASSERT_EQ(mkdir((dir + "/valve.bin").c_str(), 0755), 0);
    ProgramRun run = run_valvegear(dir, "calc Mogu --angle 5 " + data_option());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("valve.bin"), std::string::npos) << run.err;
    // On Linux /dev/full opens normally but refuses written data for lack of space, so the fault
    // shows only when the data is written out, not on opening. Systems without the device skip
    // this part.
    if (access("/dev/full", W_OK) == 0) {
        std::string full = make_temp_dir();
        fs::create_symlink("/dev/full", full + "/results.txt");
        run = run_valvegear(full, "calc Mogu --angle 5 " + data_option());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot write results.txt"), std::string::npos) << run.err;
    }
}

TEST(CalcCommand, FailedPositionsWarnAndEndWithStatusThree) {
    std::string dir = make_temp_dir();
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    dims.suspension_link_length = 6; // far shorter than half the stroke
    // The name tor_data.dat matters: calc is run below without --data and looks for that file in
    // its working directory.
    write_data_file(dir + "/tor_data.dat", "Short link", dims);
    ProgramRun run = run_valvegear(dir, "calc Shor --angle 10");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("warning: the suspension link cannot reach the radius rod at crank "
                           "positions "),
              std::string::npos)
        << run.err;
    // The valve file keeps its full 1560 bytes although some crank positions failed, so a failure
    // does not shorten it.
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin").size(), 1560u);
    EXPECT_TRUE(fs::exists(dir + "/results.txt"));

    // an event that is never reached reads "none", in JSON null
    dims = example_engine("Atlantic").dimensions;
    dims.steam_lap = 50; // the valve never opens a port
    // This replaces the "Short link" record, so from here on the data file holds only "Lapped".
    write_data_file(dir + "/tor_data.dat", "Lapped", dims);
    run = run_valvegear(dir, "calc Lapp --angle 10");
    // An event that is never reached counts as a result and not as a failed position, so the
    // status is 0 here where the short link gave 3.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Admission     none % (before dead centre)\n"), std::string::npos)
        << run.out;
    run = run_valvegear(dir, "calc Lapp --angle 10 --json");
    EXPECT_TRUE(nlohmann::json::parse(run.out)["head_end"]["admission"].is_null());
}

TEST(CalcCommand, JsonFollowsTheTableHeadEndFirst) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(dir, "calc Mogu --angle 12 --json " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    // ordered_json keeps the keys in the order they were printed; plain nlohmann::json would sort
    // them by name and hide a change of order.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : j.items())
        keys.push_back(item.key());
    // The whole list is compared, so adding, removing or moving a top-level key means changing it
    // here too. The key valve_set is absent because neither --valve-set-at nor --spindle-error is
    // given.
    const std::vector<std::string> expected = {"engine",
                                               "units",
                                               "lifting_arm_angle_deg",
                                               "mid_gear_angle_deg",
                                               "crank_direction",
                                               "head_end",
                                               "crank_end",
                                               "mean_cut_off",
                                               "eccentric_rod_length",
                                               "return_crank_length",
                                               "return_crank_leads_main_crank_deg",
                                               "die_deflection",
                                               "valve_travel",
                                               "die_slip",
                                               "die_mean_offset",
                                               "link_angle_min_deg",
                                               "link_angle_max_deg",
                                               "failures",
                                               "checks"};
    EXPECT_EQ(keys, expected);
    std::vector<std::string> end_keys;
    for (const auto& item : j["head_end"].items())
        end_keys.push_back(item.key());
    EXPECT_EQ(end_keys.front(), "admission");
    // Only the first key and the count are fixed for an end: renaming a later key passes here,
    // adding or dropping one does not.
    EXPECT_EQ(end_keys.size(), 16u);
    EXPECT_EQ(j["units"], "engine units");
}

// A steam lap of 1.6 covers the port at dead centre: the Atlantic at 20 degrees has its valve
// 1.5364 from mid travel there (valve.bin), a lead of 1.5364 - 1.6 = -0.0636, and admission
// after dead centre.
TEST(CalcCommand, AdmissionAfterDeadCentreSaysSo) {
    std::string dir = make_temp_dir();
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.steam_lap = 1.6;
    write_data_file(dir + "/tor_data.dat", "Lapped", dims);
    ProgramRun run = run_valvegear(dir, "calc Lapp --angle 20 --units in");
    ASSERT_EQ(run.status, 0) << run.err;
    // The heading is part of the text looked for, which ties the admission line to the head end;
    // the crank end has an admission of its own.
    EXPECT_NE(run.out.find("CYLINDER HEAD END\n\nAdmission     0.03 % (after dead centre)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Lead        -0.0636 in\n"), std::string::npos) << run.out;
    // The unit is a label and converts nothing: the rod is 67.445 here as it is in the run without
    // --units. The figure also shows that the changed steam lap does not enter the rod's length.
    EXPECT_NE(run.out.find("Calculated length of eccentric rod\t   67.445 in\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("Minimum angle of link (anticlockwise)        -23.60 deg\n"),
              std::string::npos);
    run = run_valvegear(dir, "calc Lapp --angle 20 --json --units in");
    nlohmann::json j = nlohmann::json::parse(run.out);
    // JSON gives the side of dead centre by the sign, negative being after it, where the table
    // says so in words.
    EXPECT_LT(j["head_end"]["admission_deg"].get<double>(), 0);
    EXPECT_LT(j["crank_end"]["admission_deg"].get<double>(), 0);
    EXPECT_EQ(j["units"], "in");
}

TEST(CalcCommand, ChecksThatMakeTheFiguresMeaninglessEndWithStatusThree) {
    std::string dir = make_temp_dir();
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.admission_sign = 2; // once a cut-off of -8.06 % with status 0
    write_data_file(dir + "/tor_data.dat", "Doubled", dims);
    ProgramRun run = run_valvegear(dir, "calc Doub --angle 10");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("warning: admission_sign is 2: it must be 1 or -1 (the figures are "
                           "meaningless)\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir + "/results.txt")); // the files are written all the same

    // a warning alone leaves the status 0; the slot given makes the die's reach a check
    ProgramRun fine =
        run_valvegear(dir, "calc Atla --angle 10 --link-swing-limit 20 " + data_option());
    EXPECT_EQ(fine.status, 0);
    // The whole of standard error is compared, so this must be the only warning. The link swings
    // 24.27 degrees, which is beyond the 20 given here but within the default of 25.
    EXPECT_EQ(fine.err, "warning: link angle 24.27 deg: the link swings beyond the limit of 20 deg "
                        "either way\n");
    ProgramRun slot =
        run_valvegear(dir, "calc Atla --angle 10 --link-slot 3 --json " + data_option());
    EXPECT_EQ(slot.status, 3);
    nlohmann::json checks = nlohmann::json::parse(slot.out)["checks"];
    // Exactly one check is expected: the swing of 24.27 degrees stays under the default limit, so
    // only the slot is reported. The JSON is printed in full although the status is 3.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0]["name"], "die block");
    EXPECT_EQ(checks[0]["limit"], 3.0);
    EXPECT_EQ(checks[0]["meaningless"], true);
}

// The link may swing 25 degrees either way unless --link-swing-limit says otherwise: the
// Pacific with its eccentric-rod pin brought in to 30.8 swings 25.03 degrees and is warned of,
// at 30.9 (24.93 degrees) it is not.
TEST(CalcCommand, TheLinkSwingLimitIs25DegreesByDefault) {
    std::string dir = make_temp_dir();
    struct Case {
        double pin; // link_pivot_to_eccentric_rod
        const char* warning;
    } const cases[] = {
        {30.8, "warning: link angle 25.03 deg: the link swings beyond the limit of 25 deg either "
               "way\n"},
        {30.9, nullptr},
    };
    // Each pass overwrites tor_data.dat with a new pin distance. The status stays 0 on both sides
    // of the limit, so only standard error tells the two cases apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        DimensionSet dims = example_engine("Pacific 5in").dimensions;
        dims.link_pivot_to_eccentric_rod = c.pin;
        write_data_file(dir + "/tor_data.dat", "Swing", dims);
        ProgramRun run = run_valvegear(dir, "calc Swin --angle 20");
        EXPECT_EQ(run.status, 0) << run.err;
        // The search is for the part of the warning without the angle, so the 30.9 case fails on a
        // swing warning with any figure in it.
        size_t at = run.err.find("the link swings beyond");
        if (c.warning == nullptr) {
            EXPECT_EQ(at, std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        }
    }
}

// The slot's length is not known unless --link-slot gives it, and the die is then not checked:
// the Atlantic at 10 degrees, whose die runs past a half length of 3, passes without it.
TEST(CalcCommand, WithoutALinkSlotTheDieIsNotChecked) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(dir, "calc Atla --angle 10 --json " + data_option());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    nlohmann::json j = nlohmann::json::parse(run.out);
    // With nothing to report, checks is still printed as an empty array; a null or a missing key
    // would not be equal to it.
    EXPECT_EQ(j["checks"], nlohmann::json::array());
    // The same engine and angle with a slot given must end with 3, which shows that the run above
    // passed because the die was not checked, not because it fits.
    ProgramRun slot =
        run_valvegear(dir, "calc Atla --angle 10 --link-slot 3 --json " + data_option());
    EXPECT_EQ(slot.status, 3);
}

// The files stay the centred valve's whatever the setting; the figures shown are the set
// valve's and say so.
TEST(CalcCommand, TheValveAsSetChangesTheFiguresButNotTheFiles) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(
        dir, "calc Atla --angle 20 --valve-set-at 0 --spindle-error 0.01 " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  Valve set at 0.0000 deg forward, spindle error 0.0100"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out, read_file_bytes(GOLDEN + "atlantic_20.summary.txt"));
    // These comparisons have to come before the next calc in this directory, which writes files of
    // the same names.
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "atlantic_20.results.txt"));
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin"),
              read_file_bytes(GOLDEN + "atlantic_20.valve.bin"));

    ProgramRun json =
        run_valvegear(dir, "calc Atla --angle 20 --json --spindle-error -0.01 " + data_option());
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json j = nlohmann::json::parse(json.out);
    // Only the spindle error was given in this run, so the 0 shown for set_at_deg is its default.
    EXPECT_EQ(j["valve_set"]["set_at_deg"], 0.0);
    EXPECT_EQ(j["valve_set"]["spindle_error"], -0.01);

    // 1e999 is too large for a double and is refused as not a number, whereas an angle too small
    // for one, such as 1e-400, is read as 0.
    const std::pair<const char*, const char*> refused[] = {
        {"--valve-set-at -5", "must be from 0 (mid gear) to 90 degrees forward, not -5"},
        {"--spindle-error nan", "--spindle-error needs a number, not 'nan'"},
        {"--spindle-error 1e999", "--spindle-error needs a number, not '1e999'"},
    };
    for (const auto& [option, message] : refused)
        expect_calc_refused(option, message);
}

// A rise of nothing is the drawn gear to the byte; a rise changes the figures and says so, the
// files staying the drawn gear's; a rise the crank cannot follow to the cylinder, or a figure
// that is not one, is refused before any file is written.
TEST(CalcCommand, TheAxleRiseChangesTheFiguresNotTheFiles) {
    std::string dir = make_temp_dir();
    ProgramRun drawn = run_valvegear(dir, "calc Atla --angle 20 " + data_option());
    ProgramRun none = run_valvegear(dir, "calc Atla --angle 20 --axle-rise 0 " + data_option());
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(none.out, drawn.out);
    // The equals sign keeps the value joined to its option, so its leading minus cannot be taken
    // for the start of another option.
    ProgramRun risen = run_valvegear(dir, "calc Atla --angle 20 --axle-rise=-0.5 " + data_option());
    ASSERT_EQ(risen.status, 0) << risen.err;
    // The sign is put into words: a rise of -0.5 is printed as 0.5000 below the drawn place.
    EXPECT_NE(risen.out.find("  Crank axle 0.5000 below its drawn place against the frame"),
              std::string::npos)
        << risen.out;
    EXPECT_NE(risen.out, drawn.out);
    // All three runs share this directory, so the files compared here are those of the last run,
    // the one with the axle moved.
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "atlantic_20.results.txt"));
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin"),
              read_file_bytes(GOLDEN + "atlantic_20.valve.bin"));

    // The three refusals differ in kind: 106 is a proper length that the gear cannot follow,
    // -0.5:0.5 is a well-formed range where one rise is wanted, and "up" is no length at all.
    const std::pair<const char*, const char*> refused[] = {
        {"--axle-rise 106", "--axle-rise: axle rise 106: the crank cannot reach the cylinder's "
                            "dead centres"},
        {"--axle-rise=-0.5:0.5", "--axle-rise takes one rise here, not the range '-0.5:0.5'"},
        {"--axle-rise up", "--axle-rise needs a length (or FALL:RISE), not 'up'"},
    };
    for (const auto& [option, message] : refused)
        expect_calc_refused(option, message);
}
