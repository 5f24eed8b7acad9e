// records/engine_file.h: the engine data file, one 222-byte record per stored engine.
// Moves the record in hand between the file and memory and keeps the sorted list of names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/state.h"

constexpr const char* ENGINE_DATA_FILE = "tor_data.dat"; // the engine data file
constexpr const char* ENGINE_TEMP_FILE = "temp.dat";     // the deletion's copy of the old records
constexpr const char* DELETED_MARK = "zzzzzz";           // written over the chosen name in temp.dat
constexpr int SORT_KEY_LENGTH = 10;                      // characters the sorted list compares
constexpr int LOAD_MATCH_LENGTH = 4;                     // characters the load command compares

// The open data file and the names found by the last list reading.
struct EngineFile {
    FILE* stream;                          // the data file opened "r+b", or nullptr when closed
    int32_t name_count;                    // records found by the last list reading
    std::vector<std::string> engine_names; // their names, sorted; entries 0 to name_count - 1
};
extern EngineFile engine_file;

// Runs one command on the data file and returns name_count (0 for open):
//   I open, V list, L load name into current, S store current under name, D delete name,
//   any other letter closes.
// temp_path is used by D only. Any failure of the file prints one line and ends the program
// with status 1, leaving the data file as it was.
int32_t engine_file_command(EngineRecord& current, const char* name, char command,
                            const char* data_path, const char* temp_path);

// [SECTION] Record bytes and whole-file helpers (these never create or change a data file
// unless their name says they write)

// The 222 bytes of a record: 30 name bytes, then the 24 dimensions as little-endian doubles.
void encode_record(const EngineRecord& record, unsigned char out[ENGINE_RECORD_SIZE]);
// The reverse; a name without a terminator in its 30 bytes is cut to 29 characters.
void decode_record(const unsigned char in[ENGINE_RECORD_SIZE], EngineRecord& record);

// Every whole record of the file at path, in file order; bytes after the last whole record
// are passed over. On failure returns false and error holds "path: reason".
bool read_all_records(const std::string& path, std::vector<EngineRecord>& records,
                      std::string& error);

// Index of the first record whose name agrees with name in its first LOAD_MATCH_LENGTH
// characters (strncmp), or -1.
int find_engine_for_load(const std::vector<EngineRecord>& records, const char* name);

// Sorts names by their first SORT_KEY_LENGTH characters (strncmp, case-sensitive); names
// that agree there keep their file order.
void sort_engine_names(std::vector<std::string>& names);

// Replaces the file at path with exactly these records, so that at every instant the file
// holds either its old content or the new one: writes a copy beside it, syncs it, gives it the
// old file's permission bits and renames it into place. A file we may not write is refused
// (EACCES), never replaced. On failure the file at path is untouched, nothing is left beside
// it, and error holds "path: reason".
bool write_records_atomically(const std::string& path, const std::vector<EngineRecord>& records,
                              std::string& error);
// The same for bytes already laid out as records (the deletion's rebuild keeps every stored
// byte of the records it keeps).
bool write_bytes_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                            std::string& error);
