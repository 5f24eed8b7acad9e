// The workbench and the engine sheet: a sheet opened and saved back as it came, its reverser's
// range as the sweep range, and a stored engine's sections kept through a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/example_engines.h"
#include "workbench/workbench_state.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;

nlohmann::json json_of(const std::string& path) {
    return nlohmann::json::parse(read_file_bytes(path));
}
} // namespace

TEST(WorkbenchSheetTest, ASheetIsOpenedAndSavedBackAsItCame) {
    const std::string dir = make_temp_dir();
    const std::string sheet = dir + "/two.json";
    // the inclined Atlantic and, after it, the plain engines of the examples
    nlohmann::json two = json_of(SOURCE + "/examples/inclined_cylinders.json");
    two["engines"].push_back(json_of(SOURCE + "/examples/engines.json")["engines"][1]);
    std::ofstream(sheet) << two.dump(2);

    Workbench w;
    std::string error;
    ASSERT_TRUE(open_workbench(w, dir + "/tor_data.dat", sheet + "#Atlantic 1 in 30", error))
        << error;
    EXPECT_EQ(w.name, "Atlantic 1 in 30");
    ASSERT_TRUE(w.sheet.cylinder);
    EXPECT_EQ(w.sheet.cylinder->inclination_deg, 1.9092);
    EXPECT_EQ(w.sweep_from_deg, -20); // the reverser's range
    EXPECT_EQ(w.sweep_to_deg, 25);
    EXPECT_EQ(w.engines.size(), 2u);

    change_dimension(w, 1, 30);    // the stroke
    set_sweep_range(w, -20, 24.5); // narrower than the notches (-20 to 25): not the reverser's
    ASSERT_TRUE(save_engine(w, w.name).saved);
    EXPECT_EQ(json_of(sheet)["engines"][0]["reverser"], two["engines"][0]["reverser"]);
    w.sheet.reverser->notches.pop_back(); // the notches at 25 and -20
    w.sheet.reverser->notches.erase(w.sheet.reverser->notches.begin());
    set_sweep_range(w, -18, 8); // ends on the notch at 8
    SaveOutcome out = save_engine(w, w.name);
    ASSERT_TRUE(out.saved) << out.message;
    EXPECT_FALSE(fs::exists(dir + "/tor_data.dat")); // the data file is not touched
    nlohmann::json expected = two;
    expected["engines"][0]["dimensions"]["stroke"] = 30.0;
    expected["engines"][0]["reverser"]["back_deg"] = -18.0;
    expected["engines"][0]["reverser"]["forward_deg"] = 8.0;
    expected["engines"][0]["reverser"]["notches"].erase(3);
    expected["engines"][0]["reverser"]["notches"].erase(0);
    expected["engines"][1].erase("note");
    expected["engines"][1].erase("lifting_arm_range_deg"); // read as its reverser's range
    expected["engines"][1]["reverser"] = {{"back_deg", -20.0}, {"forward_deg", 20.0}};
    expected["engines"][1]["note"] = two["engines"][1]["note"];
    EXPECT_EQ(json_of(sheet), expected);
    EXPECT_FALSE(has_unsaved_changes(w));

    // a save under another name adds that engine to the sheet
    out = save_engine(w, "Atlantic copy");
    ASSERT_TRUE(out.saved) << out.message;
    EXPECT_EQ(json_of(sheet)["engines"].size(), 3u);
    EXPECT_EQ(json_of(sheet)["engines"][2]["cylinder"], expected["engines"][0]["cylinder"]);

    // values the sheet's cylinder cannot go with are not stored
    const std::string before = read_file_bytes(sheet);
    change_dimension(w, 0, 16); // a connecting rod of 16 less half the stroke is under the offset
    out = save_engine(w, w.name);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.message.substr(0, 29), "Not stored: cylinder.offset: ");
    EXPECT_EQ(read_file_bytes(sheet), before);

    Workbench bad;
    EXPECT_FALSE(open_workbench(bad, dir + "/tor_data.dat", sheet, error));
    EXPECT_EQ(error, sheet + " holds 3 engines: choose one as " + sheet +
                         "#NAME\n  Atlantic 1 in 30\n  Mogul\n  Atlantic copy");
}

TEST(WorkbenchSheetTest, AStoredEngineKeepsItsSectionsThroughASave) {
    const std::string dir = make_temp_dir();
    const std::string data = dir + "/tor_data.dat";
    fs::copy_file(SOURCE + "/examples/tor_data.dat", data);
    std::ofstream(dir + "/tor_data.sections.json")
        << R"({"engines": [{"name": "Mogul", "units": "in",
             "reverser": {"back_deg": -15, "forward_deg": 18}}]})";
    Workbench w;
    std::string error;
    ASSERT_TRUE(open_workbench(w, data, "Mogul", error)) << error;
    EXPECT_EQ(w.sweep_from_deg, -15);
    EXPECT_EQ(w.sweep_to_deg, 18);
    change_dimension(w, 1, 25);
    set_sweep_range(w, -16, 18);
    ASSERT_TRUE(save_engine(w, "Mogul").saved);
    const nlohmann::json sections = json_of(dir + "/tor_data.sections.json");
    ASSERT_EQ(sections["engines"].size(), 1u);
    EXPECT_EQ(sections["engines"][0]["units"], "in");
    EXPECT_EQ(sections["engines"][0]["reverser"]["back_deg"], -16.0);

    // an engine without sections, saved with the sweep range it opened with, gets none
    ASSERT_TRUE(open_workbench(w, data, "Atlantic", error)) << error;
    set_sweep_range(w, -20, 20);
    change_dimension(w, 1, 29);
    ASSERT_TRUE(save_engine(w, "Atlantic").saved);
    EXPECT_EQ(json_of(dir + "/tor_data.sections.json")["engines"].size(), 1u);

    // a sections file that cannot be read is said, and nothing is opened
    std::ofstream(dir + "/tor_data.sections.json") << "{\"engines\": 5}";
    Workbench broken;
    EXPECT_FALSE(open_workbench(broken, data, "Mogul", error));
    EXPECT_NE(error.find("mend or remove"), std::string::npos) << error;
}
