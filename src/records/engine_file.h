// records/engine_file.h: the engine data file, one 222-byte record per stored engine.
// Moves the record in hand between the file and memory and keeps the sorted list of names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/data_file.h"
#include "records/engine_name.h"

constexpr const char* ENGINE_TEMP_FILE = "temp.dat"; // the deletion's copy of the old records
constexpr const char* DELETED_MARK = "zzzzzz";       // written over the chosen name in temp.dat
constexpr int SORT_KEY_LENGTH = 10;                  // characters the sorted list compares

// The open data file and the names found by the last list reading.
struct EngineFile {
    FILE* stream = nullptr;                // the data file opened "r+b" and locked, or nullptr
    int32_t name_count = 0;                // records found by the last list reading
    std::vector<std::string> engine_names; // their names, sorted; entries 0 to name_count - 1
    std::string path = ENGINE_DATA_FILE;   // the data file as named at the open
};

// [SECTION] The commands
//
// Any failure of the file prints one line and ends the program with status 1, leaving the data
// file as it was. Every command but open and close needs the file open.

// Opens data_path for update and holds the writers' lock on it until the close (another
// valvegear's lock is waited for up to LOCK_WAIT_MS, with a message). A missing file is
// created empty when the user agrees; a file that is there but cannot be opened for update,
// or is not a regular file, is reported. Removes left-over copies of earlier replacements.
// Returns 0.
int32_t open_engine_file(EngineFile& file, const char* data_path);
// Reads all names and sorts them; returns name_count.
int32_t list_engine_file(EngineFile& file);
// Loads into record the first record whose name agrees with name in its first
// LOAD_MATCH_LENGTH characters; when there is none, stores a new empty record named name and
// loads that. Returns name_count after a list reading.
int32_t load_engine_file(EngineFile& file, const char* name, EngineRecord& record);
// Writes record over the first record named exactly name, or appends it; returns name_count
// after a list reading.
int32_t store_engine_file(EngineFile& file, const char* name, const EngineRecord& record);
// Removes the first record named exactly name: temp.dat (temp_path) keeps the old records with
// the chosen one marked, and the data file is replaced in one step. Returns name_count after a
// list reading.
int32_t delete_engine_file(EngineFile& file, const char* name, const char* temp_path);
// Closes the data file and gives up the lock; returns name_count of the last list reading.
int32_t close_engine_file(EngineFile& file);

// Drops the open data file without a word, as the end of the process would (its lock goes with
// it): for tests and fuzz targets that run the program many times in one process.
void abandon_engine_file(EngineFile& file);

// The single entry by letter: I open, V list, L load name into current, S store current under
// name, D delete name, any other letter closes. data_path is used by open; temp_path by D.
int32_t engine_file_command(EngineFile& file, EngineRecord& current, const char* name, char command,
                            const char* data_path, const char* temp_path);

// [SECTION] Record bytes and whole-file helpers

// The 222 bytes of a record: 30 name bytes, then the 24 dimensions as little-endian doubles.
void encode_record(const EngineRecord& record, unsigned char out[ENGINE_RECORD_SIZE]);
// The reverse; a name without a terminator in its 30 bytes is cut to 29 characters.
void decode_record(const unsigned char in[ENGINE_RECORD_SIZE], EngineRecord& record);

// Every whole record of the file at path, decoded, in file order; bytes after the last whole
// record are passed over. On failure returns false and error holds "path: reason".
bool read_all_records(const std::string& path, std::vector<EngineRecord>& records,
                      std::string& error);

// Sorts names by their first SORT_KEY_LENGTH characters (strncmp, case-sensitive); names
// that agree there keep their file order.
void sort_engine_names(std::vector<std::string>& names);

// Replaces the data file at path with exactly these records, holding the writers' lock: a
// copy written beside it, synced, given the old file's permission bits and renamed into place.
// A file we may not write is refused (EACCES), never replaced. On failure the file at path is
// untouched, nothing is left beside it, and error holds "path: reason".
bool write_records_atomically(const std::string& path, const std::vector<EngineRecord>& records,
                              std::string& error);
