// core/cut_off_search.cpp: the lifting-arm setting for an asked cut-off or for full gear.
// Needs calculate_notch for every trial; a scan out from mid gear brackets each search.
#include "core/cut_off_search.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/parallel.h"

namespace {
// What a search drives to zero.
enum class Objective {
    CUT_OFF,  // mean cut-off minus the asked one
    DIE_REACH // the die's farthest place along the slot minus the slot's half length
};

// Takes the larger size of the two extremes, so offsets of -3.1 and 2.8 give 3.1; which end of the
// slot the die nears is lost here, and the half length serves for both.
double die_reach(const NotchFigures& n) {
    return std::max(std::fabs(n.gear.die_offset_min), std::fabs(n.gear.die_offset_max));
}

// The sign is what the searches work on: above zero the notch is past the target, below zero short
// of it. A mean cut-off that is NaN stays NaN here.
double objective(const NotchFigures& n, Objective kind, double target) {
    if (kind == Objective::CUT_OFF) return mean_cut_off(n) - target;
    return die_reach(n) - target;
}

std::string degrees_text(double angle) {
    // The bound is 1e-9, so both 0 and BACK_GEAR_MID_DEG itself read as mid gear; the back gear's
    // one would otherwise print as -0.0000 deg.
    if (std::fabs(angle) <= -BACK_GEAR_MID_DEG) return "mid gear";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f deg", angle);
    return text;
}

// Keeps the whole notch beside its objective, so that the winning trial is returned without
// calculating it again.
struct Trial {
    double angle;
    double value; // the objective
    NotchFigures notch;
};

// Counts the calculation in evaluations, which is what holds a search to SEARCH_MAX_EVALUATIONS.
Trial trial_at(const EngineRecord& engine, const CylinderLine& line, double angle, Objective kind,
               double target, const NotchingLimits& limits, int& evaluations) {
    ++evaluations;
    Trial t{angle, 0, calculate_notch(engine, line, angle, limits.checks)};
    t.value = objective(t.notch, kind, target);
    return t;
}

// Brent's step from b: the secant through a and b, or the inverse quadratic through a, b
// and c, when it stays well inside the bracket and shrinks it fast enough; else bisection.
// d is the step, e the one before it.
void brent_step(const Trial& a, const Trial& b, const Trial& c, double half, double tolerance,
                double& d, double& e) {
    // Interpolation is tried only if the step before last was at least the tolerance and b
    // improved on a; otherwise the step is half the bracket, which cannot leave it.
    if (!(std::fabs(e) >= tolerance && std::fabs(a.value) > std::fabs(b.value))) {
        d = e = half;
        return;
    }
    double s = b.value / a.value, p, q;
    // With a and c the same point there are only two distinct ones, enough for a straight line.
    // For b at 5 with -1 and a at 10 with 4: half = 2.5, s = -0.25, p = -1.25, q = 1.25; the sign
    // change below makes p = 1.25, and the step p / q = 1 lands on 6, where the line crosses zero.
    if (a.angle == c.angle) { // secant
        p = 2 * half * s;
        q = 1 - s;
    } else { // inverse quadratic
        double qa = a.value / c.value, r = b.value / c.value;
        p = s * (2 * half * qa * (qa - r) - (b.angle - a.angle) * (r - 1));
        q = (qa - 1) * (r - 1) * (s - 1);
    }
    // Moves the sign into q so that p is not negative and p / q is still the step. A step pointing
    // away from c then makes 3 * half * q negative, and the test below turns it down.
    if (p > 0) q = -q;
    p = std::fabs(p);
    // Accepts the step only if it is shorter than three quarters of the way from b to c and than
    // half of e, the step before last; so interpolated steps must keep shrinking, or bisection
    // takes over.
    if (2 * p < std::min(3 * half * q - std::fabs(tolerance * q), std::fabs(e * q))) {
        e = d;
        d = p / q;
    } else {
        d = e = half;
    }
}

// Brent's method between two trials whose objectives have opposite signs: b is always the
// best estimate and c its contrapoint, the root between them.
NotchSearch brent(const EngineRecord& engine, const CylinderLine& line, Trial a, Trial b,
                  Objective kind, double target, const NotchingLimits& limits) {
    NotchSearch search{false, {}, "", 0};
    // the die's reach ends by the bracket alone, so that the notch kept is inside the slot
    double tolerance = kind == Objective::CUT_OFF ? CUT_OFF_TOLERANCE : 0;
    Trial c = a;
    double d = b.angle - a.angle, e = d;
    while (true) {
        // A zero counts as not positive here. When the new b has fallen on c's side, the previous
        // b, now in a, is on the other side and becomes c; d and e restart at the full width so
        // that interpolation may be tried again.
        if ((b.value > 0) == (c.value > 0)) { // keep the root between b and c
            c = a;
            d = e = b.angle - a.angle;
        }
        // Swaps so that b has the smaller objective. Afterwards a equals c, so an interpolated
        // step from here is a secant.
        if (std::fabs(c.value) < std::fabs(b.value)) {
            a = b;
            b = c;
            c = a;
        }
        // Half of SEARCH_ANGLE_TOLERANCE plus a rounding allowance that grows with the angle: at
        // 20 deg the allowance is about 9e-15, small beside 5e-11.
        double step_tolerance = 2 * DBL_EPSILON * std::fabs(b.angle) + 0.5 * SEARCH_ANGLE_TOLERANCE;
        double half = 0.5 * (c.angle - b.angle);
        if (std::fabs(half) <= step_tolerance || std::fabs(b.value) <= tolerance ||
            search.evaluations >= SEARCH_MAX_EVALUATIONS)
            break;
        brent_step(a, b, c, half, step_tolerance, d, e);
        a = b;
        // Moves at least step_tolerance, towards c, since a smaller move could leave b practically
        // where it was and the bracket would not close.
        double next =
            b.angle + (std::fabs(d) > step_tolerance ? d : std::copysign(step_tolerance, half));
        b = trial_at(engine, line, next, kind, target, limits, search.evaluations);
        // NaN has no sign to compare, so the bracket could not be kept past this trial; the search
        // gives up and names the angle.
        if (std::isnan(b.value)) {
            search.reason = "the linkage cannot be placed at " + degrees_text(next);
            return search;
        }
    }
    search.found = true;
    // b and c lie on opposite sides of the root, so if b has the die past the slot's end, c has it
    // at or inside the end.
    search.notch = kind == Objective::DIE_REACH && b.value > 0 ? c.notch : b.notch;
    return search;
}

// A search's bracket from two notches of the scan.
NotchSearch search_between(const EngineRecord& engine, const CylinderLine& line,
                           const NotchFigures& inner, const NotchFigures& outer, Objective kind,
                           double target, const NotchingLimits& limits) {
    Trial a{inner.angle_deg, objective(inner, kind, target), inner};
    Trial b{outer.angle_deg, objective(outer, kind, target), outer};
    // An exact hit at either end is the answer with no further trial. It must be taken before
    // brent, whose sign test counts zero with the negatives and might see no bracket.
    if (a.value == 0) return {true, inner, "", 0};
    if (b.value == 0) return {true, outer, "", 0};
    return brent(engine, line, a, b, kind, target, limits);
}

const char* gear_word(int gear) {
    return gear == FORWARD_GEAR ? "forward" : "back";
}

// What ends the scan, in words, for a cut-off it does not reach.
std::string end_text(const GearScan& scan) {
    std::string at = " at " + degrees_text(scan.beyond.angle_deg);
    switch (scan.end) {
    case NotchingEnd::COVERED:
        return "";
    case NotchingEnd::RANGE_END:
        return "the range ends there";
    case NotchingEnd::SCAN_LIMIT:
        return "the search goes no further from mid gear";
    case NotchingEnd::NOT_PLACED:
        return "the linkage cannot be placed" + at;
    case NotchingEnd::TOGGLE:
        return "the lifting arm passes its toggle" + at;
    case NotchingEnd::MEANINGLESS:
        // Names the first meaningless check only, in the order the notch lists them.
        for (const CheckFinding& f : scan.beyond.checks)
            if (f.meaningless) return check_text(f) + at;
    }
    return "";
}

// Why no notch of the scan brackets the target.
std::string unreached_text(const GearScan& scan, double target) {
    char text[160];
    // Must come first: the least and most below are read through iterators that point at nothing
    // when there are no notches.
    if (scan.notches.empty()) {
        std::snprintf(text, sizeof text,
                      "the %s gear cannot be used even at mid gear: ", gear_word(scan.gear));
        return text + end_text(scan);
    }
    // Compares all the notches rather than the two ends of the scan, because the cut-off need not
    // rise or fall steadily on the way out.
    auto by_cut_off = [](const NotchFigures& x, const NotchFigures& y) {
        return mean_cut_off(x) < mean_cut_off(y);
    };
    const NotchFigures& least =
        *std::min_element(scan.notches.begin(), scan.notches.end(), by_cut_off);
    const NotchFigures& most =
        *std::max_element(scan.notches.begin(), scan.notches.end(), by_cut_off);
    // No neighbouring pair held the target, so it lies outside the whole spread: if it is not
    // below the least it is above the most. With notches of 74, 60 and 40, a target of 80 is
    // answered with the 74 and its angle.
    bool below = target < mean_cut_off(least);
    const NotchFigures& bound = below ? least : most;
    // the target in its shortest exact text: 99.9999999 is not 100
    char asked[32];
    *std::to_chars(asked, asked + sizeof asked - 1, target).ptr = '\0';
    std::snprintf(text, sizeof text,
                  "a cut-off of %s %% cannot be reached in %s gear: the %s is "
                  "%.2f %% at %s",
                  asked, gear_word(scan.gear), below ? "least" : "most", mean_cut_off(bound),
                  degrees_text(bound.angle_deg).c_str());
    std::string reason = text;
    // Where the scan ended is told only for a target above the most. The edge is tested first
    // because a scan with an edge also has an end other than COVERED, and would match the second
    // case too.
    if (!below && scan.edge)
        reason += " (the notching ends there; " + end_text(scan) + ")";
    else if (!below && scan.end != NotchingEnd::COVERED)
        reason += " (" + end_text(scan) + ")";
    return reason;
}

// The die's reach passes the slot's end and nothing else ends the notching there.
bool only_the_slot_ends(const NotchFigures& n) {
    // Rules out the other reasons notch_usable can give. For a notch already known to be unusable,
    // what remains is the slot check; a usable notch also returns true, so the answer means
    // something only for scan.beyond.
    if (n.failed || std::isnan(mean_cut_off(n)) || n.gear.toggle_margin_deg < 0) return false;
    for (const CheckFinding& f : n.checks)
        if (f.meaningless && f.kind != CHECK_LINK_SLOT) return false;
    return true;
}

// The notches of one gear, nearest mid gear first (mid gear itself left out).
std::vector<const NotchFigures*> notches_of_gear(const std::vector<NotchFigures>& known, int gear) {
    // Holds pointers into known, which must stay alive and unchanged while they are used.
    std::vector<const NotchFigures*> notches;
    // The product is positive on the gear's own side: 12 * 1 in forward gear, -12 * -1 in back
    // gear. An angle of exactly 0 belongs to neither.
    for (const NotchFigures& n : known)
        if (n.angle_deg * gear > 0) notches.push_back(&n);
    std::stable_sort(notches.begin(), notches.end(),
                     [](const NotchFigures* a, const NotchFigures* b) {
                         return std::fabs(a->angle_deg) < std::fabs(b->angle_deg);
                     });
    return notches;
}

// Counts in scan.evaluations, so notches taken from known add nothing to it.
NotchFigures calculated_notch(const EngineRecord& engine, const CylinderLine& line, double angle,
                              const NotchingLimits& limits, GearScan& scan) {
    ++scan.evaluations;
    return calculate_notch(engine, line, angle, limits.checks);
}

// Appends a notch to the scan if it serves as a step of the notching; else ends the scan there.
bool add_notch(GearScan& scan, const NotchFigures& notch) {
    // Filled by notch_usable only when it returns false, so it is read only after that.
    NotchingEnd problem;
    if (notch_usable(notch, problem)) {
        scan.notches.push_back(notch);
        return true;
    }
    scan.end = problem;
    scan.beyond = notch;
    return false;
}

// The last usable setting between a usable notch and an unusable one, halving the gap
// between them to SEARCH_ANGLE_TOLERANCE.
NotchFigures last_usable(const EngineRecord& engine, const CylinderLine& line, NotchFigures usable,
                         double unusable_deg, const NotchingLimits& limits, int& evaluations) {
    // Each pass keeps a usable notch at one end and an unusable angle at the other. From 20 usable
    // and 25 unusable it tries 22.5, then the half where the change lies; a gap of 5 deg takes 36
    // halvings to come under 1e-10, well inside the cap. If usability changes more than once in
    // the gap, one of the changes is found.
    for (int k = 0; k < SEARCH_MAX_EVALUATIONS &&
                    std::fabs(unusable_deg - usable.angle_deg) > SEARCH_ANGLE_TOLERANCE;
         ++k) {
        double middle = 0.5 * (usable.angle_deg + unusable_deg);
        ++evaluations;
        NotchFigures notch = calculate_notch(engine, line, middle, limits.checks);
        NotchingEnd problem;
        if (notch_usable(notch, problem))
            usable = notch;
        else
            unusable_deg = middle;
    }
    return usable;
}
} // namespace

void find_scan_edge(const EngineRecord& engine, const CylinderLine& line, GearScan& scan,
                    const NotchingLimits& limits) {
    if (scan.notches.empty()) return;
    // A reference into scan.notches, which push_back may move: its last use has to stay ahead of
    // the push_back below.
    const NotchFigures& inner = scan.notches.back();
    NotchFigures edge = inner;
    double half_length = limits.checks.link_slot_half_length;
    // When the slot alone is the limit, the die's reach gives a smooth quantity to solve for;
    // other limits give only a yes or no, so the gap is halved instead.
    if (half_length > 0 && only_the_slot_ends(scan.beyond)) {
        NotchSearch found = search_between(engine, line, inner, scan.beyond, Objective::DIE_REACH,
                                           half_length, limits);
        scan.evaluations += found.evaluations;
        NotchingEnd problem;
        // Leaves the scan without an edge; it still ends at beyond with its last full step.
        if (!found.found || !notch_usable(found.notch, problem)) return;
        edge = found.notch;
    } else {
        edge = last_usable(engine, line, inner, scan.beyond.angle_deg, limits, scan.evaluations);
    }
    // No setting past the last step proved usable, and appending would put the same notch in
    // twice.
    if (edge.angle_deg == inner.angle_deg) return;
    scan.notches.push_back(edge);
    scan.edge = true;
}

// The order of the tests decides which reason is given when several apply: a meaningless check is
// reported before a passed toggle. problem is left untouched when the notch is usable.
bool notch_usable(const NotchFigures& notch, NotchingEnd& problem) {
    if (notch.failed || std::isnan(mean_cut_off(notch)))
        problem = NotchingEnd::NOT_PLACED;
    else if (any_meaningless(notch.checks))
        problem = NotchingEnd::MEANINGLESS;
    else if (notch.gear.toggle_margin_deg < 0)
        problem = NotchingEnd::TOGGLE;
    else
        return true;
    return false;
}

GearScan scan_gear(const EngineRecord& engine, const CylinderLine& line, int gear,
                   double up_to_cut_off, bool to_the_end, const NotchingLimits& limits,
                   const std::vector<NotchFigures>& known, double down_to_cut_off) {
    // The end set here is provisional; each way out of the scan leaves its own.
    GearScan scan{gear, {}, NotchingEnd::SCAN_LIMIT, {}, 0};
    const std::vector<const NotchFigures*> given = notches_of_gear(known, gear);
    auto ends_at = [&](const NotchFigures& notch) { // an unusable notch ends it at the edge
        if (add_notch(scan, notch)) return false;
        find_scan_edge(engine, line, scan, limits);
        return true;
    };
    // Looks at the last notch alone, so at least one must have been added before it is called.
    auto covered = [&] {
        if (to_the_end || !(mean_cut_off(scan.notches.back()) >= up_to_cut_off)) return false;
        scan.end = NotchingEnd::COVERED;
        return true;
    };
    // A nearest known notch above down_to_cut_off may leave a wanted cut-off between it and mid
    // gear. With down_to_cut_off at 40, a nearest notch of 70 gets mid gear put before it, while
    // one of 30 does not.
    if (given.empty() || mean_cut_off(*given.front()) > down_to_cut_off) {
        double mid = gear == FORWARD_GEAR ? 0.0 : BACK_GEAR_MID_DEG;
        if (ends_at(calculated_notch(engine, line, mid, limits, scan))) return scan;
        // With known notches in hand the scan does not stop at mid gear, since they cost no
        // calculation.
        if (given.empty() && covered()) return scan;
    }
    for (const NotchFigures* notch : given)
        if (ends_at(*notch)) return scan;
    if (!given.empty() && covered()) return scan;
    // Reach counts degrees outwards in both gears; gear * reach gives the sign back when a notch
    // is calculated.
    const double end = std::fabs(gear == FORWARD_GEAR ? limits.forward_deg : limits.back_deg);
    double reach = given.empty() ? 0.0 : std::fabs(given.back()->angle_deg);
    while (reach < end) {
        // The last step is cut short at the end: with 22 deg the notches fall at 5, 10, 15, 20 and
        // 22, and after a known one at 12 they fall at 17 and 22.
        reach = std::min(reach + NOTCH_SCAN_STEP_DEG, end);
        if (ends_at(calculated_notch(engine, line, gear * reach, limits, scan))) return scan;
        if (covered()) return scan;
    }
    // Reached only when no notch was unusable and the asked cut-off was not covered on the way.
    scan.end = limits.range_given ? NotchingEnd::RANGE_END : NotchingEnd::SCAN_LIMIT;
    return scan;
}

NotchSearch find_cut_off(const EngineRecord& engine, const CylinderLine& line, const GearScan& scan,
                         double target, const NotchingLimits& limits) {
    const std::vector<NotchFigures>& n = scan.notches;
    // Written as k + 1 < size because size - 1 would wrap round to a huge number for an empty
    // scan.
    for (size_t k = 0; k + 1 < n.size(); ++k) {
        double inner = mean_cut_off(n[k]) - target, outer = mean_cut_off(n[k + 1]) - target;
        // Accepts a cut-off that rises or falls outwards, and a notch exactly on the target. For
        // 65 between notches of 60 and 71 the differences are -5 and 6, so the pair brackets it.
        if ((inner <= 0 && outer >= 0) || (inner >= 0 && outer <= 0)) {
            NotchSearch found =
                search_between(engine, line, n[k], n[k + 1], Objective::CUT_OFF, target, limits);
            char text[96];
            std::snprintf(text, sizeof text,
                          "a cut-off of %g %% cannot be found in %s gear: ", target,
                          gear_word(scan.gear));
            if (!found.found) found.reason = text + found.reason;
            return found;
        }
    }
    // A single notch forms no pair, so only an exact match can serve.
    if (n.size() == 1 && mean_cut_off(n[0]) == target) return {true, n[0], "", 0};
    return {false, {}, unreached_text(scan, target), 0};
}

NotchSearch find_full_gear(const EngineRecord& engine, const CylinderLine& line,
                           const GearScan& scan, const NotchingLimits& limits) {
    // The scan got to the range's end with every notch usable, so the slot did not end the
    // notching first.
    if (scan.end == NotchingEnd::RANGE_END) return {true, scan.notches.back(), "", 0};
    double half_length = limits.checks.link_slot_half_length;
    if (scan.end == NotchingEnd::MEANINGLESS && half_length > 0 && !scan.notches.empty() &&
        only_the_slot_ends(scan.beyond)) {
        // find_scan_edge has already solved for this place, so the search is not made twice.
        if (scan.edge) return {true, scan.notches.back(), "", 0}; // the die at the slot's end
        NotchSearch found = search_between(engine, line, scan.notches.back(), scan.beyond,
                                           Objective::DIE_REACH, half_length, limits);
        if (!found.found)
            found.reason = std::string("full ") + gear_word(scan.gear) +
                           " gear cannot be found: " + found.reason;
        return found;
    }
    std::string gear = gear_word(scan.gear);
    // With neither a range nor a slot length nothing defines full gear, so the reason asks for one
    // of them instead of saying where the scan stopped.
    if (!limits.range_given && !(half_length > 0))
        return {false, {}, "full gear needs the lifting arm's range or the link slot's length", 0};
    return {false, {}, "full " + gear + " gear cannot be reached: " + end_text(scan), 0};
}

NotchSearch find_cut_off_setting(const EngineRecord& engine, const CylinderLine& line, int gear,
                                 double target, const NotchingLimits& limits) {
    // Passes no known notches, so the scan starts at mid gear, and it stops at the first notch
    // that reaches the target.
    GearScan scan = scan_gear(engine, line, gear, target, false, limits);
    return find_cut_off(engine, line, scan, target, limits);
}

void find_asked_notches(const EngineRecord& engine, const CylinderLine& line,
                        const std::vector<AskedCutOff>& cutoffs, const NotchingLimits& limits,
                        std::vector<EventsRow>& rows, std::vector<UnreachedCutOff>& unreached) {
    // The greatest percentage asked, so that one scan reaches far enough for the smaller ones too;
    // full gear makes the scan run to its end instead.
    double highest = 0;
    bool full = false;
    for (const AskedCutOff& c : cutoffs) {
        full = full || c.full;
        if (!c.full) highest = std::max(highest, c.percent);
    }
    // one scan of each gear brackets every search in it; the scans, then the searches, each
    // depend on nothing but their inputs and run at once, their answers taken in order
    const int gears[2] = {FORWARD_GEAR, BACK_GEAR};
    GearScan scans[2];
    // The searches read these scans, so both must be finished before the second run_parallel
    // starts.
    run_parallel(2, available_cores(), [&](int g) {
        scans[g] = scan_gear(engine, line, gears[g], highest, full, limits);
    });
    const int count = static_cast<int>(cutoffs.size());
    // Sized beforehand so that each job writes its own element and the vector never moves while
    // jobs run.
    std::vector<NotchSearch> found(2 * cutoffs.size());
    run_parallel(2 * count, available_cores(), [&](int job) {
        // Jobs are numbered gear by gear: with three cut-offs asked, job 4 is 4 / 3 = 1, back
        // gear, and 4 % 3 = 1, the second cut-off.
        const GearScan& scan = scans[job / count];
        const AskedCutOff& c = cutoffs[static_cast<size_t>(job % count)];
        found[static_cast<size_t>(job)] = c.full
                                              ? find_full_gear(engine, line, scan, limits)
                                              : find_cut_off(engine, line, scan, c.percent, limits);
    });
    // Appends in job order, whichever search finished first, so the output is the same on any
    // number of cores. What rows and unreached already hold is kept.
    for (int job = 0; job < 2 * count; ++job) {
        const NotchSearch& f = found[static_cast<size_t>(job)];
        const AskedCutOff& c = cutoffs[static_cast<size_t>(job % count)];
        if (f.found)
            rows.push_back({gears[job / count], c.text, f.notch});
        else
            unreached.push_back({gears[job / count], c.text, f.reason});
    }
}
