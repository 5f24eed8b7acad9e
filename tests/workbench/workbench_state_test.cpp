// Tests of the workbench without its window: opening an engine, changes with undo and redo,
// the reset, the settings of the sweep, and the save into the data file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"
#include "workbench/workbench_state.h"

namespace fs = std::filesystem;

namespace {
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

std::string copy_of_examples(const std::string& dir) {
    std::string path = dir + "/tor_data.dat";
    fs::copy_file(EXAMPLES, path);
    return path;
}

Workbench opened(const std::string& path, const std::string& name) {
    Workbench w;
    std::string error;
    EXPECT_TRUE(open_workbench(w, path, name, error)) << error;
    return w;
}

TEST(WorkbenchStateTest, OpensTheEngineOfTheExactNameElseByItsFirstFourLetters) {
    std::string dir = make_temp_dir();
    std::string path = dir + "/tor_data.dat";
    std::vector<EngineRecord> records(3);
    std::strcpy(records[0].name, "Atlantic");
    std::strcpy(records[1].name, "Atlantic tuned");
    std::strcpy(records[2].name, "Mogul");
    for (size_t k = 0; k < records.size(); ++k)
        records[k].dimensions.stroke = double(k + 1);
    std::string error;
    ASSERT_TRUE(write_records_atomically(path, records, error)) << error;
    struct Case {
        const char* asked;
        const char* taken;
    } cases[] = {{"Atlantic tuned", "Atlantic tuned"},
                 {"Atla", "Atlantic"},
                 {"Atlantic 2", "Atlantic"},
                 {"Mogul", "Mogul"},
                 {"", "Atlantic"}};
    for (const Case& c : cases) {
        Workbench w = opened(path, c.asked);
        EXPECT_EQ(w.name, c.taken) << c.asked;
        EXPECT_EQ(w.stored.stroke, w.dims.stroke);
        EXPECT_FALSE(has_unsaved_changes(w));
    }
    Workbench w;
    EXPECT_FALSE(open_workbench(w, path, "Pacific", error));
    EXPECT_EQ(error,
              "no engine in " + path +
                  " matches 'Pacific'; stored engines:\n  Atlantic\n  Atlantic tuned\n  Mogul");
    // a data file that is not there yet holds no engines: a blank one, not stored
    Workbench blank = opened(dir + "/new.dat", "");
    EXPECT_FALSE(blank.data_file_exists);
    EXPECT_EQ(blank.stored_index, -1);
    EXPECT_TRUE(has_unsaved_changes(blank));
    // but an engine asked for in a file that is not there is the file's absence, said so
    Workbench none;
    EXPECT_FALSE(open_workbench(none, "/nonexistent", "Atlantic", error));
    EXPECT_EQ(error, "/nonexistent: no such data file (without a name the workbench starts a new "
                     "engine, to be stored there)");
}

TEST(WorkbenchStateTest, UndoAndRedoWalkTheChangesBackAndForth) {
    Workbench w = opened(EXAMPLES, "Atlantic");
    const DimensionSet start = w.dims;
    // a drag is one change however many values it passes through
    begin_change(w);
    for (double v : {3.1, 3.2, 3.3, 3.4})
        set_dimension(w, 8, v);
    end_change(w);
    change_dimension(w, 17, 1.5);
    change_dimension(w, 17, 1.5); // the same value again: no change
    begin_change(w);              // a drag that comes back where it began: no change
    set_dimension(w, 9, 70);
    set_dimension(w, 9, 62);
    end_change(w);
    ASSERT_EQ(w.undo_steps.size(), 2u);
    EXPECT_TRUE(dimension_changed(w, 8));
    EXPECT_FALSE(dimension_changed(w, 9));

    ASSERT_TRUE(undo(w));
    EXPECT_EQ(w.dims.steam_lap, 1.375);
    EXPECT_EQ(w.dims.link_backset_angle, 3.4);
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(std::memcmp(&w.dims, &start, sizeof start), 0);
    EXPECT_FALSE(undo(w));
    ASSERT_TRUE(redo(w));
    ASSERT_TRUE(redo(w));
    EXPECT_EQ(w.dims.steam_lap, 1.5);
    EXPECT_FALSE(redo(w));
    // a new change after an undo drops what could have been redone
    ASSERT_TRUE(undo(w));
    change_dimension(w, 19, 2.5);
    EXPECT_FALSE(redo(w));
    // an undo in the middle of a drag closes the drag first and takes it back
    begin_change(w);
    set_dimension(w, 1, 30);
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(w.dims.stroke, 28);
    EXPECT_FALSE(w.change_open);
}

TEST(WorkbenchStateTest, ResetGoesBackToTheStoredValueAsAChangeOfItsOwn) {
    Workbench w = opened(EXAMPLES, "Mogul");
    change_dimension(w, 2, 5);
    change_dimension(w, 3, 50);
    reset_dimension(w, 2);
    EXPECT_FALSE(dimension_changed(w, 2));
    EXPECT_TRUE(dimension_changed(w, 3));
    reset_all(w);
    EXPECT_FALSE(has_unsaved_changes(w));
    ASSERT_EQ(w.undo_steps.size(), 4u);
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(w.dims.link_pivot_x, 50);
    EXPECT_EQ(w.dims.return_crank_radius, 4.5);
}

TEST(WorkbenchStateTest, ManyValuesAtOnceAreOneStepAndAnOpenDragIsClosedFirst) {
    Workbench w = opened(EXAMPLES, "Mogul");
    DimensionSet tuned = w.dims;
    tuned.link_backset_angle = 4.25;
    tuned.return_crank_radius = 4.75;
    begin_change(w);
    set_dimension(w, 0, 130); // a drag still open
    change_all_dimensions(w, tuned);
    EXPECT_EQ(std::memcmp(&w.dims, &tuned, sizeof tuned), 0);
    ASSERT_EQ(w.undo_steps.size(), 2u); // the drag, then the whole set
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(w.dims.connecting_rod_length, 130);
    EXPECT_EQ(w.dims.link_backset_angle, w.stored.link_backset_angle);
    EXPECT_EQ(w.dims.return_crank_radius, w.stored.return_crank_radius);
    ASSERT_TRUE(redo(w));
    EXPECT_EQ(std::memcmp(&w.dims, &tuned, sizeof tuned), 0);
    change_all_dimensions(w, tuned); // the same values again: no step
    EXPECT_EQ(w.undo_steps.size(), 2u);
}

TEST(WorkbenchStateTest, TheHistoryKeepsItsNewestChanges) {
    Workbench w = opened(EXAMPLES, "Mogul");
    for (size_t k = 1; k <= UNDO_LIMIT + 5; ++k)
        change_dimension(w, 0, 100.0 + static_cast<double>(k));
    EXPECT_EQ(w.undo_steps.size(), UNDO_LIMIT);
    while (undo(w)) {
    }
    EXPECT_EQ(w.dims.connecting_rod_length, 105); // the five oldest changes are gone
}

TEST(WorkbenchStateTest, SweepSettingsRunFromEndToEndAndTheNotchStaysWithinTheArm) {
    Workbench w;
    std::vector<double> s = sweep_settings(w);
    ASSERT_EQ(s.size(), 41u);
    for (int i = 0; i <= 40; ++i)
        EXPECT_EQ(s[static_cast<size_t>(i)], -20 + i);
    set_sweep_range(w, -25, 15);
    s = sweep_settings(w);
    EXPECT_EQ(s.front(), -25);
    EXPECT_EQ(s[1], -24);
    EXPECT_EQ(s.back(), 15);
    set_sweep_range(w, 10, 10); // empty: kept as it was
    set_sweep_range(w, 5, -5);  // reversed: kept as it was
    EXPECT_EQ(w.sweep_from_deg, -25);
    set_sweep_range(w, -200, 0.3);
    EXPECT_EQ(w.sweep_from_deg, -90);
    EXPECT_EQ(sweep_settings(w)[20], -44.85); // on the billionth-degree grid
    set_notch(w, 120);
    EXPECT_EQ(w.notch_deg, 90);
    set_notch(w, std::nan(""));
    EXPECT_EQ(w.notch_deg, 0);
}

// The data file that `records import` makes of a copy of path with this engine.
std::string imported(const std::string& dir, const std::string& path, const std::string& name,
                     const DimensionSet& dims) {
    nlohmann::ordered_json doc, values;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        values[DIMENSIONS[k].name] = dimension(dims, k);
    doc["engines"] = {{{"name", name}, {"dimensions", values}}};
    std::string json = dir + "/engine.json", copy = dir + "/imported.dat";
    std::FILE* f = std::fopen(json.c_str(), "w");
    std::fputs(doc.dump().c_str(), f);
    std::fclose(f);
    fs::remove(copy);
    if (fs::exists(path)) fs::copy_file(path, copy);
    ProgramRun run = run_valvegear(dir, "records import engine.json --data imported.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    return read_file_bytes(copy);
}

TEST(WorkbenchStateTest, SavedEnginesAreTheBytesTheImportWrites) {
    std::string dir = make_temp_dir();
    std::string path = copy_of_examples(dir);
    Workbench w = opened(path, "Atlantic");
    change_dimension(w, 8, 3.75);
    change_dimension(w, 17, 1.3125);

    // under its own name: the record is replaced where it stands
    std::string expected = imported(dir, path, "Atlantic", w.dims);
    SaveOutcome out = save_engine(w, "Atlantic");
    ASSERT_TRUE(out.saved) << out.message;
    EXPECT_EQ(read_file_bytes(path), expected);
    EXPECT_FALSE(has_unsaved_changes(w));
    EXPECT_EQ(out.message, "Stored Atlantic as record 1 of " + path);
    EXPECT_EQ(w.undo_steps.size(), 2u); // the history outlives the save

    // under a new name: appended, and it is now the engine in hand
    change_dimension(w, 9, 64);
    expected = imported(dir, path, "Bantam", w.dims);
    out = save_engine(w, "Bantam");
    ASSERT_TRUE(out.saved) << out.message;
    EXPECT_EQ(read_file_bytes(path), expected);
    EXPECT_EQ(w.name, "Bantam");
    EXPECT_EQ(w.stored_index, static_cast<int>(w.engines.size()) - 1);
    EXPECT_EQ(out.warning, "");

    // a name whose first four letters choose an earlier engine is stored, with a warning
    out = save_engine(w, "Atlantic tuned");
    ASSERT_TRUE(out.saved);
    EXPECT_NE(out.warning.find("record 1, \"Atlantic\", comes first"), std::string::npos)
        << out.warning;

    // and into a data file that is not there yet, which the save makes
    std::string fresh = dir + "/fresh.dat";
    Workbench blank = opened(fresh, "");
    change_dimension(blank, 1, 24);
    expected = imported(dir, fresh, "First", blank.dims);
    ASSERT_TRUE(save_engine(blank, "First").saved);
    EXPECT_EQ(read_file_bytes(fresh), expected);
}

TEST(WorkbenchStateTest, ASaveThatCannotBeMadeChangesNothing) {
    std::string dir = make_temp_dir();
    std::string path = copy_of_examples(dir);
    const std::string before = read_file_bytes(path);
    Workbench w = opened(path, "Mogul");
    change_dimension(w, 8, 4);
    const char* bad_names[] = {"", "a name far longer than twenty-nine", "tab\there"};
    for (const char* name : bad_names) {
        SaveOutcome out = save_engine(w, name);
        EXPECT_FALSE(out.saved) << name;
        EXPECT_EQ(out.message.rfind("Not stored: ", 0), 0u) << out.message;
    }
    if (geteuid() != 0) { // root may write a read-only file
        chmod(path.c_str(), 0444);
        SaveOutcome out = save_engine(w, "Mogul");
        EXPECT_FALSE(out.saved);
        EXPECT_EQ(out.message, "Not stored: " + path + ": Permission denied");
        chmod(path.c_str(), 0644);
    }
    Workbench folder = opened(path, "Mogul");
    folder.data_path = dir; // a folder where the data file should be
    EXPECT_EQ(save_engine(folder, "Mogul").message, "Not stored: " + dir + ": not a regular file");
    EXPECT_EQ(read_file_bytes(path), before);
    EXPECT_TRUE(has_unsaved_changes(w));
}

constexpr int BACKSET = 8, STEAM_LAP = 17, PORT_WIDTH = 19;

// Another writer's change to the record since the window read it is never overwritten: the
// save writes nothing and says what differs, and each answer stores what it says.
TEST(WorkbenchStateTest, ASaveNeverUndoesAnotherWritersChange) {
    std::string dir = make_temp_dir();
    std::string path = copy_of_examples(dir);
    Workbench w = opened(path, "Atlantic");
    const DimensionSet loaded = w.dims;

    // a records import of port width 2.5 meanwhile, and a save without an edit
    DimensionSet theirs = loaded;
    dimension(theirs, PORT_WIDTH) = 2.5;
    const std::string after_import = imported(dir, path, "Atlantic", theirs);
    fs::copy_file(dir + "/imported.dat", path, fs::copy_options::overwrite_existing);
    SaveOutcome out = save_engine(w, "Atlantic");
    EXPECT_FALSE(out.saved);
    ASSERT_TRUE(out.conflict);
    EXPECT_EQ(out.message, "Not stored: another program changed Atlantic (1 value differs)");
    EXPECT_EQ(out.conflict->differing, std::vector<int>{PORT_WIDTH});
    EXPECT_EQ(out.conflict->take_theirs, std::vector<bool>{true}); // only they changed it
    EXPECT_EQ(read_file_bytes(path), after_import);

    // an edit of mine elsewhere and of the same value: theirs stays theirs unless chosen
    change_dimension(w, BACKSET, 23);
    change_dimension(w, PORT_WIDTH, 2.25);
    out = save_engine(w, "Atlantic");
    ASSERT_TRUE(out.conflict);
    EXPECT_EQ(out.conflict->differing, (std::vector<int>{BACKSET, PORT_WIDTH}));
    EXPECT_EQ(out.conflict->take_theirs, (std::vector<bool>{false, false}));
    out.conflict->take_theirs[1] = true; // their port width, my backset
    SaveConflict chosen = *out.conflict;
    out = store_chosen(w, chosen);
    ASSERT_TRUE(out.saved) << out.message;
    DimensionSet merged = theirs;
    dimension(merged, BACKSET) = 23;
    EXPECT_EQ(read_file_bytes(path), imported(dir, path, "Atlantic", merged));
    EXPECT_FALSE(has_unsaved_changes(w));

    // a third writer between the question and the answer is asked about again
    Workbench other = opened(path, "Atlantic");
    change_dimension(other, STEAM_LAP, 1.0);
    ASSERT_TRUE(save_engine(other, "Atlantic").saved);
    const std::string by_other = read_file_bytes(path);
    out = store_chosen(w, chosen);
    ASSERT_TRUE(out.conflict);
    EXPECT_EQ(out.conflict->differing, std::vector<int>{STEAM_LAP});
    EXPECT_EQ(read_file_bytes(path), by_other);

    // keeping theirs takes the stored record as the engine in hand, as a change undone again
    out = keep_theirs(w, *out.conflict);
    EXPECT_EQ(dimension(w.dims, STEAM_LAP), 1.0);
    EXPECT_FALSE(has_unsaved_changes(w));
    EXPECT_EQ(read_file_bytes(path), by_other);
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(dimension(w.dims, STEAM_LAP), dimension(loaded, STEAM_LAP));
}

// A record stored or removed by another writer, and a data file gone from under the window.
TEST(WorkbenchStateTest, ARecordOrFileThatCameOrWentIsSaidBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        const char* opened;  // the engine the window holds
        const char* save_as; // the name saved under
        void (*meanwhile)(const std::string& dir, const std::string& path);
        const char* message;
        bool theirs_stored;
    } const cases[] = {
        {"the record removed", "Mogul", "Mogul",
         [](const std::string& dir, const std::string&) {
             EXPECT_EQ(run_valvegear(dir, "records delete Mogul").status, 0);
         },
         "Not stored: another program removed Mogul", false},
        {"a record of the new name stored", "Mogul", "Bantam",
         [](const std::string&, const std::string& path) {
             Workbench other = opened(path, "Mogul");
             ASSERT_TRUE(save_engine(other, "Bantam").saved);
         },
         "Not stored: another program stored an engine named Bantam", true},
        {"the data file moved", "Mogul", "Mogul",
         [](const std::string& dir, const std::string& path) {
             fs::rename(path, dir + "/moved.dat");
         },
         "Not stored: the data file was moved or removed since it was read", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        std::string path = copy_of_examples(dir);
        Workbench w = opened(path, c.opened);
        change_dimension(w, PORT_WIDTH, 3.5);
        c.meanwhile(dir, path);
        const bool there = fs::exists(path);
        const std::string before = there ? read_file_bytes(path) : "";
        SaveOutcome out = save_engine(w, c.save_as);
        EXPECT_EQ(out.message, c.message);
        ASSERT_TRUE(out.conflict);
        EXPECT_EQ(out.conflict->theirs_stored, c.theirs_stored);
        EXPECT_EQ(fs::exists(path), there);
        if (there) {
            EXPECT_EQ(read_file_bytes(path), before);
        }

        // storing mine over it, or into a new data file, once asked
        out = store_chosen(w, *out.conflict);
        ASSERT_TRUE(out.saved) << out.message;
        EXPECT_EQ(w.engines[static_cast<size_t>(w.stored_index)].name, std::string(c.save_as));
        EXPECT_EQ(dimension(w.engines[static_cast<size_t>(w.stored_index)].dimensions, PORT_WIDTH),
                  3.5);
    }
}

} // namespace
