// The workbench in cut-offs: a notch set by its cut-off is the notch search's own angle, up to
// the exact end of the usable notching, and the notch table finds what the search finds.
#include <gtest/gtest.h>

#include <cmath>

#include "support/example_engines.h"
#include "workbench/cut_off_notches.h"
#include "workbench/workbench_state.h"

namespace {

// The Mogul with a 3.0 slot: its die reaches the slot's end between 5 and 10 degrees out.
Workbench mogul_in_a_short_slot() {
    Workbench w;
    w.name = "Mogul";
    w.dims = w.stored = example_engine("Mogul").dimensions;
    w.limits.link_slot_half_length = 3;
    return w;
}

TEST(CutOffNotchesTest, ACutOffTypedSetsTheNotchSearchsOwnAngleForwardAndBack) {
    Workbench w = mogul_in_a_short_slot();
    const NotchingLimits limits = workbench_notching(w);
    const EngineRecord engine = record_of("Mogul", w.dims);
    GearScan forward = scan_gear(engine, AXLE_LINE, FORWARD_GEAR, 0, true, limits);
    GearScan back = scan_gear(engine, AXLE_LINE, BACK_GEAR, 0, true, limits);
    const double full_forward = find_full_gear(engine, AXLE_LINE, forward, limits).notch.angle_deg;
    const double full_back = find_full_gear(engine, AXLE_LINE, back, limits).notch.angle_deg;
    struct Case {
        int gear;
        const char* typed;
        double percent; // 0: full gear
    } cases[] = {{FORWARD_GEAR, "45", 45},  {FORWARD_GEAR, "55 %", 55}, {BACK_GEAR, "45%", 45},
                 {BACK_GEAR, " 55 % ", 55}, {FORWARD_GEAR, "full", 0},  {BACK_GEAR, "full", 0}};
    for (const Case& c : cases) {
        std::string message;
        ASSERT_TRUE(set_notch_by_cut_off(w, c.gear, c.typed, message)) << c.typed << message;
        const double full = c.gear == FORWARD_GEAR ? full_forward : full_back;
        if (c.percent == 0) {
            EXPECT_EQ(w.notch_deg, full) << c.typed;
            continue;
        }
        EXPECT_EQ(
            w.notch_deg,
            find_cut_off_setting(engine, AXLE_LINE, c.gear, c.percent, limits).notch.angle_deg)
            << c.typed;
        // 55 % lies between the last 5-degree step and the slot's end: found, not refused
        if (c.percent == 55) {
            EXPECT_GT(std::fabs(w.notch_deg), 5) << c.typed;
        }
        EXPECT_LT(std::fabs(w.notch_deg), std::fabs(full)) << c.typed;
        EXPECT_EQ(w.notch_deg * c.gear > 0, true) << c.typed;
        EXPECT_NE(message.find("lifting arm at"), std::string::npos) << message;
    }
}

TEST(CutOffNotchesTest, WhatIsNoCutOffOrCannotBeReachedKeepsTheNotch) {
    Workbench w = mogul_in_a_short_slot();
    set_notch(w, 3.5);
    struct Case {
        const char* typed;
        const char* said;
    } cases[] = {
        {"", "is not a cut-off"},    {"0", "is not a cut-off"},
        {"100", "is not a cut-off"}, {"25 deg", "is not a cut-off"},
        {"nan", "is not a cut-off"}, {"75", "75 % in forward gear: "}}; // beyond the slot's end
    for (const Case& c : cases) {
        std::string message;
        EXPECT_FALSE(set_notch_by_cut_off(w, FORWARD_GEAR, c.typed, message)) << c.typed;
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_EQ(w.notch_deg, 3.5) << c.typed;
    }
    // without a slot or a reverser full gear has no end to find
    w.limits.link_slot_half_length = 0;
    std::string message;
    EXPECT_FALSE(set_notch_by_cut_off(w, BACK_GEAR, "full", message));
    EXPECT_NE(message.find("no known end"), std::string::npos) << message;
}

TEST(CutOffNotchesTest, TheRangeIsTheSweepsWhenTheEngineHasAReverser) {
    Workbench w = mogul_in_a_short_slot();
    set_sweep_range(w, -12, 15);
    EXPECT_FALSE(workbench_notching(w).range_given);
    w.sheet.reverser.emplace();
    const NotchingLimits limits = workbench_notching(w);
    EXPECT_TRUE(limits.range_given);
    EXPECT_EQ(limits.back_deg, -12);
    EXPECT_EQ(limits.forward_deg, 15);
    EXPECT_EQ(limits.checks.link_slot_half_length, 3);
}

TEST(CutOffNotchesTest, TheTableFindsWhatTheSearchFindsAndSaysWhatItCannot) {
    Workbench w = mogul_in_a_short_slot();
    const NotchingLimits limits = workbench_notching(w);
    const EngineRecord engine = record_of("Mogul", w.dims);
    std::vector<NotchFigures> sweep; // the sweep's settings, given to save the scan its steps
    for (double angle = -20; angle <= 20; angle += 1)
        sweep.push_back(calculate_notch(engine, AXLE_LINE, angle, limits.checks));
    const std::vector<TableNotch> table = notch_table(w.dims, AXLE_LINE, limits, sweep);
    ASSERT_EQ(table.size(), 16u); // 15 to 75 and full, forward then back
    for (size_t k = 0; k < table.size(); ++k) {
        const TableNotch& row = table[k];
        EXPECT_EQ(row.gear, k < 8 ? FORWARD_GEAR : BACK_GEAR);
        EXPECT_EQ(row.asked, k % 8 == 7 ? std::string("full")
                                        : std::to_string(15 + 10 * static_cast<int>(k % 8)));
        if (row.asked == "full") {
            EXPECT_TRUE(row.found);
            continue;
        }
        const double percent = std::stod(row.asked);
        NotchSearch alone = find_cut_off_setting(engine, AXLE_LINE, row.gear, percent, limits);
        EXPECT_EQ(row.found, alone.found) << row.asked;
        if (!row.found) {
            EXPECT_FALSE(row.reason.empty());
            continue;
        }
        EXPECT_NEAR(row.notch.angle_deg, alone.notch.angle_deg, 1e-7) << row.asked;
        EXPECT_NEAR(mean_cut_off(row.notch), percent, 1e-6) << row.asked;
    }
}

} // namespace

namespace {

// With a reverser and no slot full gear is the range's end, which the table reaches even once
// its highest cut-off (75 %, some 13 degrees out) is found on the way.
TEST(CutOffNotchesTest, TheTablesFullGearIsTheReversersEnd) {
    Workbench w;
    w.dims = example_engine("Mogul").dimensions;
    w.sheet.reverser.emplace();
    set_sweep_range(w, -18, 20);
    const std::vector<TableNotch> table = notch_table(w.dims, AXLE_LINE, workbench_notching(w), {});
    ASSERT_EQ(table.size(), 16u);
    for (size_t k : {size_t{7}, size_t{15}}) {
        ASSERT_TRUE(table[k].found) << table[k].reason;
        EXPECT_EQ(table[k].asked, "full");
        EXPECT_EQ(table[k].notch.angle_deg, k == 7 ? 20 : -18);
    }
}

} // namespace
