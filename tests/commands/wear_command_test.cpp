// Tests of the wear command: the clearances from the options over the sheet's pins section, the
// refusals that name the figure, and the three outputs naming the same figures.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace {
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

// The leading space lets the result be appended straight to an argument string, and the quoting
// keeps a source path with spaces as one shell argument.
std::string data_option() {
    return " --data " + shell_quote(EXAMPLES);
}

// A sheet of the Atlantic with these pins, written into dir as worn.json.
void write_worn_sheet(const std::string& dir, const nlohmann::json& pins) {
    // ordered_json keeps insertion order, so the dimensions are written in the order of
    // DIMENSIONS; plain json would sort them by name.
    nlohmann::ordered_json dims;
    const DimensionSet d = example_engine("Atlantic").dimensions;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dims[DIMENSIONS[k].name] = dimension(d, k);
    nlohmann::ordered_json engine = {{"name", "Worn"}, {"dimensions", dims}, {"pins", pins}};
    // A braced list made up of string-and-value pairs becomes an object, while {engine} holds no
    // such pair and becomes an array of one. That engine is the engines[0] a refusal names.
    nlohmann::ordered_json sheet = {{"version", 1}, {"engines", {engine}}};
    // The stream is a temporary, closed at the end of this statement, so the sheet is complete on
    // disk before a caller starts the program.
    std::ofstream(dir + "/worn.json", std::ios::binary) << sheet.dump(2);
}

nlohmann::json json_of(const ProgramRun& run) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed run the parse still goes ahead, and throws if the
    // output is not JSON.
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}
} // namespace

TEST(WearCommand, RefusesABadClearanceNamingIt) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The refusal is compared whole, so the names, their order and the separators must match the
    // program's list exactly.
    const std::string joints = "return_crank_pin, eccentric_rod_to_link, die_block, "
                               "radius_rod_to_lever, lever_to_union_link, "
                               "union_link_to_crosshead_arm, lever_to_valve_spindle, "
                               "lifting_arm_to_radius_rod";
    // nan has its own case because every ordered comparison with it is false: a plain test for
    // less than 0 would let it through. The last two cases repeat a clearance across two options
    // and within the values of one option.
    const Case cases[] = {
        {"--pin-clearance -0.001", "valvegear: --pin-clearance: a radial clearance must be a "
                                   "length of 0 or more, not '-0.001'\n"},
        {"--pin-clearance die_block=-1", "valvegear: --pin-clearance die_block: a radial "
                                         "clearance must be a length of 0 or more, not '-1'\n"},
        {"--pin-clearance die_block=nan", "valvegear: --pin-clearance die_block: a radial "
                                          "clearance must be a length of 0 or more, not 'nan'\n"},
        {"--pin-clearance die=0.01",
         "valvegear: --pin-clearance: 'die' is no joint (the joints: " + joints + ")\n"},
        {"--pin-clearance 0.01 --pin-clearance 0.02",
         "valvegear: --pin-clearance gives the clearance of every joint twice\n"},
        {"--pin-clearance die_block=0.01 die_block=0.02",
         "valvegear: --pin-clearance gives die_block twice\n"},
    };
    const std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run =
            run_valvegear(dir, "wear Atla --angles 10:10:1 " + c.arguments + data_option());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        // A refused run leaves standard output empty, so no partial figures can be taken for a
        // result.
        EXPECT_EQ(run.out, "");
    }
    // The 0.004 for all is valid, so the refusal has to come from the joint's own entry and give
    // its path in the sheet.
    write_worn_sheet(dir, {{"all", 0.004}, {"die_block", -0.01}});
    ProgramRun run = run_valvegear(dir, "wear worn.json --angles 10:10:1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("engines[0].pins.die_block: must be 0 or more, not -0.01"),
              std::string::npos)
        << run.err;
}

// The sheet's clearances, a typed one for all replacing the whole section, and a typed joint
// replacing that joint's alone.
TEST(WearCommand, TheOptionsGoOverTheSheetsPins) {
    const std::string dir = make_temp_dir();
    write_worn_sheet(dir, {{"all", 0.004}, {"die_block", 0.01}});
    struct Case {
        std::string options;
        double die_block, return_crank_pin;
    };
    // With 0.002 typed for all, die_block loses the sheet's 0.01 as well. A typed 0 counts as a
    // given clearance and does not fall back to the sheet's 0.004. In the last case the typed
    // joint wins over the typed value for all, giving 0.02 beside 0.002.
    const Case cases[] = {
        {"", 0.01, 0.004},
        {"--pin-clearance 0.002", 0.002, 0.002},
        {"--pin-clearance return_crank_pin=0", 0.01, 0},
        {"--pin-clearance 0.002 --pin-clearance die_block=0.02", 0.02, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        nlohmann::json j =
            json_of(run_valvegear(dir, "wear worn.json --angles 10:10:1 --json " + c.options));
        EXPECT_EQ(j["pin_clearances"]["die_block"], c.die_block);
        EXPECT_EQ(j["pin_clearances"]["return_crank_pin"], c.return_crank_pin);
    }
}

// The text, CSV and JSON of the same notches name the same figures, the gear as new is events'
// to the last bit, and the envelope's edges lie the largest half width apart at most.
TEST(WearCommand, TheOutputsAgreeAndTheNewGearIsEvents) {
    const std::string dir = make_temp_dir();
    // The range runs from -20 to 20 in steps of 40, which gives two notches, one at each end.
    const std::string asked = "wear Paci --angles -20:20:40 --pin-clearance 0.004" + data_option();
    nlohmann::json j = json_of(run_valvegear(dir, asked + " --json"));
    nlohmann::json events =
        json_of(run_valvegear(dir, "events Paci --angles -20:20:40 --json" + data_option()));
    ProgramRun csv = run_valvegear(dir, asked + " --csv");
    // ASSERT stops the test here, since the indexing below needs the full set of lines.
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::vector<std::string> lines = lines_of(csv.out);
    ASSERT_EQ(j["notches"].size(), 2u);
    ASSERT_EQ(lines.size(), 1 + 2 * 3 * 2u); // a header, then notch by edge by end
    std::vector<std::string> names;
    {
        std::istringstream in(lines[0]);
        // Splitting at each comma takes no account of quotes, and getline yields nothing after a
        // trailing comma. Names and fields must therefore hold no commas, and the last column must
        // not be empty, or the size check below fails.
        for (std::string name; std::getline(in, name, ',');)
            names.push_back(name);
    }
    for (size_t n = 0; n < 2; ++n) {
        const nlohmann::json& notch = j["notches"][n];
        EXPECT_EQ(notch["new"]["head_end"], events["notches"][n]["head_end"]);
        EXPECT_EQ(notch["new"]["crank_end"], events["notches"][n]["crank_end"]);
        EXPECT_EQ(notch["joints"].size(), 8u);
        // The two edges may be up to twice the half width apart; the 1e-15 allows for rounding in
        // the subtraction.
        const double half = notch["largest_half_width"];
        for (size_t i = 0; i < 181; ++i)
            EXPECT_LE(notch["envelope"]["upper"][i].get<double>() -
                          notch["envelope"]["lower"][i].get<double>(),
                      2 * half + 1e-15);
        for (size_t row = 0; row < 6; ++row) {
            std::istringstream in(lines[1 + 6 * n + row]);
            std::vector<std::string> fields;
            for (std::string field; std::getline(in, field, ',');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), names.size());
            const char* edge = row < 2 ? "new" : row < 4 ? "upper" : "lower";
            const char* end = row % 2 == 0 ? "head_end" : "crank_end";
            EXPECT_EQ(fields[5], edge);
            EXPECT_EQ(fields[6], end);
            for (const char* figure : {"cut_off", "lead", "max_opening", "compression"}) {
                auto k = static_cast<size_t>(std::find(names.begin(), names.end(), figure) -
                                             names.begin());
                // Exact equality holds only if the CSV prints enough digits for each double to be
                // read back unchanged.
                EXPECT_EQ(std::stod(fields[k]), notch[edge][end][figure].get<double>())
                    << edge << " " << end << " " << figure;
            }
            // A joint's travel cost belongs to the notch, not to an edge or end, so the same value
            // is expected in all six rows.
            for (const nlohmann::json& joint : notch["joints"]) {
                std::string column = "travel_cost_" + joint["name"].get<std::string>();
                auto k = static_cast<size_t>(std::find(names.begin(), names.end(), column) -
                                             names.begin());
                // A name that is not found gives k equal to names.size(), and fields[k] would then
                // read past the end.
                ASSERT_LT(k, names.size()) << column;
                EXPECT_EQ(std::stod(fields[k]), joint["travel_cost"].get<double>()) << column;
            }
        }
    }
    ProgramRun text = run_valvegear(dir, asked);
    ASSERT_EQ(text.status, 0) << text.err;
    // An equal clearance at all joints is reported once as "every joint", not joint by joint.
    EXPECT_NE(text.out.find("Pins worn to a radial clearance of: every joint 0.004"),
              std::string::npos);
}
