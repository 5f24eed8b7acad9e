// workbench/cut_off_notches.h: the workbench in cut-offs: the notch of an asked cut-off (or of
// full gear), forward or back, found by the core's notch search, and the table of notches.
#pragma once

#include <string>
#include <vector>

#include "core/cut_off_search.h"

struct Workbench;

// The cut-offs of the notch table, as the events command asks for them by default; full gear
// follows them where its end is known.
constexpr double NOTCH_TABLE_CUT_OFFS[] = {15, 25, 35, 45, 55, 65, 75};

// How far the notching of the engine in hand goes: the sweep's range when the engine has a
// reverser (the sweep starts as that range and a save stores it as one), and the checks' limits
// (the link slot's end is full gear).
NotchingLimits workbench_notching(const Workbench& w);
// Whether full gear has a known end: a reverser's range or a link slot.
bool full_gear_has_an_end(const NotchingLimits& limits);

// An asked cut-off as the field holds it: "25", "25 %", "25%", or "full". False when it is
// neither a percentage above 0 and below 100 nor full.
bool read_asked_cut_off(const std::string& text, bool& full, double& percent);

// The notch of the asked cut-off in that gear (FORWARD_GEAR or BACK_GEAR), for the values in
// hand; full gear when full.
NotchSearch search_cut_off(const Workbench& w, int gear, bool full, double percent);

// Sets the notch to the lifting-arm angle the search finds, exactly as found. False with the
// reason when the text is no cut-off or the search finds none; the notch is then kept.
// message says what was found, or why not.
// Writes: w.notch_deg.
bool set_notch_by_cut_off(Workbench& w, int gear, const std::string& text, std::string& message);

// One notch of the table: the asked cut-off, its gear, and its figures when it was found.
struct TableNotch {
    int gear;
    std::string asked; // "25", "full"
    bool found;
    NotchFigures notch;
    std::string reason; // why it was not found
};

// The notches of NOTCH_TABLE_CUT_OFFS (and full gear where its end is known) in forward gear,
// then in back gear, of the engine on its line of stroke, as the events command finds them.
// Settings calculated already (the sweep's, on the same line) save the scan its steps. The two
// scans, then the searches, are spread over threads threads; the table is the same on any number.
std::vector<TableNotch> notch_table(const DimensionSet& dims, const CylinderLine& line,
                                    const NotchingLimits& limits,
                                    const std::vector<NotchFigures>& known = {}, int threads = 1);
