// core/cut_off_search.h: the lifting-arm setting that gives an asked cut-off, or full gear,
// in forward or back gear, found by a bracketed root search on the lifting-arm angle.
// Every trial is a whole calculation from a fresh start (calculate_notch) of the engine on its
// line of stroke, so that a search depends on nothing but its inputs.
#pragma once

#include <string>
#include <vector>

#include "core/notch.h"

constexpr int FORWARD_GEAR = 1; // lifting arm at or below mid gear, crank turning forwards
constexpr int BACK_GEAR = -1;   // above mid gear

constexpr double NOTCH_SCAN_STEP_DEG = 5;   // the scan out from mid gear, before each search
constexpr double NOTCH_SCAN_LIMIT_DEG = 90; // the scan goes no further from mid gear
// Mid gear in back gear: the angle 0 turns the crank forwards, this one backwards.
constexpr double BACK_GEAR_MID_DEG = -1e-9;
constexpr double CUT_OFF_TOLERANCE = 1e-8;       // percent of stroke
constexpr double SEARCH_ANGLE_TOLERANCE = 1e-10; // degrees
constexpr int SEARCH_MAX_EVALUATIONS = 100;      // each search, the scan not counted

// How far the notching goes and what the checks allow.
struct NotchingLimits {
    bool range_given = false; // the lifting arm's range is known: its ends are full gear
    double back_deg = -NOTCH_SCAN_LIMIT_DEG;   // the range, relative to mid gear; back <= 0
    double forward_deg = NOTCH_SCAN_LIMIT_DEG; //   <= forward
    CheckLimits checks; // with the link slot, the die at its end is full gear
};

// Why the notching of a gear ends where its scan ends.
enum class NotchingEnd {
    COVERED,     // the scan went as far as it was asked to
    RANGE_END,   // the last notch is the end of the given range
    SCAN_LIMIT,  // NOTCH_SCAN_LIMIT_DEG from mid gear
    NOT_PLACED,  // the next notch cannot be placed at some crank position, or misses a cut-off
    MEANINGLESS, // a check of the next notch makes its figures meaningless
    TOGGLE,      // the lifting arm passes its toggle at the next notch
};

// The usable notches of one gear, from mid gear outwards, NOTCH_SCAN_STEP_DEG apart (the
// last one may be the range's end, or the exact end of the usable notching), and why they end.
struct GearScan {
    int gear; // FORWARD_GEAR or BACK_GEAR
    std::vector<NotchFigures> notches;
    NotchingEnd end;
    NotchFigures beyond; // the notch that ended the scan (not for COVERED,
                         //   RANGE_END or SCAN_LIMIT)
    int evaluations;
    bool edge = false; // the last notch is the exact end of the usable notching, found
                       //   between the last step and beyond
};

// The usable notch nearest beyond, between the scan's last notch and beyond: where the die
// reaches the slot's end when nothing else ends the notching there, else the last usable
// setting to SEARCH_ANGLE_TOLERANCE. Appended to the scan, which must end at beyond.
// Writes: scan.notches, scan.edge, scan.evaluations.
void find_scan_edge(const EngineRecord& engine, const CylinderLine& line, GearScan& scan,
                    const NotchingLimits& limits);

// Scans a gear out from mid gear until its mean cut-off reaches up_to_cut_off (with
// to_the_end, until the end of the notching whatever the cut-off), NOTCH_SCAN_STEP_DEG at a
// time up to the range's end. Notches calculated already (a sweep's rows, of either gear) are
// taken as the first steps: those of the gear, nearest mid gear first, with mid gear before
// them only when the nearest lies above down_to_cut_off; the steps go on from the last.
// A scan ended by beyond reaches the exact edge.
GearScan scan_gear(const EngineRecord& engine, const CylinderLine& line, int gear,
                   double up_to_cut_off, bool to_the_end, const NotchingLimits& limits,
                   const std::vector<NotchFigures>& known = {}, double down_to_cut_off = 0);

struct NotchSearch {
    bool found;
    NotchFigures notch; // at the angle found
    std::string reason; // why nothing was found
    int evaluations;    // calculations of this search, the scan's not counted
};

// The notch whose mean cut-off (of the two ends) is target, from the first bracket of the
// scan's notches that holds it, counted out from mid gear.
NotchSearch find_cut_off(const EngineRecord& engine, const CylinderLine& line, const GearScan& scan,
                         double target, const NotchingLimits& limits);

// Full gear: the end of the given range, or where the die reaches the end of the link slot,
// whichever comes first. The scan must have been made to_the_end.
NotchSearch find_full_gear(const EngineRecord& engine, const CylinderLine& line,
                           const GearScan& scan, const NotchingLimits& limits);

// scan_gear and find_cut_off for one cut-off, from nothing but the inputs.
NotchSearch find_cut_off_setting(const EngineRecord& engine, const CylinderLine& line, int gear,
                                 double target, const NotchingLimits& limits);

// Whether a notch serves as a step of the notching, and what ends it when not.
bool notch_usable(const NotchFigures& notch, NotchingEnd& problem);

// [SECTION] The notches of a table of asked cut-offs

// One asked cut-off: a percentage of stroke, or full gear.
struct AskedCutOff {
    bool full;
    double percent;
    std::string text; // as it is shown: "25", "full"
};

// One notch of the table.
struct EventsRow {
    int gear;          // FORWARD_GEAR or BACK_GEAR
    std::string asked; // the asked cut-off as shown, or "" for an asked angle
    NotchFigures notch;
};

// A cut-off that was asked but not found.
struct UnreachedCutOff {
    int gear;
    std::string asked;
    std::string reason;
};

// The notches of every asked cut-off in forward gear, then in back gear, the engine on its
// line of stroke; the two gears' scans, then every search, on every core at once.
void find_asked_notches(const EngineRecord& engine, const CylinderLine& line,
                        const std::vector<AskedCutOff>& cutoffs, const NotchingLimits& limits,
                        std::vector<EventsRow>& rows, std::vector<UnreachedCutOff>& unreached);
