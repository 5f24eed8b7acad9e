// core/result_files.h: the results table results.txt and the valve-travel file valve.bin.
#pragma once

#include "core/state.h"

constexpr char RESULTS_FILE_NAME[] = "results.txt";
constexpr char VALVE_FILE_NAME[] = "valve.bin";

enum class FileResult {
    OK,
    OPEN_FAILED,  // nothing was written; errno tells why
    WRITE_FAILED, // a write, flush or close failed; errno tells why; a regular file is removed
};

enum class ResultsRows {
    RUN,        // " i= " rows, written after centre_valve_travel(s, true)
    ADJUSTMENT, // "  " rows, written after centre_valve_travel(s, false)
};

// Writes the heading, the column line and 180 rows of the tables as they stand: the caller
// centres the valve entries first (centre_valve_travel).
FileResult write_results_file(const MechanismState& s, const char* path, ResultsRows rows);

// Puts valve_events and the constant 2.0 into the trailer of valve_travel, as it goes into
// valve.bin.  Writes: valve_travel[182..190]
void put_valve_trailer(MechanismState& s);

// Writes all 195 doubles of valve_travel as they stand (put_valve_trailer first), little-endian,
// in one block.
FileResult write_valve_file(const MechanismState& s, const char* path);

// The 1560 bytes of valve.bin for the tables as they stand.
void encode_valve_file(const MechanismState& s, unsigned char out[VALVE_FILE_COUNT * 8]);
