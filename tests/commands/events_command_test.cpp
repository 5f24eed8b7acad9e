// Tests of the events table: its cut-offs, its three outputs, and that every row is calc's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands/events_command.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Rooted at the source tree given at compile time, not at the working folder, because each run of
// the program here is given a temporary folder that holds no data file.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
// Ends with a slash, since the tests append the bare file name to it.
const std::string GOLDEN = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/commands/golden/";

// Begins with a space so that it can be joined to the end of an argument text. The path goes
// through shell_quote because the arguments are written for a shell, as the '' in later cases
// shows; a space in the source path would otherwise split it in two.
std::string data_option() {
    return " --data " + shell_quote(EXAMPLES);
}

// Keeps empty parts, also at the end: "a,,b," gives "a", "", "b", "". An empty text gives no parts
// at all. Text that ends in a line end therefore yields one more piece than it has lines, which
// the callers below either pop off or count.
std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, delimiter);)
        parts.push_back(part);
    // std::getline reports nothing after a final delimiter, so the last empty part is added by
    // hand. Without it a CSV line whose last column is empty would seem to have one field too few.
    if (!text.empty() && text.back() == delimiter) parts.push_back("");
    return parts;
}

// Flattens the parsed cut-offs to plain numbers so that a whole list can be compared at once. Full
// gear becomes -1, which no cut-off can be, as the accepted ones lie above 0 and below 100.
std::vector<double> percents(const std::vector<AskedCutOff>& cutoffs) {
    std::vector<double> out;
    for (const AskedCutOff& c : cutoffs)
        out.push_back(c.full ? -1 : c.percent);
    return out;
}
} // namespace

// Works on parse_cutoffs alone, without running the program. The two numbers before '...' set the
// step and the one after it is the last value, so the list is filled in between them.
TEST(EventsCutOffs, ListsStepsAndFullGear) {
    struct Case {
        const char* text;
        std::vector<double> percents; // -1 for full gear
    };
    // In 15,25,...,75,full the step is 25 - 15 = 10, so 35, 45, 55 and 65 are filled in before 75,
    // and full stands after the series as an item of its own. In 80,70,...,50 the step is -10 and
    // the series runs down: only 60 is filled in.
    const Case cases[] = {
        {"15,25,...,75,full", {15, 25, 35, 45, 55, 65, 75, -1}},
        {"10,12.5,...,20", {10, 12.5, 15, 17.5, 20}},
        {"0.1,0.2,...,0.5", {0.1, 0.2, 0.3, 0.4, 0.5}}, // as typed, not 0.30000000000000004
        {"80,70,...,50", {80, 70, 60, 50}},
        {"10,20,...,30", {10, 20, 30}}, // one step: nothing between
        {"full,40", {-1, 40}},
        {"99.5", {99.5}},
    };
    // The vector is declared inside the loop, so each text starts from an empty list, and the text
    // is streamed into the failure message to tell the cases apart.
    for (const Case& c : cases) {
        std::vector<AskedCutOff> cutoffs;
        ASSERT_TRUE(parse_cutoffs(c.text, cutoffs)) << c.text;
        // Compares the doubles exactly, not within a tolerance. That is what makes the 0.3 case
        // count: 0.1 + 2 * 0.1 in doubles is 0.30000000000000004 and would fail here.
        EXPECT_EQ(percents(cutoffs), c.percents) << c.text;
    }
    // The same vector goes through three more parses. The indexes and the size checked after each
    // hold only if parse_cutoffs replaces the old contents instead of adding to them.
    std::vector<AskedCutOff> cutoffs;
    ASSERT_TRUE(parse_cutoffs("0.1,0.2,...,0.5", cutoffs));
    EXPECT_EQ(cutoffs[2].text, "0.3");
    // shown as asked, to the last digit that tells the number apart: never rounded to 100
    ASSERT_TRUE(parse_cutoffs("99.9999999,33.3333333333,1e-7", cutoffs));
    EXPECT_EQ(cutoffs[0].text, "99.9999999");
    EXPECT_EQ(cutoffs[1].text, "33.3333333333");
    // Asked as 1e-7 but shown as 1e-07: the text is formatted from the parsed number, not copied
    // from what was typed.
    EXPECT_EQ(cutoffs[2].text, "1e-07");
    // The step is 0.05, so 0.05 to 50 makes 50 / 0.05 = 1000 cut-offs with both ends counted, just
    // at the limit. The refused 0.05,0.1,...,50.05 further down is the same series with one more.
    ASSERT_TRUE(parse_cutoffs("0.05,0.1,...,50", cutoffs)); // as many as one '...' may make
    EXPECT_EQ(cutoffs.size(), 1000u);
    EXPECT_EQ(cutoffs.back().text, "50");
}

// A cut-off just short of 100 % is named as it was asked in the table, its JSON and its warning.
TEST(EventsCommand, ACutOffJustShortOfAHundredIsNeverShownAsAHundred) {
    std::string dir = make_temp_dir();
    // Status 3 does not mean that there is no output: the JSON is still written in full and is
    // parsed next, while the warnings go to standard error.
    ProgramRun run = run_valvegear(dir, "events Atla --cutoffs 99.9999999 --json" + data_option());
    EXPECT_EQ(run.status, 3);
    nlohmann::json j = nlohmann::json::parse(run.out);
    // One cut-off was asked, but it is sought in forward and in back gear, so it is missed twice.
    // The forward one comes first.
    ASSERT_EQ(j["unreached"].size(), 2u);
    // An exact comparison of doubles, so the JSON must carry enough digits to read back as the
    // number asked.
    EXPECT_EQ(j["unreached"][0]["asked_cut_off"].get<double>(), 99.9999999);
    // Position 0 means that the reason begins with these words; what follows them, such as the
    // nearest cut-off that can be reached, is left open. The warning below is held to the same
    // beginning.
    EXPECT_EQ(j["unreached"][0]["reason"].get<std::string>().find(
                  "a cut-off of 99.9999999 % cannot be reached in forward gear"),
              0u);
    EXPECT_EQ(run.err.find("warning: a cut-off of 99.9999999 % cannot be reached in forward gear"),
              0u)
        << run.err;
}

// Each bad argument is run through the whole program, and the complete text of standard error is
// compared, so a change of wording in a message needs the same change here.
TEST(EventsCommand, RefusesBadInputWithAClearMessage) {
    struct Case {
        std::string arguments;
        std::string message; // what standard error must say
    };
    // The counts in the messages follow from the step. 0.01,0.02,...,99 makes 99 / 0.01 = 9900
    // cut-offs and 0.05,0.1,...,50.05 makes 1001, one over the limit. For 1e-320,2e-320,...,50 the
    // quotient is about 5e321, beyond the largest double, so the message gives a bound in place of
    // a count. 15,25,...,70 steps from 65 to 75 and misses its end; 50,40,...,60 runs away from
    // it.
    const Case cases[] = {
        {"--cutoffs 0", "valvegear: --cutoffs: '0' is not a cut-off in % of stroke (above 0 and "
                        "below 100) nor full\n"},
        {"--cutoffs 50,100", "valvegear: --cutoffs: '100' is not a cut-off in % of stroke (above "
                             "0 and below 100) nor full\n"},
        {"--cutoffs 15,...,75", "valvegear: --cutoffs: '...' needs two cut-offs before it and one "
                                "after it\n"},
        {"--cutoffs 15,25,...,70", "valvegear: --cutoffs: 15, 25, ... does not reach 70\n"},
        {"--cutoffs 15,25,...", "valvegear: --cutoffs: '...' needs two cut-offs before it and one "
                                "after it\n"},
        {"--cutoffs 0.01,0.02,...,99", "valvegear: --cutoffs: 0.01, 0.02, ... 99 makes 9900 "
                                       "cut-offs; one '...' may make at most 1000\n"},
        {"--cutoffs 1e-320,2e-320,...,50", "valvegear: --cutoffs: 1e-320, 2e-320, ... 50 makes "
                                           "more than 1e308 cut-offs; one '...' may make at most "
                                           "1000\n"},
        {"--cutoffs 50,40,...,60", "valvegear: --cutoffs: 50, 40, ... does not reach 60\n"},
        {"--cutoffs 0.05,0.1,...,50.05", "valvegear: --cutoffs: 0.05, 0.1, ... 50.05 makes 1001 "
                                         "cut-offs; one '...' may make at most 1000\n"},
        {"--cutoffs 40,full", "valvegear: --cutoffs: full gear needs --range BACK:FORWARD or "
                              "--link-slot HALF_LENGTH: the data file does not say how far the "
                              "lifting arm turns\n"},
        {"--range 5:10", "valvegear: --range must be BACK:FORWARD, degrees from mid gear with "
                         "-90 <= BACK <= 0 <= FORWARD <= 90, not '5:10'\n"},
        {"--range -20:95", "valvegear: --range must be BACK:FORWARD, degrees from mid gear with "
                           "-90 <= BACK <= 0 <= FORWARD <= 90, not '-20:95'\n"},
        {"--angles 0:10", "valvegear: --angles must be FROM:TO:STEP, not '0:10'\n"},
        {"--angles 0:10:0", "valvegear: the step must not be zero\n"},
        {"--angles nan:10:1",
         "valvegear: --angles FROM:TO:STEP: FROM 'nan' is not a number of degrees\n"},
        {"--angles 0:x:1", "valvegear: --angles FROM:TO:STEP: TO 'x' is not a number of degrees\n"},
        {"--angles 0:10:inf",
         "valvegear: --angles FROM:TO:STEP: STEP 'inf' is not a number of degrees\n"},
        {"--units ft", "valvegear: --units must be in or mm, not 'ft'\n"},
        {"--angles 0:10:5 --range -20:20",
         "valvegear: --range bounds the search for cut-offs and full gear, and the angles of "
         "--angles are taken as asked: give --range or --angles\n"},
        {"--link-slot -3", "valvegear: --link-slot needs a positive number, not '-3'\n"},
    };
    // One folder serves all the runs, so that the check at the end can tell whether any of them
    // left a file behind.
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, "events Atla " + c.arguments + data_option());
        // Status 1 is a refusal, apart from the 3 that says some cut-offs were out of reach.
        // Nothing may have been printed on standard output by then.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    // Two good options that exclude each other. Here just the failure is checked, not its message
    // or its exact status.
    ProgramRun run = run_valvegear(dir, "events Atla --cutoffs 20 --angles 0:10:5" + data_option());
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(fs::is_empty(dir)); // the data file is only read
}

// Options that could only be ignored are refused before the data file is read: an empty list
// is no default.
TEST(EventsCommand, OptionsThatWouldBeIgnoredAreRefused) {
    // The expected texts carry no "valvegear: " in front, unlike the refusals above, and the loop
    // adds the hint about --help that follows them. The empty value is written '' so that the
    // shell passes on an argument that is there but empty.
    const std::pair<const char*, const char*> cases[] = {
        {"events Atla --cutoffs ''", "--cutoffs: needs at least one cut-off, not an empty text"},
        {"events Atla --angles ''", "--angles: needs FROM:TO:STEP, not an empty text"},
        {"indicator Atla --cutoffs ''", "--cutoffs: needs at least one cut-off, not an empty text"},
        {"indicator Atla --angle ''", "--angle: needs an angle, not an empty text"},
        {"sensitivity Atla --cutoffs ''",
         "--cutoffs: needs at least one cut-off, not an empty text"},
    };
    std::string dir = make_temp_dir();
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments);
        // The data file named here exists, so the refusal can come from nothing but the option.
        ProgramRun run = run_valvegear(dir, arguments + data_option());
        EXPECT_NE(run.status, 0);
        // Not 3 either: that status stands for a finished run with cut-offs out of reach, and a
        // script must be able to tell the two apart.
        EXPECT_NE(run.status, 3);
        EXPECT_EQ(run.err, std::string(message) + "\nRun with --help for more information.\n");
        EXPECT_EQ(run.out, "");
    }
}

// A row at an angle is calc at that angle, to the last bit, in every figure they share.
TEST(EventsCommand, EveryNotchIsWhatCalcGivesAtItsAngle) {
    std::string dir = make_temp_dir();
    // Events finds the angles for the cut-offs, then calc is run afresh at each of those angles.
    // One of the names has a space in it, which is why the engine is quoted for the shell.
    for (const char* engine : {"Atlantic", "Mogul", "Pacific 5in"}) {
        SCOPED_TRACE(engine);
        ProgramRun events = run_valvegear(dir, std::string("events ") + shell_quote(engine) +
                                                   " --cutoffs 20,60 --json" + data_option());
        ASSERT_EQ(events.status, 0) << events.err;
        nlohmann::json notches = nlohmann::json::parse(events.out)["notches"];
        // Two cut-offs in two gears: rows 0 and 1 are forward gear, rows 2 and 3 back gear. The
        // checks after the loop rely on this order.
        ASSERT_EQ(notches.size(), 4u);
        for (const nlohmann::json& notch : notches) {
            // the angle as JSON gives it reads back as the same double
            std::string angle = notch["lifting_arm_angle_deg"].dump();
            ProgramRun calc = run_valvegear(dir, std::string("calc ") + shell_quote(engine) +
                                                     " --json --angle " + angle + data_option());
            ASSERT_EQ(calc.status, 0) << calc.err;
            nlohmann::json c = nlohmann::json::parse(calc.out);
            // Compares the whole object of an end, so a figure added to one command and not to the
            // other fails here without any change to the test.
            EXPECT_EQ(c["head_end"], notch["head_end"]) << angle;
            EXPECT_EQ(c["crank_end"], notch["crank_end"]) << angle;
            // These figures belong to the notch as a whole and stand beside the two ends. They are
            // named one by one because the objects around them differ: a notch of events also has
            // its gear and the cut-off asked.
            for (const char* key :
                 {"crank_direction", "mean_cut_off", "die_deflection", "valve_travel", "die_slip",
                  "die_mean_offset", "link_angle_min_deg", "link_angle_max_deg", "checks"})
                EXPECT_EQ(c[key], notch[key]) << key << " at " << angle;
            // The one figure with a tolerance. The angle is searched for until its mean cut-off
            // meets the asked one, so the two agree closely but not to the last bit.
            EXPECT_NEAR(notch["mean_cut_off"].get<double>(), notch["asked_cut_off"].get<double>(),
                        1e-8);
        }
        // Back gear has negative angles, so the sign of the angle must agree with the name of the
        // gear.
        EXPECT_EQ(notches[0]["gear"], "forward");
        EXPECT_GT(notches[1]["lifting_arm_angle_deg"].get<double>(), 0);
        EXPECT_EQ(notches[2]["gear"], "back");
        EXPECT_LT(notches[3]["lifting_arm_angle_deg"].get<double>(), 0);
    }
}

// Every CSV column is the JSON figure of the same name, of the notch or of its end.
TEST(EventsCommand, CsvAndJsonNameTheSameFigures) {
    std::string dir = make_temp_dir();
    // Both runs share these arguments and differ in the output format alone, so any difference in
    // a figure comes from the writing of it.
    std::string arguments =
        "events Paci --range -25:25 --cutoffs 30,full --units mm" + data_option();
    ProgramRun csv = run_valvegear(dir, arguments + " --csv");
    ProgramRun json = run_valvegear(dir, arguments + " --json");
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["units"], "mm");
    std::vector<std::string> lines = split(csv.out, '\n');
    // The output ends with a line end, so split leaves an empty last piece. If that line end were
    // missing, this would take away a real row and the count below would fail.
    lines.pop_back(); // after the last line end
    // A header and two lines for each notch, one per end. Two cut-offs in two gears make 4
    // notches, hence 9 lines.
    ASSERT_EQ(lines.size(), 1 + 2 * j["notches"].size());
    ASSERT_EQ(j["notches"].size(), 4u);
    // The columns to check are taken from the header itself, so a new column is compared with the
    // JSON without being listed here.
    std::vector<std::string> names = split(lines[0], ',');
    for (size_t n = 1; n < lines.size(); ++n) {
        std::vector<std::string> fields = split(lines[n], ',');
        ASSERT_EQ(fields.size(), names.size()) << lines[n];
        const nlohmann::json& notch = j["notches"][(n - 1) / 2];
        const nlohmann::json& end = notch[n % 2 == 1 ? "head_end" : "crank_end"];
        for (size_t k = 0; k < names.size(); ++k) {
            const std::string& name = names[k];
            SCOPED_TRACE(name + " in line " + std::to_string(n));
            if (name == "end") {
                EXPECT_EQ(fields[k], n % 2 == 1 ? "head_end" : "crank_end");
            } else if (name == "units") {
                EXPECT_EQ(fields[k], "mm");
            } else if (name == "gear") {
                EXPECT_EQ(fields[k], notch["gear"]);
            } else if (name == "asked_cut_off") {
                // The JSON holds the word "full" for full gear and a number for other cut-offs.
                // std::stod would throw on the word, so the two are compared differently.
                if (notch[name].is_string())
                    EXPECT_EQ(fields[k], notch[name]);
                else
                    EXPECT_EQ(std::stod(fields[k]), notch[name].get<double>());
            } else if (name == "failed") {
                EXPECT_EQ(fields[k], notch[name].get<bool>() ? "1" : "0");
            } else {
                // A figure of the notch is repeated on both of its lines; any other is looked up
                // in the end. The at() throws for a name that neither has, so a column without a
                // JSON figure fails the test, where operator[] on a const object would be
                // undefined.
                const nlohmann::json& figure = notch.contains(name) ? notch[name] : end.at(name);
                // A figure that could not be worked is null in the JSON and an empty field in the
                // CSV.
                if (figure.is_null())
                    EXPECT_EQ(fields[k], "");
                else
                    EXPECT_EQ(std::stod(fields[k]), figure.get<double>());
            }
        }
    }
    // Notches 1 and 3 are full gear forward and back. Their angles are simply the two ends of
    // --range, 25 and -25, with no search, so they are compared exactly.
    EXPECT_EQ(j["notches"][1]["asked_cut_off"], "full");
    EXPECT_EQ(j["notches"][1]["lifting_arm_angle_deg"], 25.0);
    EXPECT_EQ(j["notches"][3]["lifting_arm_angle_deg"], -25.0);
}

TEST(EventsCommand, TableIsTheGoldenCopy) {
    std::string dir = make_temp_dir();
    // Shared by the full and the brief run, which differ only in --all-columns, so that both
    // tables show the same six notches.
    const std::string asked = "events Atla --range -20:25 --cutoffs 25,50,full" + data_option();
    ProgramRun run = run_valvegear(dir, asked + " --all-columns");
    ASSERT_EQ(run.status, 0) << run.err;
    // Compared byte for byte, spaces and line ends included. A wanted change to the table needs a
    // new golden file.
    EXPECT_EQ(run.out, read_file_bytes(GOLDEN + "atlantic_events.txt"));
    // the brief table: the main figures of the same notches, in at most 120 columns
    ProgramRun brief = run_valvegear(dir, asked);
    EXPECT_EQ(brief.out, read_file_bytes(GOLDEN + "atlantic_events_brief.txt"));
    // The size counts bytes, which equals the printed width as long as the table keeps to one-byte
    // characters.
    for (const std::string& line : lines_of(brief.out))
        EXPECT_LE(line.size(), 120u) << line;
    // The warnings concern the notches and not the columns shown, so the brief table may not drop
    // any.
    EXPECT_EQ(brief.err, run.err);
    // The excess is the opening less the port width: 2.6377 - 2.0000 = 0.6377. The 6 notches are
    // three cut-offs in two gears. Notches with the same fault share one warning, which gives the
    // worst figure and all the angles at fault, the worst angle first.
    EXPECT_EQ(run.err, "warning: crank end maximum valve opening 2.6377 exceeds port_width 2.0000: "
                       "the valve over-travels by 0.6377 (the worst, at 2 of 6 notches: 25, -20 "
                       "deg)\nwarning: head end maximum valve opening 2.3589 exceeds port_width "
                       "2.0000: the valve over-travels by 0.3589 (at 1 of 6 notches: -20 deg)\n");
}

TEST(EventsCommand, CutOffsOutOfReachWarnAndEndWithStatusThree) {
    std::string dir = make_temp_dir();
    ProgramRun run =
        run_valvegear(dir, "events Mogu --range -20:20 --cutoffs 3,50,95 --csv" + data_option());
    EXPECT_EQ(run.status, 3);
    // 3 % and 95 % give no rows at all. The 50 % notch gives 2 gears times 2 ends = 4 lines, and
    // the last 1 is the empty piece that split leaves after the final line end.
    EXPECT_EQ(split(run.out, '\n').size(), 1u + 4u + 1u); // header, 50 % at both ends in both gears
    // One warning is picked from each way to miss, below the least and above the most. They are
    // searched for anywhere in the text, so neither their order nor the other warnings are fixed
    // here.
    for (const char* line :
         {"warning: a cut-off of 3 % cannot be reached in forward gear: the least is 8.03 % at "
          "mid gear\n",
          "warning: a cut-off of 95 % cannot be reached in back gear: the most is 91.62 % at "
          "-20.0000 deg (the range ends there)\n"})
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
}

TEST(EventsCommand, AnglesGiveTheirGearBySign) {
    std::string dir = make_temp_dir();
    // The range -5:5:5 includes both its ends and gives -5, 0 and 5.
    ProgramRun run = run_valvegear(dir, "events Mogu --angles -5:5:5 --json" + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["notches"].size(), 3u);
    // Mid gear, at 0 degrees, counts as forward.
    const char* gears[] = {"back", "forward", "forward"};
    for (int n = 0; n < 3; ++n) {
        nlohmann::json& notch = j["notches"][static_cast<size_t>(n)];
        EXPECT_EQ(notch["gear"], gears[n]);
        // The angles were asked for directly, so there is no cut-off to report. The key is still
        // there, with null in it.
        EXPECT_TRUE(notch["asked_cut_off"].is_null());
        EXPECT_EQ(notch["lifting_arm_angle_deg"], -5.0 + 5 * n);
    }
    // Nothing was searched for, so the list of missed cut-offs is left out and not merely empty.
    EXPECT_FALSE(j.contains("unreached"));
}

// At the notch the valve was set at, its row is the centred valve's; the table says that the
// valve is set, and the CSV lines end with the setting.
TEST(EventsCommand, TheValveAsSetIsSaidAndMatchesTheCentredAtItsNotch) {
    std::string dir = make_temp_dir();
    ProgramRun centred = run_valvegear(dir, "events Atla --angles 0:20:10 --csv" + data_option());
    // The same three angles as the centred run, so that the lines of the two outputs can be
    // compared pair by pair.
    ProgramRun set =
        run_valvegear(dir, "events Atla --angles 0:20:10 --csv --valve-set-at 10" + data_option());
    ASSERT_EQ(centred.status, 0) << centred.err;
    ASSERT_EQ(set.status, 0) << set.err;
    std::vector<std::string> a = split(centred.out, '\n'), b = split(set.out, '\n');
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b[0], a[0] + ",valve_set_at_deg,spindle_error");
    // Starts after the header and stops before the empty piece that split leaves at the end.
    for (size_t k = 1; k + 1 < a.size(); ++k) {
        // Three angles with two lines each: 1 and 2 are at 0 degrees, 3 and 4 at 10, 5 and 6 at
        // 20.
        bool at_setting = k == 3 || k == 4; // the two ends at 10 degrees
        // Works in both directions. At 10 degrees the line must be the centred one with the
        // setting added; at 0 and 20 it must not be, which shows that the setting really changes
        // the figures there.
        EXPECT_EQ(b[k] == a[k] + ",10,0", at_setting) << b[k];
    }
    // Just the spindle error is given, without a place for the setting, and the valve then counts
    // as set at 0 degrees.
    ProgramRun text =
        run_valvegear(dir, "events Atla --angles 0:20:10 --spindle-error 0.02" + data_option());
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("  Valve set at 0 deg forward and kept at every notch (not centred "
                            "at each), spindle error 0.02\n"),
              std::string::npos)
        << text.out;
    ProgramRun bad = run_valvegear(dir, "events Atla --valve-set-at inf" + data_option());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--valve-set-at needs a number, not 'inf'"), std::string::npos);
}

// The axle's range: each notch's figures at the fall and the rise are what events gives at that
// one rise; the largest change over the range is no less than the change at either end; the
// table says the range, and the CSV's drawn lines are today's with the rise's column.
TEST(EventsCommand, TheAxleRangeGivesBothEndsAndTheLargestChange) {
    std::string dir = make_temp_dir();
    const std::string events = "events Atla --cutoffs 25,full --range -20:25" + data_option();
    // Three runs with the same notches: the whole range, then its lowest and its highest place
    // each as a single rise. The last two supply the figures that the first is checked against.
    ProgramRun range = run_valvegear(dir, events + " --json --axle-rise=-0.5:0.5");
    ProgramRun fall = run_valvegear(dir, events + " --json --axle-rise=-0.5");
    ProgramRun rise = run_valvegear(dir, events + " --json --axle-rise 0.5");
    ASSERT_EQ(range.status, 0) << range.err;
    nlohmann::json r = nlohmann::json::parse(range.out);
    nlohmann::json f = nlohmann::json::parse(fall.out), u = nlohmann::json::parse(rise.out);
    EXPECT_EQ(r["axle_range"]["fall"], -0.5);
    ASSERT_EQ(r["notches"].size(), 4u);
    // Two cut-offs in two gears give four notches, in the same order in all three runs, so one
    // index serves them all.
    for (size_t k = 0; k < 4; ++k) {
        const nlohmann::json& n = r["notches"][k];
        for (const char* end : {"head_end", "crank_end"}) {
            EXPECT_EQ(n["axle"]["at_fall"][end], f["notches"][k][end]) << k;
            EXPECT_EQ(n["axle"]["at_rise"][end], u["notches"][k][end]) << k;
            // Goes through whatever figures the program lists in largest_change. Each must exist
            // under the same key in the end itself, or the lookup of its value throws.
            for (const auto& item : n["axle"]["largest_change"][end].items()) {
                double largest = item.value().get<double>();
                // The largest change may lie somewhere between the two ends of the range, so it is
                // checked to be no less than the change at either and not to be equal to one of
                // them.
                for (const nlohmann::json* at : {&f, &u})
                    EXPECT_GE(largest,
                              std::fabs((*at)["notches"][k][end][item.key()].get<double>() -
                                        n[end][item.key()].get<double>()))
                        << k << end << item.key();
            }
        }
    }
    ProgramRun text = run_valvegear(dir, events + " --axle-rise=-0.5:0.5");
    EXPECT_NE(text.out.find("\n  The crank axle on its springs, from 0.5 below to 0.5 above its "
                            "drawn place against the frame"),
              std::string::npos)
        << text.out;
    ProgramRun plain = run_valvegear(dir, events + " --csv");
    ProgramRun csv = run_valvegear(dir, events + " --csv --axle-rise=-0.5:0.5");
    std::vector<std::string> a = split(plain.out, '\n'), b = split(csv.out, '\n');
    // Of the plain lines, 2 are the header and the empty last piece, and the rest are figures.
    // Here that is 10 - 2 = 8 lines, each of which comes three times, so 3 * 8 + 2 = 26.
    ASSERT_EQ(b.size(), 3 * (a.size() - 2) + 2); // the header, the drawn, fall and rise lines
    EXPECT_EQ(b[0], a[0] + ",axle_rise");
    // The drawn lines come first, all together and in the old order, so line k of one output is
    // line k of the other. Their added column is 0, the axle at its drawn place.
    for (size_t k = 1; k + 1 < a.size(); ++k)
        EXPECT_EQ(b[k], a[k] + ",0");
}
