// The workbench's cylinder and reverser group: its values changed, undone and reset with the
// dimensions, refused beyond the sheet's limits, calculated on, and saved with the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/notch.h"
#include "support/example_engines.h"
#include "workbench/cylinder_reverser.h"
#include "workbench/recalculation.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;

// read_file_bytes gives "" for a file it cannot read, and parsing that throws, so a missing file
// fails the test here.
nlohmann::json json_of(const std::string& path) {
    return nlohmann::json::parse(read_file_bytes(path));
}

// The stored Atlantic of the examples, opened from a data file of its own.
Workbench stored_atlantic(const std::string& dir) {
    // Saves write beside the data file, so the copy keeps the examples unchanged. copy_file throws
    // when the target exists, so each folder serves one call.
    fs::copy_file(SOURCE + "/examples/tor_data.dat", dir + "/tor_data.dat");
    Workbench w;
    std::string error;
    // An ASSERT would not compile in a function that returns a value, so a failed opening is
    // reported and the test goes on.
    EXPECT_TRUE(open_workbench(w, dir + "/tor_data.dat", "Atlantic", error)) << error;
    return w;
}
} // namespace

// Four steps are made in turn (inclination, stroke, drag, forward end), and the undos must take
// them back in reverse, whether a step came from the group or from the dimensions.
TEST(CylinderReverserGroup, ChangesAreStepsOfTheOneHistory) {
    const std::string dir = make_temp_dir();
    Workbench w = stored_atlantic(dir);
    EXPECT_EQ(group_value(w, FIELD_INCLINATION), 0);
    EXPECT_EQ(group_value(w, FIELD_BACK), -20); // the opening sweep range
    EXPECT_EQ(change_group_value(w, FIELD_INCLINATION, 2), "");
    change_dimension(w, 1, 30); // the stroke, between the group's changes
    // a drag: several values, one step
    begin_change(w);
    // set_group_value leaves the step to begin_change and end_change, where change_group_value
    // makes its own. One undo must therefore go from 1.5 straight to 0, not to 1.0.
    for (double offset : {0.5, 1.0, 1.5})
        EXPECT_EQ(set_group_value(w, FIELD_OFFSET, offset), "");
    end_change(w);
    EXPECT_EQ(change_group_value(w, FIELD_FORWARD, 25), "");
    EXPECT_EQ(w.sweep_to_deg, 25); // the reverser's end is the sweep's
    EXPECT_TRUE(has_unsaved_changes(w));
    // The job is taken while all four changes are in force; the undos below would take its live
    // line away.
    const RecalculationJob job = recalculation_job(w);
    EXPECT_EQ(job.live_line.inclination_deg, 2);
    EXPECT_EQ(job.live_line.offset, 1.5);
    EXPECT_EQ(job.stored_line.inclination_deg, 0); // the stored engine's, behind it
    EXPECT_EQ(job.stored_line.offset, 0);

    ASSERT_TRUE(undo(w)); // the forward end
    EXPECT_EQ(w.sweep_to_deg, 20);
    ASSERT_TRUE(undo(w)); // the whole drag
    EXPECT_EQ(w.cylinder.offset, 0);
    ASSERT_TRUE(undo(w)); // the stroke
    EXPECT_EQ(w.dims.stroke, 28);
    EXPECT_EQ(w.cylinder.inclination_deg, 2);
    // Two redos bring back the stroke and then the drag, the reverse of the undos; the forward end
    // stays undone.
    ASSERT_TRUE(redo(w));
    ASSERT_TRUE(redo(w));
    EXPECT_EQ(w.cylinder.offset, 1.5);
    EXPECT_EQ(w.dims.stroke, 30);

    // A reset goes back to the stored value, here 0, and touches its own field alone, so the
    // inclination of 2 still counts as changed.
    reset_group_value(w, FIELD_OFFSET);
    EXPECT_EQ(w.cylinder.offset, 0);
    EXPECT_FALSE(group_value_changed(w, FIELD_OFFSET));
    EXPECT_TRUE(group_value_changed(w, FIELD_INCLINATION));
    ASSERT_TRUE(undo(w)); // the reset is a step too
    EXPECT_EQ(w.cylinder.offset, 1.5);
}

// The offset's limit is the rod less the crank radius, which is half the stroke: 120 - 28 / 2 =
// 106. It holds for either sign, so -105.9 is taken and 106 is refused.
TEST(CylinderReverserGroup, ValuesBeyondTheSheetsLimitsAreRefusedAndNotTaken) {
    const std::string dir = make_temp_dir();
    Workbench w = stored_atlantic(dir); // rod 120, stroke 28: the offset must stay under 106
    // The notch at 8 is there for the last case: a forward end of 7 is a valid angle in itself but
    // would leave the notch outside the range.
    w.sheet.reverser = SheetReverser{-20, 20, {{"running", 8}}};
    const struct {
        int field;
        double value;
        const char* problem; // the start of the reason; "" when taken
    } cases[] = {
        {FIELD_INCLINATION, 44.9, ""},
        {FIELD_INCLINATION, -45, "inclination -45 deg: the line of stroke must rise or fall"},
        {FIELD_INCLINATION, NAN, "inclination_deg: not a number"},
        {FIELD_OFFSET, -105.9, ""},
        {FIELD_OFFSET, 106, "offset 106: the crank cannot reach a dead centre"},
        {FIELD_BACK, 0, ""},
        {FIELD_BACK, 0.5, "back_deg 0.5: the reverser's back end is from -90 to 0"},
        {FIELD_BACK, -90.5, "back_deg -90.5: the reverser's back end is from -90 to 0"},
        {FIELD_FORWARD, 90, ""},
        {FIELD_FORWARD, -1, "forward_deg -1: the reverser's forward end is from 0"},
        {FIELD_FORWARD, 7, "reverser.notches[0].angle_deg: the notch at 8 lies outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << CYLINDER_REVERSER_FIELDS[c.field].name << " " << c.value);
        // A refused value must leave the field as it was, so the old value is kept for the
        // comparison, which also shows that NaN was not stored.
        const double before = group_value(w, c.field);
        const std::string problem = change_group_value(w, c.field, c.value);
        // Only the start of the reason is compared. An empty expected text matches any reason, so
        // the branches below also check whether there was one.
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << problem;
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(group_value(w, c.field), c.value);
            // Each case starts from the stored values: a back end left at 0 or an offset left at
            // -105.9 would otherwise carry over into the later cases.
            reset_group_value(w, c.field);
        } else {
            EXPECT_NE(problem, "");
            EXPECT_EQ(group_value(w, c.field), before);
        }
    }
    // the back end must stay below the forward end
    w.sheet.reverser->notches.clear();
    // With the notch gone the forward end can come down to 0. A back end of 0, taken in the table
    // above, is then refused because the two ends would meet.
    ASSERT_EQ(change_group_value(w, FIELD_FORWARD, 0), "");
    EXPECT_NE(change_group_value(w, FIELD_BACK, 0), "");
}

// The expected figures are worked directly with calculate_notch and must equal the job's exactly.
// The dimensions are left as stored, so one engine record serves both sweeps and just the cylinder
// line differs.
TEST(CylinderReverserGroup, TheCurvesAreOfTheLineInHand) {
    const std::string dir = make_temp_dir();
    Workbench w = stored_atlantic(dir);
    ASSERT_EQ(change_group_value(w, FIELD_INCLINATION, 3), "");
    ASSERT_EQ(change_group_value(w, FIELD_OFFSET, 8), "");
    w.compare = true;
    RecalculationJob job = recalculation_job(w);
    RecalculationResult r;
    ASSERT_TRUE(recalculate(job, r));
    EngineRecord engine{};
    engine.dimensions = w.dims;
    const CylinderLine line{3, 8};
    for (size_t k = 0; k < job.settings.size(); k += 10) {
        SCOPED_TRACE(job.settings[k]);
        NotchFigures live = calculate_notch(engine, line, job.settings[k], job.limits);
        NotchFigures stored = calculate_notch(engine, AXLE_LINE, job.settings[k], job.limits);
        for (int e = 0; e < EVENT_COUNT; ++e) {
            // NaN is unequal even to itself, so an event without a figure would fail the
            // comparison.
            if (std::isnan(live.events[e])) continue;
            EXPECT_EQ(r.live_sweep[k].events[e], live.events[e]);
            EXPECT_EQ(r.stored_sweep[k].events[e], stored.events[e]);
        }
        // The two lines must give different cut-offs, or the checks above would also pass if the
        // line had no effect.
        EXPECT_NE(live.events[HEAD_CUT_OFF], stored.events[HEAD_CUT_OFF]);
    }
    EXPECT_EQ(r.notch->line.inclination_deg, 3); // the gear is drawn on it
    EXPECT_EQ(r.notch->line.offset, 8);
}

// The same save is tried for both homes of the figures, first for a stored engine and then for a
// sheet of its own, each time reading the written file back.
TEST(CylinderReverserGroup, ASaveWritesTheLineAndTheRangeIntoTheSheetOrTheSectionsFile) {
    // a stored engine: into the sections file beside the data file
    const std::string dir = make_temp_dir();
    Workbench w = stored_atlantic(dir);
    ASSERT_EQ(change_group_value(w, FIELD_OFFSET, 1.25), "");
    ASSERT_EQ(change_group_value(w, FIELD_BACK, -18), "");
    SaveOutcome out = save_engine(w, "Atlantic");
    ASSERT_TRUE(out.saved) << out.message;
    nlohmann::json engine = json_of(dir + "/tor_data.sections.json")["engines"][0];
    // The whole section is compared, so the unchanged inclination must be written too and no other
    // key may appear.
    EXPECT_EQ(engine["cylinder"], nlohmann::json({{"inclination_deg", 0.0}, {"offset", 1.25}}));
    EXPECT_EQ(engine["reverser"]["back_deg"], -18.0);
    EXPECT_FALSE(has_unsaved_changes(w));
    EXPECT_FALSE(group_value_changed(w, FIELD_OFFSET));
    // A fresh workbench holds nothing from the session, so the offset and the back end it shows
    // must come from the files.
    Workbench again;
    std::string error;
    ASSERT_TRUE(open_workbench(again, dir + "/tor_data.dat", "Atlantic", error)) << error;
    EXPECT_EQ(again.cylinder.offset, 1.25);
    EXPECT_EQ(again.sweep_from_deg, -18);

    // a sheet: its cylinder's other figures kept
    const std::string sheet = dir + "/inclined.json";
    fs::copy_file(SOURCE + "/examples/inclined_cylinders.json", sheet);
    ASSERT_TRUE(open_workbench(w, dir + "/tor_data.dat", sheet, error)) << error;
    EXPECT_EQ(w.cylinder.inclination_deg, 1.9092);
    ASSERT_EQ(change_group_value(w, FIELD_INCLINATION, 2.5), "");
    out = save_engine(w, w.name);
    ASSERT_TRUE(out.saved) << out.message;
    // The expected sheet is the example with one number replaced, so equality proves that the save
    // kept all the rest. Parsed values are compared, which leaves layout and key order free.
    nlohmann::json expected = json_of(SOURCE + "/examples/inclined_cylinders.json");
    expected["engines"][0]["cylinder"]["inclination_deg"] = 2.5;
    EXPECT_EQ(json_of(sheet), expected);
}
