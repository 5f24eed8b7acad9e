// Tests of the valve as set: centred once at the setting's notch and kept, the spindle's error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/notch.h"
#include "core/valve_setting.h"
#include "support/example_engines.h"

namespace {
double lead(const NotchFigures& n, bool head_end) {
    return head_end ? n.summary.lead_head_end : n.summary.lead_crank_end;
}
} // namespace

// Set at mid gear and worked at mid gear, the spindle's D moves the whole valve table by D:
// the valve at each dead centre is the centred one's plus D, so one end's lead is D larger
// and the other's D smaller (the valve stands clear of its centre at both dead centres, so
// neither crosses it).
TEST(ValveSetting, ASpindleErrorMovesOneLeadUpAndTheOtherDownByIt) {
    for (const char* name : {"Atlantic", "Mogul", "Pacific 5in"}) {
        SCOPED_TRACE(name);
        EngineRecord engine = record_of(name);
        NotchFigures centred = calculate_notch(engine, AXLE_LINE, 0);
        const double d = 0.01;
        NotchFigures set = calculate_notch_as_set(engine, AXLE_LINE, 0, {0, d});
        // the valve's table rises by d: at the head end's dead centre the centred valve stands
        // below its centre (at the crank end's above), whichever the admission, so the head
        // end's lead shrinks by d and the crank end's grows by d
        EXPECT_NEAR(lead(set, true), lead(centred, true) - d, 1e-12);
        EXPECT_NEAR(lead(set, false), lead(centred, false) + d, 1e-12);
    }
}

// At the notch it was set at, with no spindle error, the set valve is the centred one to the
// last bit; at another notch the kept centre shifts the whole travel by one amount, so the
// two leads move by equal and opposite amounts and the travel itself is unchanged.
TEST(ValveSetting, TheCentreFoundAtTheSettingIsKeptAtOtherNotches) {
    EngineRecord engine = record_of("Atlantic");
    for (double at : {0.0, 12.5}) {
        NotchFigures centred = calculate_notch(engine, AXLE_LINE, at);
        NotchFigures set = calculate_notch_as_set(engine, AXLE_LINE, at, {at, 0});
        EXPECT_EQ(lead(set, true), lead(centred, true)) << at;
        EXPECT_EQ(lead(set, false), lead(centred, false)) << at;
        EXPECT_EQ(set.gear.valve_travel, centred.gear.valve_travel) << at;
        EXPECT_EQ(set.gear.head_end.over_travel, centred.gear.head_end.over_travel) << at;
        for (int k = 0; k < EVENT_COUNT; ++k)
            EXPECT_TRUE(set.events[k] == centred.events[k] ||
                        (std::isnan(set.events[k]) && std::isnan(centred.events[k])))
                << at << " event " << k;
    }
    for (double notch : {20.0, -20.0}) {
        SCOPED_TRACE(notch);
        NotchFigures centred = calculate_notch(engine, AXLE_LINE, notch);
        NotchFigures set = calculate_notch_as_set(engine, AXLE_LINE, notch, {0, 0});
        double shift = lead(set, true) - lead(centred, true);
        EXPECT_GT(std::fabs(shift), 1e-6); // found anew, the centre would differ
        EXPECT_NEAR(lead(set, false) - lead(centred, false), -shift, 1e-12);
        EXPECT_NEAR(set.gear.valve_travel, centred.gear.valve_travel, 1e-12);
    }
}

TEST(ValveSetting, NeitherFigureGivenMeansTheCentredValve) {
    EngineSheet sheet;
    std::optional<ValveSetting> setting;
    std::string error;
    ASSERT_TRUE(resolve_valve_setting(std::nullopt, std::nullopt, sheet, setting, error));
    EXPECT_FALSE(setting.has_value());
    sheet.valve = SheetValve{};
    sheet.valve->lead = 0.1; // a lead wanted sets nothing
    ASSERT_TRUE(resolve_valve_setting(std::nullopt, std::nullopt, sheet, setting, error));
    EXPECT_FALSE(setting.has_value());
    sheet.valve->spindle_error = -0.02; // a short spindle
    ASSERT_TRUE(resolve_valve_setting(std::nullopt, std::nullopt, sheet, setting, error));
    ASSERT_TRUE(setting.has_value());
    EXPECT_EQ(setting->set_at_deg, 0); // mid gear when not given
    EXPECT_EQ(setting->spindle_error, -0.02);
    ASSERT_TRUE(resolve_valve_setting(15.0, 0.03, sheet, setting, error)); // options win
    EXPECT_EQ(setting->set_at_deg, 15);
    EXPECT_EQ(setting->spindle_error, 0.03);
}

TEST(ValveSetting, BadFiguresAreRefusedNamed) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double set_at, spindle_error;
        const char* named;
    };
    const Case cases[] = {
        {-5, 0,
         "--valve-set-at, valve.set_at_deg) must be from 0 (mid gear) to 90 degrees "
         "forward, not -5"},
        {90.5, 0, "not 90.5"},
        {nan, 0, "valve.set_at_deg"},
        {0, inf, "--spindle-error, valve.spindle_error) must be a finite length, not inf"},
        {0, nan, "valve.spindle_error"},
    };
    for (const Case& c : cases) {
        EngineSheet sheet;
        std::optional<ValveSetting> setting;
        std::string error;
        EXPECT_FALSE(resolve_valve_setting(c.set_at, c.spindle_error, sheet, setting, error));
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_FALSE(setting.has_value());
    }
}
