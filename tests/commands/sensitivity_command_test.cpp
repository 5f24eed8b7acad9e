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

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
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
    EXPECT_EQ(csv_lines[0].substr(0, 53), "lifting_arm_angle_deg,dimension,step,influence,agrees");
    nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& dims = j["settings"][0]["dimensions"];
    ASSERT_EQ(dims.size(), 22u);
    for (size_t i = 0; i < dims.size(); ++i) {
        std::string name = dims[i]["name"];
        EXPECT_EQ(first_word(rows[7 + i]), name);
        EXPECT_EQ(csv_lines[1 + i].substr(0, 4 + name.size()), "20," + name + ",");
        if (i > 0) {
            EXPECT_GE(dims[i - 1]["influence"].get<double>(), dims[i]["influence"].get<double>());
        }
    }
    EXPECT_EQ(dims[0]["name"], "steam_lap"); // the lap moves cut-off most, 16.8 % per inch

    // the figures as drawn are calc's, to the last bit
    nlohmann::json calc = nlohmann::json::parse(
        run_valvegear(dir, "calc Atla --angle 20 --json" + data_option()).out);
    for (const char* end : {"head_end", "crank_end"})
        for (const char* key : {"admission", "cut_off", "exhaust", "compression", "lead"})
            EXPECT_EQ(j["settings"][0]["as_drawn"][end][key].get<double>(),
                      calc[end][key].get<double>())
                << end << " " << key;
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
        {"sensitivity Atla" + data_option(), "--angle is required"},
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
