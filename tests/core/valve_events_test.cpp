// Tests of the valve events, leads and maximum openings.
#include <gtest/gtest.h>

#include <cmath>

#include "core/state.h"
#include "core/valve_events.h"

namespace {
// An engine with inside admission, lap 1.0 and stroke 8.0 over hand-made tables: the valve
// stays at v_rest except where a case puts values.
void set_tables(double v_rest, double piston) {
    reset_program_state();
    current_record.dimensions.stroke = 8.0;
    current_record.dimensions.steam_lap = 1.0;
    current_record.dimensions.exhaust_lap = 0.0;
    current_record.dimensions.admission_sign = 1;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        valve_travel[i] = v_rest;
        piston_travel[i] = piston;
    }
}
} // namespace

TEST(ValveEvents, HeadEndAdmissionInterpolatedAsAPercentOfStroke) {
    set_tables(0.5, 0.0);
    valve_travel[10] = 0.8;
    valve_travel[11] = 1.2;
    piston_travel[10] = 2.0;
    piston_travel[11] = 1.6;
    ValveSummary s = compute_valve_summary();
    EXPECT_DOUBLE_EQ(valve_events[HEAD_ADMISSION], 27.5);
    EXPECT_DOUBLE_EQ(s.max_opening_head_end, 1.2 - 1.0);
    EXPECT_DOUBLE_EQ(s.max_opening_crank_end, -0.0 - 1.0); // the minimum never rises above 0
    EXPECT_DOUBLE_EQ(s.lead_head_end, 0.5 - 1.0);          // |v[90]| - lap, negative: covered
    // the valve never falls below -lap, so the crank-end admission is missing
    EXPECT_TRUE(std::isnan(valve_events[CRANK_ADMISSION]));
}

TEST(ValveEvents, FirstCrossingCountsAndEqualValuesDoNot) {
    set_tables(0.5, 0.0);
    // a value exactly on the lap at entry 20: neither neighbouring interval qualifies
    valve_travel[20] = 1.0;
    valve_travel[21] = 1.5;
    valve_travel[22] = 0.5;
    // two later rising crossings: only the first counts
    valve_travel[40] = 1.5;
    piston_travel[39] = 3.0;
    piston_travel[40] = 2.0;
    valve_travel[60] = 1.5;
    piston_travel[59] = -3.0;
    piston_travel[60] = -2.0;
    double events[EVENT_COUNT] = {-7, -7, -7, -7, -7, -7, -7, -7};
    find_valve_events(events);
    EXPECT_DOUBLE_EQ(events[HEAD_ADMISSION], 3.0 + (1.0 - 0.5) * (2.0 - 3.0) / 1.0);
    EXPECT_EQ(events[CRANK_COMPRESSION], -7); // never falls through +E = 0 from above
}

TEST(ValveEvents, CrossingInTheLastIntervalUsesEntry180) {
    set_tables(0.5, 1.0);
    valve_travel[180] = 1.5; // the closing copy of entry 0
    piston_travel[180] = 3.0;
    double events[EVENT_COUNT] = {};
    find_valve_events(events);
    EXPECT_DOUBLE_EQ(events[HEAD_ADMISSION], 1.0 + (1.0 - 0.5) * (3.0 - 1.0) / 1.0);
}

TEST(ValveEvents, OutsideAdmissionSwapsTheExtremes) {
    set_tables(0.0, 0.0);
    current_record.dimensions.admission_sign = -1;
    valve_travel[30] = 2.5;
    valve_travel[120] = -1.75;
    ValveSummary s = compute_valve_summary();
    EXPECT_DOUBLE_EQ(s.max_opening_head_end, 1.75 - 1.0);
    EXPECT_DOUBLE_EQ(s.max_opening_crank_end, 2.5 - 1.0);
    current_record.dimensions.admission_sign = 0.5; // neither switch value
    s = compute_valve_summary();
    EXPECT_TRUE(std::isnan(s.max_opening_head_end));
}
