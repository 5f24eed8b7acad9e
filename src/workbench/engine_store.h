// workbench/engine_store.h: the workbench's save: one engine into the data file as the
// interactive program stores it, under the writers' lock and in one replacement.
#pragma once

#include <string>

#include "core/engine_sheet.h"
#include "core/state.h"

struct StoredRecords;

// What the saver read of the record it stores, when it read the data file: a stored record
// that differs from it is another writer's change, which a save never overwrites unasked.
struct StoreBasis {
    bool file_was_there = false;   // the data file existed at that reading
    bool make_new_file = false;    // it has gone since, and a new one is to be made
    bool record_was_there = false; // a record of the name was in it
    DimensionSet dimensions{};     // with these values
};

enum class StoreStatus {
    STORED,
    CHANGED,   // another writer stored, changed or removed the record: nothing written
    FILE_GONE, // the data file was moved or removed since it was read: nothing written
    REFUSED,   // the data file cannot take a store: error says why
};

struct StoreResult {
    StoreStatus status = StoreStatus::REFUSED;
    std::string error;
    bool theirs_stored = false; // CHANGED: a record of the name is stored now
    DimensionSet theirs{};      // with these values
};

// The one comparison of what is stored with what the saver read: true when they agree;
// otherwise result says CHANGED and what is stored. k is the record of the name in stored, or
// stored.count() when there is none.
bool stored_as_read(const StoredRecords& stored, size_t k, const StoreBasis& basis,
                    StoreResult& result);

// Stores record under its name, over the first record of exactly that name, else at the end,
// when the data file still holds what basis says; the other records keep every stored byte,
// and a stray tail after them is left out. A data file that was not there is made; one that
// was, only with basis.make_new_file. With sections, the engine's entry in the sections file
// beside the data file becomes them, under the same lock (a sections file that cannot be read
// stores nothing; one that cannot be written leaves the record STORED and says so in error).
// Nothing is written unless STORED.
StoreResult store_engine(const std::string& data_path, const EngineRecord& record,
                         const StoreBasis& basis, const EngineSheet* sections = nullptr);
