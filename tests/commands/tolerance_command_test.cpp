// Tests of the tolerance command as its users run it: the same gears for a seed on any number
// of threads, the tolerances it applies, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "commands/tolerance_command.h"
#include "core/followed_figures.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// The tests run the program in a temporary directory of its own, so the data file is reached
// through the source directory given at build time.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

// The leading space lets this be appended straight to an argument string, and the quoting keeps a
// source path containing spaces as one argument.
std::string data_option() {
    return " --data " + shell_quote(EXAMPLES);
}

TEST(ToleranceCommand, ASeedGivesTheSameReportOnAnyNumberOfThreads) {
    std::string dir = make_temp_dir();
    const std::string args = "tolerance Atla --angle 20 --samples 400 --seed 11" + data_option();
    ProgramRun one = run_valvegear(dir, args + " --threads 1");
    ProgramRun many = run_valvegear(dir, args + " --threads 5");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.err, ""); // no progress bar when standard error is not a terminal
    EXPECT_EQ(many.out, one.out);
    EXPECT_NE(run_valvegear(dir, args + " --seed 12").out, one.out);
    for (const char* text :
         {"  ENGINE: Atlantic\n",
          "400 gears made (seed 11), each dimension "
          "uniform within its tolerance",
          "+-0.002 on every length", "    cut-off    ", "  crank end\n",
          "Dimensions that contribute most", "    head  cut-off      steam_lap "})
        EXPECT_NE(one.out.find(text), std::string::npos) << text << "\n" << one.out;
    // The command only reads its data and prints, so its working directory must stay as empty as
    // it was made.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(ToleranceCommand, JsonGivesTheTolerancesAppliedAndEverySpread) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(dir, "tolerance Atla --angle 20 --samples 300 --json "
                                        "--distribution normal --per-dimension steam_lap=0 "
                                        "--per-dimension stroke=0.01" +
                                            data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["distribution"], "normal");
    // No --seed was given: the default is 1, and it is reported so that the run can be repeated.
    EXPECT_EQ(j["seed"], 1);
    EXPECT_EQ(j["failed"], 0);
    const nlohmann::json& t = j["tolerances"];
    EXPECT_EQ(t.size(), 22u); // the switches are made exactly and not listed
    EXPECT_EQ(t["steam_lap"], 0.0);
    EXPECT_EQ(t["stroke"], 0.01);
    // A dimension not named by --per-dimension keeps the default tolerance.
    EXPECT_EQ(t["radius_rod_length"], 0.002);
    // the eccentric-rod pin 14 in from the link pivot, placed within 0.002: 0.00819 deg
    EXPECT_NEAR(t["link_backset_angle"].get<double>(), 0.002 / 14 * 180 / M_PI, 1e-15);
    for (const char* end : {"head_end", "crank_end"})
        for (const char* key : END_FIGURE_KEYS) {
            const nlohmann::json& s = j[end][key];
            // With no failures, every one of the 300 gears must have yielded the figure.
            EXPECT_EQ(s["found_in"], 300) << end << key;
            // Equality is allowed because a figure that none of the varied dimensions moves has no
            // spread.
            EXPECT_LE(s["percentile_5"].get<double>(), s["percentile_95"].get<double>());
            for (const nlohmann::json& c : s["contributions"])
                EXPECT_NE(c["name"], "steam_lap") << end << key; // made exactly
        }
}

// A radius rod a thousandth short of missing the link arc: some gears made cannot be placed.
TEST(ToleranceCommand, GearsThatCannotBePlacedAreCountedAndLeftOut) {
    DimensionSet d = example_engine("Atlantic").dimensions;
    double good = d.radius_rod_length, bad = 1.2 * good;
    // Bisection for the longest rod that can still be placed at 20 degrees, the angle the command
    // is given below. A trial that fails becomes the new bad and one that works the new good: from
    // a drawn length L the first trial is 1.1 L, and if that fails the next is 1.05 L. Sixty
    // halvings shrink the starting gap of 0.2 L below the precision of a double, so no stopping
    // test is needed.
    for (int i = 0; i < 60; ++i) {
        DimensionSet t = d;
        t.radius_rod_length = (good + bad) / 2;
        (calculate_notch_of(t, AXLE_LINE, 20).failed ? bad : good) = t.radius_rod_length;
    }
    // The margin must be smaller than the default tolerance of 0.002, or no rod would reach the
    // limit. Rod lengths are uniform within +-0.002, so about a quarter of them go more than 0.001
    // over, near 50 in 200 before the other dimensions have their effect.
    d.radius_rod_length = good - 0.001;
    // Zeroed first, so that copying at most ENGINE_NAME_SIZE - 1 characters leaves the name
    // terminated.
    EngineRecord record{};
    std::strncpy(record.name, "Edge", ENGINE_NAME_SIZE - 1);
    record.dimensions = d;
    std::string dir = make_temp_dir(), error;
    ASSERT_TRUE(write_records_atomically(dir + "/engines.dat", {record}, error)) << error;
    ProgramRun run = run_valvegear(dir, "tolerance Edge --angle 20 --samples 200 --json "
                                        "--data engines.dat");
    // Status 3 sets a report with gears left out apart from a full one (0) and a refusal (1). The
    // JSON is still printed whole, and the warning goes to standard error where it cannot spoil
    // the parsing.
    EXPECT_EQ(run.status, 3);
    nlohmann::json j = nlohmann::json::parse(run.out);
    int failed = j["failed"];
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 200);
    EXPECT_EQ(j["head_end"]["cut_off"]["found_in"], 200 - failed);
    EXPECT_NE(run.err.find("of the 200 gears made could not be placed"), std::string::npos)
        << run.err;
}

TEST(ToleranceCommand, BadInputIsRefused) {
    struct Case {
        std::string options;
        std::string message;
    };
    // Several cases sit just outside a limit: 0 and 100001 samples, and a seed one above the
    // largest 64-bit value. Others catch what a simple check lets through: nan is not less than 0,
    // and C's unsigned conversions accept -1 and wrap it round.
    const Case cases[] = {
        {"--tolerance -0.001", "--tolerance needs a tolerance of 0 or more, not '-0.001'"},
        {"--tolerance nan", "needs a tolerance of 0 or more"},
        {"--per-dimension stroke", "'stroke' is not NAME=TOL"},
        {"--per-dimension strok=0.1", "'strok' is not a dimension"},
        {"--per-dimension admission_sign=0.1", "admission_sign is a switch"},
        {"--per-dimension stroke=1 --per-dimension stroke=2", "names stroke twice"},
        {"--per-dimension stroke=-1", "--per-dimension needs a tolerance of 0 or more"},
        {"--samples 0", "--samples must be 1 to 100000, not '0'"},
        {"--samples 100001", "--samples must be 1 to 100000"},
        {"--seed -1", "--seed must be a whole number from 0 to 18446744073709551615"},
        {"--seed 18446744073709551616", "--seed must be a whole number"},
        {"--seed 1.5", "--seed must be a whole number"},
        {"--distribution triangular", "--distribution must be uniform or normal"},
        {"--threads 0", "--threads must be 1 to 1024"},
        {"--pin-clearance die_block=-0.01",
         "--pin-clearance die_block: a radial clearance must be a length of 0 or more"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        std::string arguments = "tolerance Atla --angle 20 " + c.options + data_option();
        ProgramRun run = run_valvegear(dir, arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        // A refusal must leave standard output empty, so that a script never takes part of a
        // report for a result.
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << arguments << "\n" << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}
} // namespace

// Without --tolerance every length is made within 0.002 of the engine's unit, and the backset
// within the turn that an eccentric-rod pin hole misplaced by 0.002 gives.
TEST(ToleranceCommand, TheToleranceIsTwoThousandthsOnEveryLengthByDefault) {
    std::string dir = make_temp_dir();
    ProgramRun run =
        run_valvegear(dir, "tolerance Atla --angle 20 --samples 20 --json" + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    // Held by value, since the parsed document is a temporary that is gone after this statement.
    const nlohmann::json t = nlohmann::json::parse(run.out)["tolerances"];
    // Stops here on a wrong count, as an empty object would pass the loop without checking
    // anything.
    ASSERT_EQ(t.size(), 22u);
    for (const auto& [name, tolerance] : t.items()) {
        // The turn is arc over radius, 0.002 / 14 = 0.000143 radians, put into degrees. The margin
        // of 1e-15 allows for rounding only: an arctangent in its place would differ by about
        // 6e-11 and fail.
        const double expected =
            name == "link_backset_angle" ? 0.002 / 14 * 180 / M_PI : 0.002; // the pin 14 in out
        EXPECT_NEAR(tolerance.get<double>(), expected, 1e-15) << name;
    }
}

// Worn pins add their take-up to every gear made: the spread of the lead widens, the pins are
// named in both reports, and a seed still gives the same report on any number of threads.
TEST(ToleranceCommand, WornPinsWidenTheSpreadAndAreNamed) {
    std::string dir = make_temp_dir();
    const std::string args = "tolerance Atla --angle 20 --samples 300 --json" + data_option();
    // Neither this run nor the worn one names a seed, so both use the default and differ only in
    // the clearance.
    nlohmann::json fresh = nlohmann::json::parse(run_valvegear(dir, args).out);
    ProgramRun worn = run_valvegear(dir, args + " --pin-clearance 0.004 --threads 1");
    ASSERT_EQ(worn.status, 0) << worn.err;
    EXPECT_EQ(run_valvegear(dir, args + " --pin-clearance 0.004 --threads 3").out, worn.out);
    nlohmann::json j = nlohmann::json::parse(worn.out);
    // Without worn pins the key is absent altogether, not present and empty.
    EXPECT_FALSE(fresh.contains("pin_clearances"));
    EXPECT_EQ(j["pin_clearances"]["die_block"], 0.004);
    EXPECT_GT(j["head_end"]["lead"]["standard_deviation"].get<double>(),
              2 * fresh["head_end"]["lead"]["standard_deviation"].get<double>());
    // The drawn gear is figured without wear, so its lead must match exactly; only the gears made
    // take up the clearance.
    EXPECT_EQ(j["head_end"]["lead"]["as_drawn"], fresh["head_end"]["lead"]["as_drawn"]);
    // A bare number sets every pin and NAME=value then overrides one, so the report gives die
    // block its own 0.01 and groups the rest.
    ProgramRun text = run_valvegear(dir, "tolerance Atla --angle 20 --samples 50 --pin-clearance "
                                         "0.004 --pin-clearance die_block=0.01" +
                                             data_option());
    EXPECT_NE(text.out.find("Pins worn to a radial clearance of die block 0.01; the others 0.004"),
              std::string::npos)
        << text.out;
}
