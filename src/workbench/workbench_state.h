// workbench/workbench_state.h: the workbench without its window: the engine in hand, its
// stored values, the changes that can be undone, the chosen notch and sweep, and the save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "core/state.h"
#include "workbench/dimension_table.h"
#include "workbench/recalculation.h"

constexpr int SWEEP_SETTING_COUNT = 41;      // settings of the live sweep, ends included
constexpr size_t UNDO_LIMIT = 1000;          // changes kept for undo; the oldest go first
constexpr double LIFTING_ARM_LIMIT_DEG = 90; // the lifting arm cannot turn past it

// What one step of the undo history holds: the dimensions, the line of stroke and the sweep
// range, which is the reverser's.
struct WorkbenchValues {
    DimensionSet dims{};
    CylinderLine cylinder{};
    double sweep_from_deg = -20;
    double sweep_to_deg = 20;
};

struct Workbench {
    std::string data_path;
    std::vector<EngineRecord> engines; // the data file's records at the last reading, file order
    bool data_file_exists = false;

    std::string name;      // the engine in hand
    int stored_index = -1; // its record in engines, or -1 when it is not stored yet
    DimensionSet stored{}; // its values as stored: reset and compare go back to them
    DimensionSet dims{};   // the values being worked on

    CylinderLine cylinder{};        // the line of stroke being worked on (the sheet's cylinder)
    CylinderLine stored_cylinder{}; // as stored
    double stored_from_deg = -20;   // the sweep range as the engine was opened or stored
    double stored_to_deg = 20;

    std::vector<WorkbenchValues> undo_steps; // the values before each change, oldest first
    std::vector<WorkbenchValues> redo_steps; // the values undone, last undone at the back
    bool change_open = false;                // a drag or an entry in progress
    WorkbenchValues change_start{};          // the values when it began

    double notch_deg = 10;  // the chosen lifting-arm setting, relative to mid gear
    int crank_position = 0; // the crank position the gear is drawn at
    double sweep_from_deg = -20;
    double sweep_to_deg = 20;
    bool compare = false; // the stored engine's curves drawn faint behind the live ones
    LengthUnits units = LengthUnits::ENGINE; // of the labels only: no value is converted
    CheckLimits limits{};                    // of the checks the warnings list

    // The engine sheet: what the engine in hand has beyond its dimensions (its name and
    // dimensions in sheet.engine are not kept up), and where a save writes it.
    EngineSheet sheet{};
    std::string sheet_path;                 // the sheet file opened, or "" for the data file
    std::vector<EngineSheet> sheet_engines; // that file's engines, or the data file's sections
};

// Reads the data file (a file that is not there yet holds no engines) and its sections file,
// and takes the engine of that exact name, else the first whose first four characters agree,
// else (name empty) the first record. A name that is a sheet argument ("FILE.json",
// "FILE.json#NAME") opens that sheet instead, whose engines stand for the stored ones and to
// which a save writes. The sweep range is the engine's reverser range where it has one. False
// with the reason (and the stored names) when there is none.
bool open_workbench(Workbench& w, const std::string& data_path, const std::string& name,
                    std::string& error);
// Takes record index of engines as the engine in hand; its history starts afresh.
void choose_engine(Workbench& w, int index);

// A change is opened, set any number of times, and closed as one step of the undo history
// (a whole drag, a whole entry). A change that ends where it began is no step.
void begin_change(Workbench& w);
void set_dimension(Workbench& w, int k, double value);
void end_change(Workbench& w);
// One whole change of one value.
void change_dimension(Workbench& w, int k, double value);
// Back to the stored value, as one change; reset_all for every value at once.
void reset_dimension(Workbench& w, int k);
void reset_all(Workbench& w);
// Every value at once as one change, as a tuned engine comes in.
void change_all_dimensions(Workbench& w, const DimensionSet& values);
// False when there is nothing to undo (or redo). An open change is closed first.
bool undo(Workbench& w);
bool redo(Workbench& w);

bool dimension_changed(const Workbench& w, int k); // differs from the stored value
bool has_unsaved_changes(const Workbench& w);

// A save that found the data file not as the window read it. Nothing was written.
struct SaveConflict {
    std::string name;              // the name being saved under
    bool file_gone = false;        // the data file was moved or removed since it was read
    bool loaded_stored = false;    // the record of the name, as the window read it
    DimensionSet loaded{};         //
    bool theirs_stored = false;    // the record as another writer left it
    DimensionSet theirs{};         //
    DimensionSet mine{};           // the values the save would have stored
    std::vector<int> differing;    // dimensions where theirs and mine differ, in record order
    std::vector<bool> take_theirs; // for each of differing: their value is kept
};

struct SaveOutcome {
    bool saved = false;
    std::string message; // what happened, or why nothing was stored
    std::string warning; // "" or why the stored name cannot be chosen by its first four letters
    std::optional<SaveConflict> conflict; // another writer's change, to be answered
};
// Stores the values in hand under name (the import's name rule) through the record file's
// store, with the engine's sections into the sections file, rereads the data file and makes
// the stored values these; the sweep range is saved as the reverser's range where it can be
// one (from at most 0 to at least 0) and the engine has a reverser or the range was changed.
// An engine opened from a sheet is saved into that sheet file, its other engines kept. A record
// that another writer has stored, changed or removed since the window read it is never overwritten:
// the outcome carries the conflict instead, with nothing written; so does a data file that is gone.
SaveOutcome save_engine(Workbench& w, const std::string& name);
// The answers to a conflict. keep_theirs takes the stored record as it is now (the values in
// hand become it, as one change that can be undone); store_chosen stores the values in hand
// with their values at the dimensions the conflict says, over what the other writer left (a
// third writer's change since is a conflict again); for a data file that is gone it makes a
// new one.
SaveOutcome keep_theirs(Workbench& w, const SaveConflict& conflict);
SaveOutcome store_chosen(Workbench& w, const SaveConflict& conflict);
// The record of exactly that name in engines, or -1.
int stored_record_named(const Workbench& w, const std::string& name);

// The chosen notch, kept within the limit; the sweep range (from below to), likewise.
void set_notch(Workbench& w, double angle_deg);
void set_sweep_range(Workbench& w, double from_deg, double to_deg);
// The SWEEP_SETTING_COUNT settings from sweep_from_deg to sweep_to_deg, evenly, each rounded
// to a billionth of a degree as the sweep command rounds its settings.
std::vector<double> sweep_settings(const Workbench& w);
// The line of stroke of the values in hand, and of the stored engine.
CylinderLine live_line(const Workbench& w);
CylinderLine stored_line(const Workbench& w);
// What the calculation is asked for the values in hand.
RecalculationJob recalculation_job(const Workbench& w);
