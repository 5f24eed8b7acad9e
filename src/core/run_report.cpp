// core/run_report.cpp: puts the failures of the last calculation into words.
// Needs the run report that the mid-gear construction and the solver fill.
#include "core/run_report.h"

#include "core/state.h"

// Ties each failure bit to its words and, where one dimension decides, that dimension's index. The
// order of the rows is the order of the lines describe_run_failures gives, and a bit without a row
// here gets no line.
const PositionFailureText POSITION_FAILURE_TEXTS[POSITION_FAILURE_KINDS] = {
    {FAILED_ECCENTRIC_ROD_FOOT, "the eccentric rod cannot reach the link tail",
     dimension_of(&DimensionSet::link_pivot_to_eccentric_rod)},
    {FAILED_LEVER_FOOT, "the anchor link cannot reach the combination lever",
     dimension_of(&DimensionSet::anchor_link_length)},
    {FAILED_SUSPENSION_POINT, "the suspension link cannot reach the radius rod",
     dimension_of(&DimensionSet::suspension_link_length)},
    {FAILED_DIE_BLOCK, "the radius rod misses the expansion link",
     dimension_of(&DimensionSet::radius_rod_length)},
    {FAILED_VALVE_ITERATION, "the valve position did not converge", -1},
    {FAILED_NOT_A_NUMBER, "the linkage has no real position (not a number)", -1},
};

// Expects ascending positions: one pass joins neighbours that differ by exactly 1, so a repeated
// position starts a new entry.
std::string position_ranges(const std::vector<int>& positions) {
    std::string out;
    for (size_t i = 0; i < positions.size();) {
        size_t j = i;
        // For {0, 1, 4}, j stops at index 1 and gives "0-1"; the next round starts at index 2 and
        // gives "4".
        while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1)
            ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(positions[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(positions[j]);
        }
        i = j + 1;
    }
    return out;
}

// Mid-gear lines come first, then the crank positions; the result is empty when no listed bit is
// set.
std::vector<std::string> describe_run_failures(const MechanismState& s) {
    std::vector<std::string> lines;
    if (s.run_report.mid_gear & FAILED_MID_GEAR_SUPPORT)
        lines.push_back("mid gear: radius_rod_support is neither 1 nor -1");
    if (s.run_report.mid_gear & FAILED_MID_GEAR_ARM_END)
        lines.push_back("mid gear: the lifting arm cannot reach the radius rod");
    if (s.run_report.mid_gear & FAILED_MID_GEAR_NOT_A_NUMBER)
        lines.push_back("mid gear: the construction has no real solution (not a number)");
    for (const PositionFailureText& kind : POSITION_FAILURE_TEXTS) {
        std::vector<int> positions;
        // The bits are tested one kind at a time, so a position with two failures appears in two
        // lines. Counting upward gives position_ranges the ascending order it needs.
        for (int i = 0; i < POSITION_COUNT; ++i)
            if (s.run_report.position[i] & kind.bit) positions.push_back(i);
        if (!positions.empty())
            lines.push_back(std::string(kind.text)
                                .append(" at crank positions ")
                                .append(position_ranges(positions)));
    }
    return lines;
}
