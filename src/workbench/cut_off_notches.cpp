// workbench/cut_off_notches.cpp: the notch of an asked cut-off and the table of notches.
// Needs the notch search of core/cut_off_search.cpp; searches nothing of its own.
#include "workbench/cut_off_notches.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "core/parallel.h"
#include "workbench/workbench_state.h"

namespace {

// Turns a typed cut-off into a lifting-arm angle for the workbench, and works out the table of
// notches for both gears. set_notch_by_cut_off parses the text, search_cut_off gathers the limits,
// engine and line from the workbench and searches, and only a found notch is passed on to
// set_notch. notch_table takes its engine and line as arguments instead, scans each gear first and
// then lets the rows of that gear share the scan. Both paths look for full gear only where
// full_gear_has_an_end says that the limits give it one.
EngineRecord engine_of(const DimensionSet& dims) {
    EngineRecord engine{};
    engine.dimensions = dims;
    return engine;
}

// Six significant figures without trailing zeros: 25 gives "25" and 12.5 gives "12.5".
std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* gear_word(int gear) {
    return gear == FORWARD_GEAR ? "forward" : "back";
}

} // namespace

// The sweep's ends are widened to take in mid gear, so a sweep from 10 to 40 gives a range of 0 to
// 40. With no reverser in the sheet the sweep is not passed on as a range.
NotchingLimits workbench_notching(const Workbench& w) {
    NotchingLimits limits;
    limits.checks = w.limits;
    if (w.sheet.reverser) {
        limits.range_given = true;
        limits.back_deg = std::min(w.sweep_from_deg, 0.0);
        limits.forward_deg = std::max(w.sweep_to_deg, 0.0);
    }
    return limits;
}

bool full_gear_has_an_end(const NotchingLimits& limits) {
    return limits.range_given || limits.checks.link_slot_half_length > 0;
}

bool read_asked_cut_off(const std::string& text, bool& full, double& percent) {
    // Blanks are dropped wherever they stand, and one closing % after them, so "25 %" is read as
    // "25". A second % would stay in the text and make the number fail below.
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t') t += c;
    if (!t.empty() && t.back() == '%') t.pop_back();
    full = t == "full";
    if (full) return true;
    if (t.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a value out of range but does not clear it on success, so an old error
    // would refuse a good number. The end test refuses trailing letters, and a NaN fails both
    // comparisons.
    errno = 0;
    percent = std::strtod(t.c_str(), &end);
    return errno == 0 && end == t.c_str() + t.size() && percent > 0 && percent < 100;
}

NotchSearch search_cut_off(const Workbench& w, int gear, bool full, double percent) {
    const NotchingLimits limits = workbench_notching(w);
    const EngineRecord engine = engine_of(w.dims);
    const CylinderLine line = live_line(w);
    // A percentage is searched for before the test for an end, since that test matters to full
    // gear alone.
    if (!full) return find_cut_off_setting(engine, line, gear, percent, limits);
    if (!full_gear_has_an_end(limits))
        return {
            false, {}, "full gear has no known end: give the engine a reverser or a link slot", 0};
    // No percentage is sought here, so the highest cut-off passed is 0 and the flag for full gear
    // is true.
    GearScan scan = scan_gear(engine, line, gear, 0, true, limits);
    return find_full_gear(engine, line, scan, limits);
}

bool set_notch_by_cut_off(Workbench& w, int gear, const std::string& text, std::string& message) {
    bool full = false;
    double percent = 0;
    if (!read_asked_cut_off(text, full, percent)) {
        message = "'" + text + "' is not a cut-off: a % of stroke above 0 and below 100, or full";
        return false;
    }
    const NotchSearch found = search_cut_off(w, gear, full, percent);
    const std::string asked = full ? std::string("full gear") : number_text(percent) + " %";
    if (!found.found) {
        message = asked + " in " + gear_word(gear) + " gear: " + found.reason;
        return false;
    }
    // The angle is handed over unrounded; the four decimals below are for the message only.
    set_notch(w, found.notch.angle_deg);
    char text_found[160];
    std::snprintf(text_found, sizeof text_found, "%s in %s gear: lifting arm at %.4f deg (%.2f %%)",
                  asked.c_str(), gear_word(gear), found.notch.angle_deg, mean_cut_off(found.notch));
    message = text_found;
    return true;
}

std::vector<TableNotch> notch_table(const DimensionSet& dims, const CylinderLine& line,
                                    const NotchingLimits& limits,
                                    const std::vector<NotchFigures>& known, int threads) {
    const EngineRecord engine = engine_of(dims);
    const bool full = full_gear_has_an_end(limits);
    // Taken from the list itself, 75 as it stands, so that the scan reaches far enough for every
    // row even if the list is extended or reordered.
    const double highest =
        *std::max_element(std::begin(NOTCH_TABLE_CUT_OFFS), std::end(NOTCH_TABLE_CUT_OFFS));
    constexpr int GEARS[2] = {FORWARD_GEAR, BACK_GEAR};
    // one scan of each gear brackets every search in it
    GearScan scans[2];
    // Each task writes its own element of scans. The searches further down read both elements, so
    // this stage must be complete before they start.
    run_parallel(2, threads, [&](int g) {
        scans[g] = scan_gear(engine, line, GEARS[g], highest, full, limits, known);
    });
    // the rows in order, forward then back; each search reads only its gear's scan
    std::vector<TableNotch> table;
    // The table gets its full length before the searches start: the tasks hold references into it,
    // and a push_back during the searches could move the rows.
    for (int gear : GEARS) {
        for (double percent : NOTCH_TABLE_CUT_OFFS)
            table.push_back({gear, number_text(percent), false, {}, {}});
        if (full) table.push_back({gear, "full", false, {}, {}});
    }
    // Both gears have the same number of rows, 8 with full gear and 7 without. With 8, row 10 is
    // in back gear at place 2, which is 35 %. Place 7 lies past the list and so means full gear;
    // without full gear no row gets that far.
    const size_t per_gear = table.size() / 2;
    run_parallel(static_cast<int>(table.size()), threads, [&](int k) {
        const size_t at = static_cast<size_t>(k) % per_gear; // 0 to 6 a cut-off, 7 full gear
        TableNotch& row = table[static_cast<size_t>(k)];
        const GearScan& scan = scans[row.gear == FORWARD_GEAR ? 0 : 1];
        const NotchSearch found =
            at < std::size(NOTCH_TABLE_CUT_OFFS)
                ? find_cut_off(engine, line, scan, NOTCH_TABLE_CUT_OFFS[at], limits)
                : find_full_gear(engine, line, scan, limits);
        row.found = found.found;
        row.notch = found.notch;
        row.reason = found.reason;
    });
    return table;
}
