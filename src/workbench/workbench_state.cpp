// workbench/workbench_state.cpp: the workbench's state and its actions, without a window.
// Needs the record file's reader, the import's name rule and the workbench's store.
#include "workbench/workbench_state.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "core/cylinder_line.h"
#include "records/engine_file.h"
#include "records/sheet_file.h"
#include "records/sheet_sections.h"
#include "workbench/engine_store.h"
#include "workbench/indicator_run.h"

namespace {

// [SECTION] The data file

// Every record of the data file; one that is not there holds none. A sheet's engines stand for
// the records of an engine opened from a sheet.
bool read_engines(Workbench& w, std::string& error) {
    // In sheet mode nothing is read from disk: the records are rebuilt from w.sheet_engines, which
    // must therefore be up to date before the call. Both the opening of a sheet and a save into
    // one set it first.
    if (!w.sheet_path.empty()) {
        w.data_file_exists = true;
        w.engines.clear();
        for (const EngineSheet& s : w.sheet_engines)
            w.engines.push_back(s.engine);
        return true;
    }
    struct stat st {};
    w.data_file_exists = stat(w.data_path.c_str(), &st) == 0;
    // Only a file that does not exist counts as an empty one. When stat fails for another reason,
    // such as a directory that may not be entered, the reading below goes ahead and its result is
    // returned. errno is tested straight after stat, before another call can change it.
    if (!w.data_file_exists && errno == ENOENT) {
        w.engines.clear();
        return true;
    }
    return read_all_records(w.data_path, w.engines, error);
}

// The whole list is searched for the exact name before the looser match is tried, so an earlier
// record that shares only the first characters cannot win over the one asked for. A negative
// result means no match.
int record_for_name(const std::vector<EngineRecord>& engines, const std::string& name) {
    for (size_t k = 0; k < engines.size(); ++k)
        if (name == engines[k].name) return static_cast<int>(k);
    return find_engine_for_load(engines, name.c_str());
}

// Each name is preceded by its own line break, so the list can follow a colon directly; with no
// engines it is empty.
std::string stored_names(const std::vector<EngineRecord>& engines) {
    std::string out;
    for (const EngineRecord& r : engines)
        out += std::string("\n  ") + r.name;
    return out;
}

// [SECTION] History

void push_limited(std::vector<WorkbenchValues>& steps, const WorkbenchValues& values) {
    // The oldest step goes before the new one is added, so a history never holds more than
    // UNDO_LIMIT steps. Both the undo and the redo list are filled through here.
    if (steps.size() >= UNDO_LIMIT) steps.erase(steps.begin());
    steps.push_back(values);
}

// NaN has to be caught first, because std::clamp would hand it back unchanged. An infinite angle
// also gives 0, not the limit, while 120 gives 90 and -200 gives -90.
double within_limit(double angle) {
    if (!std::isfinite(angle)) return 0;
    return std::clamp(angle, -LIFTING_ARM_LIMIT_DEG, LIFTING_ARM_LIMIT_DEG);
}

double on_grid(double angle) {
    return std::round(angle * 1e9) / 1e9;
}

// The braces fill WorkbenchValues by position, so the order here must follow the order of its
// members. Swapped sweep ends would still compile.
WorkbenchValues values_of(const Workbench& w) {
    return {w.dims, w.cylinder, w.sweep_from_deg, w.sweep_to_deg};
}

// The counterpart of values_of: a member added to the history has to be added in both, and in
// same_values. The notch, the crank position and the stored values are no part of a step, so undo
// leaves them alone.
void put_values(Workbench& w, const WorkbenchValues& v) {
    w.dims = v.dims;
    w.cylinder = v.cylinder;
    w.sweep_from_deg = v.sweep_from_deg;
    w.sweep_to_deg = v.sweep_to_deg;
}

bool same_values(const WorkbenchValues& a, const WorkbenchValues& b) {
    return same_dimensions(a.dims, b.dims) && same_line(a.cylinder, b.cylinder) &&
           a.sweep_from_deg == b.sweep_from_deg && a.sweep_to_deg == b.sweep_to_deg;
}

} // namespace

// The sheet's engines or the data file's sections are loaded into w.sheet_engines first, because
// read_engines and choose_engine both draw on them. Setting w.sheet_path is what turns
// read_engines, and later the saves, to the sheet. The index file.chosen stays valid because the
// records are rebuilt in the sheet's order.
bool open_workbench(Workbench& w, const std::string& data_path, const std::string& name,
                    std::string& error) {
    w.data_path = data_path;
    std::vector<std::string> errors;
    bool read = true;
    if (is_sheet_argument(name)) {
        SheetFile file;
        read = load_sheet_file(name, file, errors);
        w.sheet_path = file.path;
        w.sheet_engines = std::move(file.engines);
        if (read && read_engines(w, error)) {
            choose_engine(w, static_cast<int>(file.chosen));
            return true;
        }
    } else {
        read = read_sections(data_path, w.sheet_engines, errors);
    }
    if (!read) {
        error.clear();
        for (const std::string& line : errors)
            error += (error.empty() ? "" : "\n") + line;
        return false;
    }
    if (!read_engines(w, error)) return false;
    if (w.engines.empty() && name.empty()) {
        // nothing stored yet: a blank engine, to be stored under a name of the designer's
        w.name.clear();
        // An index of -1 makes has_unsaved_changes true from the start, even while the blank
        // values are untouched.
        w.stored_index = -1;
        w.stored = w.dims = DimensionSet{};
        return true;
    }
    if (!w.data_file_exists && !name.empty()) {
        error = data_path + ": no such data file (without a name the workbench starts a new "
                            "engine, to be stored there)";
        return false;
    }
    // Index 0 exists here: an empty list together with an empty name has already returned above.
    int index = name.empty() ? 0 : record_for_name(w.engines, name);
    if (index < 0) {
        error = "no engine in " + data_path + " matches '" + name + "'" +
                (w.engines.empty() ? " (the file holds no engines)"
                                   : "; stored engines:" + stored_names(w.engines));
        return false;
    }
    choose_engine(w, index);
    return true;
}

// The index is not checked, so it must be a valid one of w.engines. Changes not saved are dropped
// without asking; a caller that wants to keep them must see to it first.
void choose_engine(Workbench& w, int index) {
    const EngineRecord& r = w.engines[static_cast<size_t>(index)];
    w.name = r.name;
    w.stored_index = index;
    w.stored = w.dims = r.dimensions;
    w.sheet = EngineSheet{};
    for (const EngineSheet& s : w.sheet_engines)
        if (w.name == s.engine.name) w.sheet = s;
    if (w.sheet.reverser)
        set_sweep_range(w, w.sheet.reverser->back_deg, w.sheet.reverser->forward_deg);
    w.cylinder = w.stored_cylinder = cylinder_line_of(w.sheet);
    // Taken from the range in hand after set_sweep_range, not from the reverser, since that call
    // may limit or refuse it. A reverser from -100 to 100 gives -90 to 90 in both places, so the
    // engine does not open as changed.
    w.stored_from_deg = w.sweep_from_deg;
    w.stored_to_deg = w.sweep_to_deg;
    // The steps hold values of the engine before; undoing into them would put its dimensions under
    // the new name.
    w.undo_steps.clear();
    w.redo_steps.clear();
    w.change_open = false;
}

// A second call during an open change does nothing, so the start of a drag is kept through all its
// frames.
void begin_change(Workbench& w) {
    if (w.change_open) return;
    w.change_open = true;
    w.change_start = values_of(w);
}

// Called alone it opens a change and leaves it open; the caller must close it with end_change for
// the step to reach the history.
void set_dimension(Workbench& w, int k, double value) {
    if (!w.change_open) begin_change(w);
    dimension(w.dims, k) = value;
}

void end_change(Workbench& w) {
    if (!w.change_open) return;
    w.change_open = false;
    // A drag from 10 to 12 and back to 10 returns here: it adds no step and leaves the redo list
    // usable.
    if (same_values(w.change_start, values_of(w))) return;
    push_limited(w.undo_steps, w.change_start);
    // The undone values followed from a state that has now been left, so they can no longer be
    // redone.
    w.redo_steps.clear();
}

void change_dimension(Workbench& w, int k, double value) {
    // A drag still in progress is closed first and becomes a step of its own, so that this change
    // can be undone without it.
    end_change(w);
    begin_change(w);
    set_dimension(w, k, value);
    end_change(w);
}

void reset_dimension(Workbench& w, int k) {
    change_dimension(w, k, dimension(w.stored, k));
}

// Only the dimensions go back; the line of stroke and the sweep range stay as they are in hand.
void reset_all(Workbench& w) {
    change_all_dimensions(w, w.stored);
}

void change_all_dimensions(Workbench& w, const DimensionSet& values) {
    end_change(w);
    begin_change(w);
    w.dims = values;
    end_change(w);
}

// With A changed to B and then to C, undo_steps holds A, B and C is in hand. One undo puts C on
// redo_steps, takes B in hand and leaves A. An open change is closed first, so it is the first to
// be taken back.
bool undo(Workbench& w) {
    end_change(w);
    if (w.undo_steps.empty()) return false;
    push_limited(w.redo_steps, values_of(w));
    put_values(w, w.undo_steps.back());
    w.undo_steps.pop_back();
    return true;
}

bool redo(Workbench& w) {
    // If an open change altered something, closing it empties redo_steps and the redo returns
    // false.
    end_change(w);
    if (w.redo_steps.empty()) return false;
    // Pushed directly, not through end_change, which would clear the redo steps still to come.
    push_limited(w.undo_steps, values_of(w));
    put_values(w, w.redo_steps.back());
    w.redo_steps.pop_back();
    return true;
}

bool dimension_changed(const Workbench& w, int k) {
    double a = dimension(w.dims, k), b = dimension(w.stored, k);
    // Compared bit by bit: 0.0 and -0.0 count as different, and a NaN equals a NaN of the same
    // bits.
    return std::memcmp(&a, &b, sizeof a) != 0;
}

bool has_unsaved_changes(const Workbench& w) {
    return w.stored_index < 0 || !same_dimensions(w.dims, w.stored) ||
           !same_line(w.cylinder, w.stored_cylinder) || w.sweep_from_deg != w.stored_from_deg ||
           w.sweep_to_deg != w.stored_to_deg;
}

// Unlike record_for_name it has no looser match, so a save never takes a similarly named engine
// for its own record.
int stored_record_named(const Workbench& w, const std::string& name) {
    for (size_t k = 0; k < w.engines.size(); ++k)
        if (name == w.engines[k].name) return static_cast<int>(k);
    return -1;
}

namespace {

// What the window read of the record it is about to store under name.
StoreBasis basis_for(const Workbench& w, const std::string& name) {
    // Built from the last reading and not from the file as it is now; the store needs the older
    // view to notice another writer's change.
    StoreBasis basis;
    basis.file_was_there = w.data_file_exists;
    int k = stored_record_named(w, name);
    basis.record_was_there = k >= 0;
    if (k >= 0) basis.dimensions = w.engines[static_cast<size_t>(k)].dimensions;
    return basis;
}

SaveConflict conflict_of(const Workbench& w, const std::string& name, const StoreBasis& basis,
                         const StoreResult& result) {
    SaveConflict c;
    c.name = name;
    c.file_gone = result.status == StoreStatus::FILE_GONE;
    c.loaded_stored = basis.record_was_there;
    c.loaded = basis.dimensions;
    c.theirs_stored = result.theirs_stored;
    c.theirs = result.theirs;
    c.mine = w.dims;
    // With their record gone there is nothing to compare, and differing stays empty.
    if (!c.theirs_stored) return c;
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        double theirs = dimension(c.theirs, k), mine = dimension(c.mine, k);
        if (std::memcmp(&theirs, &mine, sizeof theirs) == 0) continue;
        // Loaded 10, mine 10, theirs 12 proposes theirs; loaded 10, mine 11, theirs 12 proposes
        // mine. If the name was not stored at loading, every proposal is mine. The two lists are
        // filled together and must stay equally long.
        double loaded = dimension(c.loaded, k);
        c.differing.push_back(k);
        // a value only the other writer changed is theirs to keep; one of mine stays mine
        c.take_theirs.push_back(std::memcmp(&mine, &loaded, sizeof mine) == 0 && c.loaded_stored);
    }
    return c;
}

std::string conflict_message(const SaveConflict& c) {
    // The order matters: the count of differing values means something only when the record was
    // there at loading and still is.
    if (c.file_gone) return "Not stored: the data file was moved or removed since it was read";
    if (!c.theirs_stored) return "Not stored: another program removed " + c.name;
    if (!c.loaded_stored) return "Not stored: another program stored an engine named " + c.name;
    const size_t n = c.differing.size();
    return "Not stored: another program changed " + c.name + " (" + std::to_string(n) +
           (n == 1 ? " value differs)" : " values differ)");
}

// The line and the range in hand become the stored ones.
void keep_as_stored(Workbench& w) {
    w.stored_cylinder = w.cylinder;
    w.stored_from_deg = w.sweep_from_deg;
    w.stored_to_deg = w.sweep_to_deg;
}

// The sheet of the engine in hand as a save writes it: the sweep range as its reverser's range
// where the range can be one (its notches within it) and the engine has a reverser or the
// range is not the opening one.
EngineSheet sheet_to_save(const Workbench& w, const EngineRecord& record) {
    // Starting from w.sheet carries its other sections into the save. Its engine entry is not kept
    // up, so the record replaces it.
    EngineSheet sheet = w.sheet;
    sheet.engine = record;
    // the line of stroke as worked on; a line through the axle needs no section of its own
    if (sheet.cylinder || !is_axle_line(w.cylinder)) {
        // A section already there is altered in place, which keeps whatever else it holds, and it
        // is written even when the line has come back to the axle.
        if (!sheet.cylinder) sheet.cylinder.emplace();
        sheet.cylinder->inclination_deg = w.cylinder.inclination_deg;
        sheet.cylinder->offset = w.cylinder.offset;
    }
    const bool changed = w.sweep_from_deg != Workbench{}.sweep_from_deg ||
                         w.sweep_to_deg != Workbench{}.sweep_to_deg;
    // A range of 5 to 30 does not contain 0, so it is not written and the sheet keeps the reverser
    // it had.
    if (!(sheet.reverser || changed) || w.sweep_from_deg > 0 || w.sweep_to_deg < 0) return sheet;
    // Worked on a copy, so that one notch outside the range gives back the sheet with its old
    // reverser. A notch at 25 does so for a range of -20 to 20.
    EngineSheet ranged = sheet;
    if (!ranged.reverser) ranged.reverser.emplace();
    ranged.reverser->back_deg = w.sweep_from_deg;
    ranged.reverser->forward_deg = w.sweep_to_deg;
    for (const SheetNotch& n : ranged.reverser->notches)
        if (n.angle_deg < w.sweep_from_deg || n.angle_deg > w.sweep_to_deg) return sheet;
    return ranged;
}

// A save into the sheet file the engine came from: its entry of the name, else a new one.
SaveOutcome save_into_sheet(Workbench& w, const EngineRecord& record) {
    SaveOutcome out;
    // Changed as a copy: if the write fails, w still matches the file on disk.
    std::vector<EngineSheet> engines = w.sheet_engines;
    const EngineSheet sheet = sheet_to_save(w, record);
    put_sections(engines, sheet);
    std::string error;
    if (!write_sheet_file(w.sheet_path, engines, error)) {
        out.message = "Not stored: " + error;
        return out;
    }
    // Must come before read_engines, which rebuilds w.engines from this list; the search for the
    // stored index then finds a newly added engine.
    w.sheet_engines = std::move(engines);
    w.sheet = sheet;
    read_engines(w, error);
    w.name = record.name;
    w.stored_index = stored_record_named(w, w.name);
    w.stored = w.dims;
    keep_as_stored(w);
    out.saved = true;
    out.message = "Stored " + w.name + " in " + w.sheet_path;
    return out;
}

SaveOutcome store_values(Workbench& w, const std::string& name, const StoreBasis& basis) {
    SaveOutcome out;
    EngineRecord record{};
    // The copy has no limit of its own, so the name must fit the field. save_engine applies the
    // name rule before coming here, and a conflict carries on the name it was given. The record
    // starts zeroed, so the bytes after the name are zero.
    std::memcpy(record.name, name.data(), name.size());
    record.dimensions = w.dims;
    const EngineSheet sheet = sheet_to_save(w, record);
    // a sheet the reading would refuse is never written
    for (const SheetFault& f : sheet_faults(sheet)) {
        out.message = "Not stored: " + f.place + ": " + f.what;
        return out;
    }
    if (!w.sheet_path.empty()) return save_into_sheet(w, record);
    StoreResult result = store_engine(w.data_path, record, basis, &sheet);
    if (result.status == StoreStatus::REFUSED) {
        out.message = "Not stored: " + result.error;
        return out;
    }
    if (result.status != StoreStatus::STORED) {
        // When nothing differs, store_chosen tries again with their record as the basis, so the
        // retry is still checked against the file and goes on to the sections and the rereading.
        SaveConflict c = conflict_of(w, name, basis, result);
        // another writer stored just these values: storing them again loses nothing
        if (c.theirs_stored && c.differing.empty()) return store_chosen(w, c);
        out.conflict = std::move(c);
        out.message = conflict_message(*out.conflict);
        return out;
    }
    // Set before the rereading, since the record is in the file whatever that gives.
    out.saved = true;
    put_sections(w.sheet_engines, sheet);
    w.sheet = sheet;
    std::string error;
    if (!result.error.empty()) out.warning = result.error;
    if (!read_engines(w, error)) {
        out.message = "Stored, but the data file could not be read back: " + error;
        return out;
    }
    w.name = name;
    w.stored_index = stored_record_named(w, name);
    w.stored = w.dims;
    keep_as_stored(w);
    out.message = "Stored " + name + " as record " + std::to_string(w.stored_index + 1) + " of " +
                  w.data_path;
    // If record 1 is "ABCD1" and this one is record 4, "ABCD2", the first four letters lead to
    // record 1, and the warning says so.
    int first = find_engine_for_load(w.engines, name.c_str());
    if (first >= 0 && first != w.stored_index)
        out.warning = "record " + std::to_string(w.stored_index + 1) + ", \"" + name +
                      "\", cannot be chosen by the first four characters of its name: record " +
                      std::to_string(first + 1) + ", \"" +
                      w.engines[static_cast<size_t>(first)].name + "\", comes first";
    return out;
}

} // namespace

SaveOutcome save_engine(Workbench& w, const std::string& name) {
    SaveOutcome out;
    // Closes a drag in progress, so that the values stored are also a finished step of the
    // history.
    end_change(w);
    if (std::string why = engine_name_fault(name, NameOrigin::NEW); !why.empty()) {
        out.message = "Not stored: " + why;
        return out;
    }
    return store_values(w, name, basis_for(w, name));
}

SaveOutcome keep_theirs(Workbench& w, const SaveConflict& conflict) {
    SaveOutcome out;
    end_change(w);
    std::string error;
    // The file is read again, so what is taken is the record as it is now, which may be newer than
    // conflict.theirs.
    if (!read_engines(w, error)) {
        out.message = "Not read: " + error;
        return out;
    }
    int k = stored_record_named(w, conflict.name);
    if (k < 0) { // removed: the values in hand stay, as an engine not stored
        w.stored_index = -1;
        out.message = conflict.name + " is not stored: the values in hand are kept unsaved";
        return out;
    }
    w.name = conflict.name;
    w.stored_index = k;
    // Set before the change, so the engine then shows no changed dimensions, while one undo brings
    // back the values that were in hand. The outcome's saved stays false because nothing was
    // written.
    w.stored = w.engines[static_cast<size_t>(k)].dimensions;
    change_all_dimensions(w, w.stored);
    out.message = "Kept " + conflict.name + " as the other program stored it";
    return out;
}

SaveOutcome store_chosen(Workbench& w, const SaveConflict& conflict) {
    end_change(w);
    DimensionSet values = conflict.mine;
    for (size_t i = 0; i < conflict.differing.size(); ++i)
        if (conflict.take_theirs[i])
            dimension(values, conflict.differing[i]) =
                dimension(conflict.theirs, conflict.differing[i]);
    // The merged values go through the history before the store, so they are in hand, and can be
    // undone, even if the store is refused.
    change_all_dimensions(w, values);
    StoreBasis basis;
    // Their record becomes the expected one, which lets this store replace it but not a later
    // change. For a file that is gone, no record is expected and a new file is asked for.
    basis.file_was_there = !conflict.file_gone;
    basis.make_new_file = conflict.file_gone;
    basis.record_was_there = conflict.theirs_stored && !conflict.file_gone;
    basis.dimensions = conflict.theirs;
    return store_values(w, conflict.name, basis);
}

void set_notch(Workbench& w, double angle_deg) {
    w.notch_deg = within_limit(angle_deg);
}

// No change is opened here: a caller that wants the range undoable puts the call between
// begin_change and end_change. A refusal is silent and leaves the old range.
void set_sweep_range(Workbench& w, double from_deg, double to_deg) {
    double from = within_limit(from_deg), to = within_limit(to_deg);
    // Tested after limiting: 95 to 120 becomes 90 to 90 and is refused.
    if (!(from < to)) return; // an empty or reversed range is not taken
    w.sweep_from_deg = from;
    w.sweep_to_deg = to;
}

std::vector<double> sweep_settings(const Workbench& w) {
    std::vector<double> settings;
    // For -20 to 20 the span is 40 and the step 40/40 = 1 degree, so i = 0 gives -20 and i = 40
    // gives 20. Each setting is reckoned from the start of the range, so rounding errors do not
    // add up along the sweep.
    const double span = w.sweep_to_deg - w.sweep_from_deg;
    for (int i = 0; i < SWEEP_SETTING_COUNT; ++i)
        settings.push_back(on_grid(w.sweep_from_deg + span * i / (SWEEP_SETTING_COUNT - 1)));
    return settings;
}

CylinderLine live_line(const Workbench& w) {
    return w.cylinder;
}

CylinderLine stored_line(const Workbench& w) {
    return w.stored_cylinder;
}

RecalculationJob recalculation_job(const Workbench& w) {
    RecalculationJob job;
    job.live = w.dims;
    job.live_line = live_line(w);
    // An index of -1 means that w.stored belongs to no record, so there is no stored engine to
    // compare with.
    job.with_stored = w.stored_index >= 0;
    job.stored = w.stored;
    job.stored_line = stored_line(w);
    job.settings = sweep_settings(w);
    job.notch_deg = w.notch_deg;
    job.limits = w.limits;
    job.indicator = workbench_indicator(w);
    return job;
}
