// Tests of the sensitivity command as its users run it: its three outputs agree with each other
// and with calc, bad input is refused, a gear that cannot be placed says so.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

std::string data_option() {
    return " --data " + shell_quote(EXAMPLES);
}

// The first word of a table row after its two blanks of margin.
std::string first_word(const std::string& line) {
    size_t start = line.find_first_not_of(' ');
    return line.substr(start, line.find(' ', start) - start);
}

TEST(SensitivityCommand, TableCsvAndJsonListTheDimensionsInOneOrder) {
    std::string dir = make_temp_dir();
    const std::string args = "sensitivity Atla --angle 20" + data_option();
    ProgramRun text = run_valvegear(dir, args);
    ProgramRun csv = run_valvegear(dir, args + " --csv");
    ProgramRun json = run_valvegear(dir, args + " --json");
    for (const ProgramRun* run : {&text, &csv, &json}) {
        ASSERT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    std::vector<std::string> rows = lines_of(text.out);
    ASSERT_GT(rows.size(), 7u + 22u);
    EXPECT_EQ(rows[0], "  ENGINE: Atlantic");
    EXPECT_EQ(first_word(rows[6]), "(as");
    std::vector<std::string> csv_lines = lines_of(csv.out);
    ASSERT_EQ(csv_lines.size(), 23u); // the header and the 22 dimensions that are not switches
    EXPECT_EQ(csv_lines[0].rfind("lifting_arm_angle_deg,asked_cut_off_pct,dimension,step,influence,"
                                 "agrees,head_admission,head_cut_off,",
                                 0),
              0u);
    nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& dims = j["settings"][0]["dimensions"];
    ASSERT_EQ(dims.size(), 22u); // and the two switches, named apart
    EXPECT_EQ(j["switches"], nlohmann::json::array({"admission_sign", "radius_rod_support"}));
    for (size_t i = 0; i < dims.size(); ++i) {
        std::string name = dims[i]["name"];
        EXPECT_EQ(first_word(rows[7 + i]), name);
        EXPECT_EQ(csv_lines[1 + i].substr(0, 5 + name.size()), "20,," + name + ",");
        if (i > 0) {
            EXPECT_GE(dims[i - 1]["influence"].get<double>(), dims[i]["influence"].get<double>());
        }
    }
    EXPECT_EQ(dims[0]["name"], "steam_lap"); // the lap moves cut-off most, 16.8 % per inch

    // every row's step is the documented one: 1e-5 of the stroke (28 in) for a length, 1e-5
    // radian for the backset, given in degrees
    const double length_step = 1e-5 * 28, angle_step = 1e-5 * 180 / 3.14159265358979323846;
    EXPECT_EQ(j["step_of_stroke"].get<double>(), 1e-5);
    EXPECT_NEAR(j["angle_step_deg"].get<double>(), angle_step, 1e-15);
    for (const nlohmann::json& row : dims) {
        const bool backset = row["name"] == "link_backset_angle";
        EXPECT_NEAR(row["step"].get<double>(), backset ? angle_step : length_step, 1e-15)
            << row["name"];
    }

    // the figures as drawn are calc's, to the last bit
    nlohmann::json calc = nlohmann::json::parse(
        run_valvegear(dir, "calc Atla --angle 20 --json" + data_option()).out);
    for (const char* end : {"head_end", "crank_end"})
        for (const char* key : {"admission", "cut_off", "exhaust", "compression", "lead"})
            EXPECT_EQ(j["settings"][0]["as_drawn"][end][key].get<double>(),
                      calc[end][key].get<double>())
                << end << " " << key;
}

// Each asked cut-off gives the forward-gear notch whose mean cut-off it is, after the angle
// asked; one the gear cannot reach is named and ends the run with status 3.
TEST(SensitivityCommand, CutOffsAskedAreTheNotchesOfThoseMeanCutOffs) {
    std::string dir = make_temp_dir();
    ProgramRun run =
        run_valvegear(dir, "sensitivity Atla --angle -10 --cutoffs 25,75 --json" + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json settings = nlohmann::json::parse(run.out)["settings"];
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0]["lifting_arm_angle_deg"], -10.0);
    EXPECT_TRUE(settings[0]["asked_cut_off"].is_null());
    for (size_t i = 1; i <= 2; ++i) {
        const nlohmann::json& drawn = settings[i]["as_drawn"];
        double mean = (drawn["head_end"]["cut_off"].get<double>() +
                       drawn["crank_end"]["cut_off"].get<double>()) /
                      2;
        EXPECT_NEAR(mean, settings[i]["asked_cut_off"].get<double>(), 1e-7);
        EXPECT_GT(settings[i]["lifting_arm_angle_deg"].get<double>(), 0);
    }
    // the Atlantic's table: 25 % between 0 and 5 deg, 75 % between 20 and 25 deg
    EXPECT_LT(settings[1]["lifting_arm_angle_deg"].get<double>(), 5);
    EXPECT_GT(settings[2]["lifting_arm_angle_deg"].get<double>(), 20);

    ProgramRun beyond =
        run_valvegear(dir, "sensitivity Atla --cutoffs 25,99 --csv" + data_option());
    EXPECT_EQ(beyond.status, 3);
    EXPECT_NE(beyond.err.find("a cut-off of 99 % cannot be reached in forward gear"),
              std::string::npos)
        << beyond.err;
    EXPECT_EQ(lines_of(beyond.out).size(), 23u); // the 25 % notch is still given

    // full gear at the end of the range, or where the die meets the slot's end
    struct Full {
        std::string limits;
        double angle; // NaN: inside the slot, short of the range
    };
    for (const Full& f :
         {Full{"--range -20:22", 22.0}, Full{"--range -20:22 --link-slot 3", NAN}}) {
        SCOPED_TRACE(f.limits);
        ProgramRun full = run_valvegear(dir, "sensitivity Atla --cutoffs full --json " + f.limits +
                                                 data_option());
        ASSERT_EQ(full.status, 0) << full.err;
        const nlohmann::json at = nlohmann::json::parse(full.out)["settings"][0];
        EXPECT_EQ(at["asked_cut_off"], "full");
        double angle = at["lifting_arm_angle_deg"].get<double>();
        if (std::isnan(f.angle)) {
            EXPECT_GT(angle, 0);
            EXPECT_LT(angle, 22);
        } else {
            EXPECT_EQ(angle, f.angle);
        }
    }
}

TEST(SensitivityCommand, BadInputIsRefused) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"sensitivity Atla --angle 95" + data_option(), "--angle 95: the lifting arm turns"},
        {"sensitivity Atla --angle x" + data_option(), "'x' is not an angle"},
        {"sensitivity Nope --angle 5" + data_option(), "no engine in"},
        {"sensitivity Atla --angle 5 --csv --json" + data_option(), "--csv excludes --json"},
        {"sensitivity Atla" + data_option(), "sensitivity needs --angle, --cutoffs or both"},
        {"sensitivity Atla --cutoffs 25,100" + data_option(), "'100' is not a cut-off in %"},
        {"sensitivity Atla --cutoffs 0" + data_option(), "'0' is not a cut-off in %"},
        {"sensitivity Atla --cutoffs 25,,50" + data_option(), "'' is not a cut-off"},
        {"sensitivity Atla --cutoffs 25% " + data_option(), "'25%' is not a cut-off"},
        {"sensitivity Atla --cutoffs 25,full" + data_option(),
         "full gear needs --range BACK:FORWARD or --link-slot HALF_LENGTH"},
        {"sensitivity Atla --cutoffs full --range 5:20" + data_option(), "--range must be"},
        {"sensitivity Atla --cutoffs full --link-slot -1" + data_option(),
         "--link-slot needs a positive number"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir)); // nothing written, results.txt least of all
}

TEST(SensitivityCommand, AGearThatCannotBePlacedEndsWithStatusThree) {
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.radius_rod_length *= 1.2; // misses the link arc
    EngineRecord record{};
    std::strncpy(record.name, "Long rod", ENGINE_NAME_SIZE - 1);
    record.dimensions = dims;
    std::string dir = make_temp_dir(), error;
    ASSERT_TRUE(write_records_atomically(dir + "/engines.dat", {record}, error)) << error;
    ProgramRun run = run_valvegear(dir, "sensitivity Long --angle 20 --data engines.dat");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("cannot be placed at some crank positions at 20 deg"), std::string::npos)
        << run.err;
}
} // namespace
