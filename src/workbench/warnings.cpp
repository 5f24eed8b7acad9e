// workbench/warnings.cpp: the checks of a gear and the failures of its calculation, in the
// words the batch commands use. Needs the checks of core/plausibility.cpp, their lines from
// design/setting_checks.cpp, and the run report's bits.
#include "workbench/warnings.h"

#include <cstdio>

#include "core/run_report.h"
#include "design/setting_checks.h"

namespace {
constexpr int LINK_PIVOT_TO_ECCENTRIC_ROD =
    dimension_of(&DimensionSet::link_pivot_to_eccentric_rod);
constexpr int LIFTING_ARM_LENGTH = dimension_of(&DimensionSet::lifting_arm_length);
constexpr int COMBINATION_LEVER_TOP = dimension_of(&DimensionSet::combination_lever_top);
constexpr int PORT_WIDTH = dimension_of(&DimensionSet::port_width);

std::string degrees(double angle) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", angle);
    return text;
}

void add_finding(const CheckFinding& f, const std::string& text, std::vector<GearWarning>& out) {
    out.push_back({text, check_dimension(f), f.meaningless});
}

void add_dimension_checks(const DimensionSet& d, std::vector<GearWarning>& out) {
    std::vector<CheckFinding> findings;
    check_dimensions(d, findings);
    for (const CheckFinding& f : findings)
        add_finding(f, finding_text(f), out);
}

// The checks of the notch itself, then those of the sweep; the dimensions' are listed already.
void add_setting_checks(const RecalculationResult& r, std::vector<GearWarning>& out) {
    if (r.notch) {
        const NotchFigures& n = r.notch->figures;
        for (const CheckFinding& f : n.checks)
            if (!is_dimension_check(f))
                add_finding(f, "at " + degrees(n.angle_deg) + " deg: " + finding_text(f), out);
    }
    for (const SettingCheckLine& line : setting_check_lines(r.live_sweep, "settings"))
        if (!is_dimension_check(line.worst))
            add_finding(line.worst, "over the sweep: " + line.text, out);
}

void add_notch_failures(const GearRun& run, std::vector<GearWarning>& out) {
    const std::string at = " at " + degrees(run.figures.angle_deg) + " deg";
    if (run.mid_gear_failure & FAILED_MID_GEAR_ARM_END)
        out.push_back(
            {"mid gear: the lifting arm cannot reach the radius rod", LIFTING_ARM_LENGTH, true});
    if (run.mid_gear_failure & FAILED_MID_GEAR_NOT_A_NUMBER)
        out.push_back({"mid gear: the construction has no real solution", -1, true});
    for (const PositionFailureText& kind : POSITION_FAILURE_TEXTS) {
        std::vector<int> positions;
        for (int i = 0; i < POSITION_COUNT; ++i)
            if (run.position_failure[i] & kind.bit) positions.push_back(i);
        if (positions.empty()) continue;
        out.push_back({std::string(kind.text) + at + ", crank positions " +
                           position_ranges(positions) + " (2 deg each)",
                       kind.dimension, true});
    }
}

// The failed settings as runs of neighbours in the sweep: "-20.0 to -1.0, 14.0 to 20.0", a run
// of one as its setting alone.
std::string failed_runs(const std::vector<NotchFigures>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].failed) continue;
        size_t last = i;
        while (last + 1 < rows.size() && rows[last + 1].failed)
            ++last;
        out += (out.empty() ? "" : ", ") + degrees(rows[i].angle_deg);
        if (last > i) out += " to " + degrees(rows[last].angle_deg);
        i = last;
    }
    return out;
}

void add_sweep_failures(const std::vector<NotchFigures>& rows, std::vector<GearWarning>& out) {
    size_t count = 0;
    for (const NotchFigures& row : rows)
        count += row.failed;
    if (count == 0) return;
    out.push_back({"the gear fails at " + std::to_string(count) + " of " +
                       std::to_string(rows.size()) +
                       " settings of the sweep: " + failed_runs(rows) + " deg",
                   -1, true});
}
} // namespace

int check_dimension(const CheckFinding& f) {
    switch (f.kind) {
    case CHECK_POSITIVE_LENGTH:
    case CHECK_SWITCH:
    case CHECK_ABSURD_LENGTH: {
        // the lever's foot below its upper joints is its length less its top section
        int k = dimension_index(f.name.c_str());
        return k >= 0 ? k : COMBINATION_LEVER_TOP;
    }
    case CHECK_LINK_SWING:
        return LINK_PIVOT_TO_ECCENTRIC_ROD; // the eccentric rod's lever arm
    case CHECK_PORT_OPENING:
        return PORT_WIDTH;
    case CHECK_TOGGLE:
        return LIFTING_ARM_LENGTH;
    case CHECK_LINK_SLOT:
        return -1; // the setting, not a dimension, takes the die there
    }
    return -1;
}

std::vector<GearWarning> gear_warnings(const DimensionSet& d, const RecalculationResult& r) {
    std::vector<GearWarning> out;
    add_dimension_checks(d, out);
    if (r.notch) add_notch_failures(*r.notch, out);
    add_sweep_failures(r.live_sweep, out);
    add_setting_checks(r, out);
    return out;
}

std::vector<int> failed_positions(const GearRun& run) {
    std::vector<int> positions;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (run.position_failure[i] != 0) positions.push_back(i);
    return positions;
}
