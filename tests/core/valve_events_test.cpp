// Tests of the valve events, leads and maximum openings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/state.h"
#include "core/valve_events.h"

namespace {
// An engine with inside admission, lap 1.0 and stroke 8.0 over hand-made tables: the valve
// stays at v_rest except where a case puts values.
std::unique_ptr<MechanismState> set_tables(double v_rest, double piston) {
    auto s = std::make_unique<MechanismState>();
    s->current_record.dimensions.stroke = 8.0;
    s->current_record.dimensions.steam_lap = 1.0;
    s->current_record.dimensions.exhaust_lap = 0.0;
    s->current_record.dimensions.admission_sign = 1;
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        s->valve_travel[i] = v_rest;
        s->piston_travel[i] = piston;
    }
    return s;
}
} // namespace

TEST(ValveEvents, HeadEndAdmissionInterpolatedAsAPercentOfStroke) {
    auto state = set_tables(0.5, 0.0);
    MechanismState& s = *state;
    s.valve_travel[10] = 0.8;
    s.valve_travel[11] = 1.2;
    s.piston_travel[10] = 2.0;
    s.piston_travel[11] = 1.6;
    ValveSummary summary = compute_valve_summary(s);
    EXPECT_DOUBLE_EQ(s.valve_events[HEAD_ADMISSION], 27.5);
    EXPECT_DOUBLE_EQ(summary.max_opening_head_end, 1.2 - 1.0);
    EXPECT_DOUBLE_EQ(summary.max_opening_crank_end, -0.0 - 1.0); // the minimum never rises above 0
    EXPECT_DOUBLE_EQ(summary.lead_head_end, 0.5 - 1.0);          // |v[90]| - lap, negative: covered
    // the valve never falls below -lap, so the crank-end admission is missing
    EXPECT_TRUE(std::isnan(s.valve_events[CRANK_ADMISSION]));
}

TEST(ValveEvents, FirstCrossingCountsAndEqualValuesDoNot) {
    auto state = set_tables(0.5, 0.0);
    MechanismState& s = *state;
    // a value exactly on the lap at entry 20: neither neighbouring interval qualifies
    s.valve_travel[20] = 1.0;
    s.valve_travel[21] = 1.5;
    s.valve_travel[22] = 0.5;
    // two later rising crossings: only the first counts
    s.valve_travel[40] = 1.5;
    s.piston_travel[39] = 3.0;
    s.piston_travel[40] = 2.0;
    s.valve_travel[60] = 1.5;
    s.piston_travel[59] = -3.0;
    s.piston_travel[60] = -2.0;
    double events[EVENT_COUNT] = {-7, -7, -7, -7, -7, -7, -7, -7};
    find_valve_events(s, events);
    EXPECT_DOUBLE_EQ(events[HEAD_ADMISSION], 3.0 + (1.0 - 0.5) * (2.0 - 3.0) / 1.0);
    EXPECT_EQ(events[CRANK_COMPRESSION], -7); // never falls through +E = 0 from above
}

TEST(ValveEvents, CrossingInTheLastIntervalUsesEntry180) {
    auto state = set_tables(0.5, 1.0);
    MechanismState& s = *state;
    s.valve_travel[180] = 1.5; // the closing copy of entry 0
    s.piston_travel[180] = 3.0;
    double events[EVENT_COUNT] = {};
    find_valve_events(s, events);
    EXPECT_DOUBLE_EQ(events[HEAD_ADMISSION], 1.0 + (1.0 - 0.5) * (3.0 - 1.0) / 1.0);
}

TEST(ValveEvents, OutsideAdmissionSwapsTheExtremes) {
    auto state = set_tables(0.0, 0.0);
    MechanismState& s = *state;
    s.current_record.dimensions.admission_sign = -1;
    s.valve_travel[30] = 2.5;
    s.valve_travel[120] = -1.75;
    ValveSummary summary = compute_valve_summary(s);
    EXPECT_DOUBLE_EQ(summary.max_opening_head_end, 1.75 - 1.0);
    EXPECT_DOUBLE_EQ(summary.max_opening_crank_end, 2.5 - 1.0);
    s.current_record.dimensions.admission_sign = 0.5; // neither switch value
    summary = compute_valve_summary(s);
    EXPECT_TRUE(std::isnan(summary.max_opening_head_end));
}
