// commands/tune_command.h: the tune command: its options, as typed, and its run; the search
// itself is design/tune_search.h.
#pragma once

#include <string>
#include <vector>

#include "commands/figure_output.h"
#include "commands/indicator_command.h"
#include "commands/sweep_command.h"
#include "core/engine_sheet.h"
#include "design/tune_search.h"
#include "records/data_file.h"

struct TuneOptions {
    std::string name; // engine: its full name, or its first four characters
    std::string data_path = ENGINE_DATA_FILE;
    std::vector<std::string> vary; // dimension names; an entry may hold several, comma-separated
    std::string from_text;         // the range of lifting-arm settings, as sweep takes it
    std::string to_text;
    std::string step_text;
    std::string goal = "cutoff"; // cutoff, cutoff-at-angle, lead, release, compression, all, work
    std::vector<std::string> bounds; // DIM=LO:HI
    bool store = false;              // store the tuned engine under store_name
    std::string store_name;
    bool json = false;
    std::string max_evaluations_text =
        std::to_string(TUNE_DEFAULT_EVALUATIONS); // 1 to TUNE_MAX_EVALUATIONS
    // the designer's limits; an empty text sets none
    std::string min_full_gear_cutoff_text; // percent of stroke, at both ends of the range
    std::string max_link_swing_text;       // degrees either way
    std::string max_die_slip_text;         // engine units
    std::string max_valve_travel_text;     // engine units
    std::string lead_band_text;            // LO:HI, engine units
    std::string round_text =
        csv_number(TUNE_DEFAULT_ROUND); // machining step of the lengths; 0: none
    FigureOptions figures;              // the units the lengths are labelled with
    std::string threads_text;           // threads to calculate on; empty: every core
    SteamOptions steam;                 // the ideal cards' figures of --goal work, over the sheet's
    GearConditionOptions condition;     // the valve as set; empty: centred at every notch
};

// A name a new record may have; prints the fault (as --store's).
bool valid_store_name(const std::string& name);
// Refuses a name stored already in the data file at path, and warns when the interactive
// program could never choose it; prints the messages.
bool store_name_is_free(const std::string& path, const std::string& name);
// Appends the engine as one new record under the writers' lock, replacing the file in one
// step (the other records keep every stored byte), and its sheet's sections beside it. Waits
// up to LOCK_WAIT_MS for another writer's lock, saying so on standard error. Prints the error.
bool store_engine(const std::string& path, const std::string& name, const DimensionSet& dims,
                  const EngineSheet& sheet);

// Runs the command; returns the exit status (0, 1 on errors, 3 when the tuned engine, or the
// engine rounded, breaks a limit).
int run_tune_command(const TuneOptions& options);
