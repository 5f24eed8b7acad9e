// core/result_files.h: the results table results.txt and the valve-travel file valve.bin.
#pragma once

constexpr char RESULTS_FILE_NAME[] = "results.txt";
constexpr char VALVE_FILE_NAME[] = "valve.bin";

enum class FileResult {
    OK,
    OPEN_FAILED,  // nothing was written; errno tells why
    WRITE_FAILED, // a write, flush or close failed; errno tells why
};

enum class ResultsRows {
    RUN,        // " i= " rows; centres entries 0-179 and closes both tables with entry 0
    ADJUSTMENT, // "  " rows; centres entries 0-179 only
};

// Writes the heading, the column line and 180 rows, with the valve entries centred by
// valve_centre once the file is open (centre_valve_travel); nothing is shifted when it is not.
FileResult write_results_file(const char* path, ResultsRows rows);

// Puts valve_events and the constant 2.0 into the trailer of valve_travel and writes all 195
// doubles, little-endian, in one block.
FileResult write_valve_file(const char* path);

// The 1560 bytes of valve.bin for the current tables (trailer included).
void encode_valve_file(unsigned char out[195 * 8]);
