// workbench/warnings.cpp: failures of the calculation in the words a designer reads.
// Needs the run report's bits and its way of writing position ranges.
#include "workbench/warnings.h"

#include <cstdio>

#include "core/run_report.h"

namespace {
struct FailureKind {
    uint8_t bit;
    const char* text;
    int dimension; // the member that fails to close, where one dimension gives it
};
constexpr FailureKind POSITION_KINDS[POSITION_FAILURE_KINDS] = {
    {FAILED_ECCENTRIC_ROD_FOOT, "the eccentric rod cannot reach the link tail", 7},
    {FAILED_LEVER_FOOT, "the anchor link cannot reach the combination lever", 11},
    {FAILED_SUSPENSION_POINT, "the suspension link cannot reach the radius rod", 22},
    {FAILED_DIE_BLOCK, "the radius rod misses the expansion link", 9},
    {FAILED_VALVE_ITERATION, "the valve position did not converge", -1},
    {FAILED_NOT_A_NUMBER, "the linkage has no real position (not a number)", -1},
};
constexpr int ADMISSION_SIGN = 20;
constexpr int RADIUS_ROD_SUPPORT = 21;
constexpr int LIFTING_ARM_LENGTH = 10;

std::string degrees(double angle) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", angle);
    return text;
}

void add_switch_warnings(const DimensionSet& d, std::vector<GearWarning>& out) {
    if (d.admission_sign != 1 && d.admission_sign != -1)
        out.push_back({"admission is neither inside (1) nor outside (-1)", ADMISSION_SIGN});
    if (d.radius_rod_support != 1 && d.radius_rod_support != -1)
        out.push_back({"the radius rod is held neither by a slot (1) nor by a suspension link "
                       "(-1): mid gear cannot be set out",
                       RADIUS_ROD_SUPPORT});
}

void add_notch_warnings(const GearRun& run, std::vector<GearWarning>& out) {
    const std::string at = " at " + degrees(run.figures.angle_deg) + " deg";
    if (run.figures.mid_gear_failure & FAILED_MID_GEAR_ARM_END)
        out.push_back({"mid gear: the lifting arm cannot reach the radius rod", LIFTING_ARM_LENGTH});
    if (run.figures.mid_gear_failure & FAILED_MID_GEAR_NOT_A_NUMBER)
        out.push_back({"mid gear: the construction has no real solution", -1});
    for (const FailureKind& kind : POSITION_KINDS) {
        std::vector<int> positions;
        for (int i = 0; i < POSITION_COUNT; ++i)
            if (run.position_failure[i] & kind.bit) positions.push_back(i);
        if (positions.empty()) continue;
        out.push_back({std::string(kind.text) + at + ", crank positions " +
                           position_ranges(positions) + " (2 deg each)",
                       kind.dimension});
    }
}

void add_sweep_warning(const std::vector<SettingFigures>& rows, std::vector<GearWarning>& out) {
    int count = 0;
    const SettingFigures* first = nullptr;
    const SettingFigures* last = nullptr;
    for (const SettingFigures& row : rows) {
        if (row.failed_positions == 0 && row.mid_gear_failure == 0) continue;
        if (!first) first = &row;
        last = &row;
        ++count;
    }
    if (count == 0) return;
    out.push_back({"the gear fails at " + std::to_string(count) + " of " +
                       std::to_string(rows.size()) + " settings of the sweep, from " +
                       degrees(first->angle_deg) + " to " + degrees(last->angle_deg) + " deg",
                   -1});
}
} // namespace

std::vector<GearWarning> gear_warnings(const DimensionSet& d, const RecalculationResult& r) {
    std::vector<GearWarning> out;
    add_switch_warnings(d, out);
    if (r.notch) add_notch_warnings(*r.notch, out);
    add_sweep_warning(r.live_sweep, out);
    return out;
}

std::vector<int> failed_positions(const GearRun& run) {
    std::vector<int> positions;
    for (int i = 0; i < POSITION_COUNT; ++i)
        if (run.position_failure[i] != 0) positions.push_back(i);
    return positions;
}
