// commands/events_command.h: the designer's table of valve events, one row per notch and
// cylinder end, in forward and back gear, for asked cut-offs or lifting-arm angles.
#pragma once

#include <string>
#include <vector>

#include "commands/figure_output.h"
#include "core/cut_off_search.h"
#include "records/data_file.h"

constexpr char EVENTS_DEFAULT_CUTOFFS[] = "15,25,...,75"; // and full, when its end is known

struct EventsOptions {
    std::string name; // engine, chosen by its first four characters
    std::string data_path = ENGINE_DATA_FILE;
    std::string cutoffs; // "15,25,...,75,full"; empty: the default
    std::string angles;  // "FROM:TO:STEP"; empty: by cut-off
    std::string range;   // "BACK:FORWARD", the lifting arm's range; empty: not known
    bool csv = false;
    bool json = false;
    bool all_columns = false; // the whole text table; else the brief one, 120 columns
    FigureOptions figures;
    GearConditionOptions condition; // the valve as set, the axle's rise; empty: as drawn
};

// Reads "15,25,...,75,full": numbers above 0 and below 100, "full", and "..." between two
// numbers and a third that continues their step up to the third. Prints the error.
bool parse_cutoffs(const std::string& text, std::vector<AskedCutOff>& cutoffs);

// Reads "BACK:FORWARD", the lifting arm's range in degrees from mid gear, into limits (with
// range_given). Prints the error.
bool parse_range(const std::string& text, NotchingLimits& limits);

// The warnings of a table of notches: each cut-off not reached, the notches with positions
// that could not be placed (failed of count), and the checks of the notches' figures.
void warn_notch_table(const std::vector<UnreachedCutOff>& unreached, int failed, size_t count,
                      const std::vector<NotchFigures>& notches);

// The options that choose the notches (cutoffs, angles, range and the figure options) read
// into asked cut-offs or angles (one of them empty); prints the error and returns false.
bool read_notch_options(const EventsOptions& options, std::vector<AskedCutOff>& cutoffs,
                        std::vector<double>& angles, NotchingLimits& limits, FigureUnits& units);

// Refuses a typed --range beside angles asked by flag (--angles, --angle): the range only
// bounds the search for cut-offs. Prints the error.
bool range_fits_angles(const std::string& range, const std::string& angles, const char* flag);

// The options with the sheet's settings where none was typed: its units, link slot and swing
// limit, and its reverser's range.
EventsOptions with_sheet(const EventsOptions& typed, const EngineSheet& sheet);

// Runs the command; returns the exit status (0; 1 on bad input; 3 when a notch failed, a
// check made its figures meaningless or an asked cut-off was not found).
int run_events_command(const EventsOptions& options);
