// Tests of the workbench's warnings: the checks that a gear can be built, each pointing at its
// dimension, in the words the sweep command writes them.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "support/example_engines.h"
#include "support/run_program.h"
#include "workbench/warnings.h"

namespace {

// The notch of 10 degrees and 41 settings from -20 to 20, or fewer from -reach to reach.
RecalculationJob sweep_job(const DimensionSet& live, const CheckLimits& limits, int reach = 20) {
    RecalculationJob job;
    job.live = live;
    for (int i = -reach; i <= reach; ++i)
        job.settings.push_back(i);
    job.notch_deg = 10;
    job.limits = limits;
    return job;
}

std::vector<GearWarning> warnings_of(const DimensionSet& d, const CheckLimits& limits,
                                     int reach = 20) {
    RecalculationResult r;
    EXPECT_TRUE(recalculate(sweep_job(d, limits, reach), r));
    return gear_warnings(d, r);
}

const GearWarning* starting_with(const std::vector<GearWarning>& warnings,
                                 const std::string& text) {
    for (const GearWarning& w : warnings)
        if (w.text.rfind(text, 0) == 0) return &w;
    return nullptr;
}

std::string listed(const std::vector<GearWarning>& warnings) {
    std::string out;
    for (const GearWarning& w : warnings)
        out += "\n  [" + std::to_string(w.dimension) + "] " + w.text;
    return out;
}

TEST(WarningsTest, EachCheckPointsAtTheDimensionThatAnswersForIt) {
    struct Case {
        const char* engine;
        std::function<void(DimensionSet&, CheckLimits&)> change;
        const char* begins; // the warning's text begins so
        int dimension;
        bool meaningless;
    };
    const Case cases[] = {
        {"Atlantic", [](DimensionSet& d, CheckLimits&) { d.port_width = 0; },
         "port_width is 0: it must be greater than 0 (the figures are meaningless)", 19, true},
        {"Atlantic",
         [](DimensionSet& d, CheckLimits&) {
             d.combination_lever_top = d.combination_lever_length;
         },
         "combination_lever_length - combination_lever_top is 0: it must be greater than 0", 16,
         true},
        {"Mogul", [](DimensionSet& d, CheckLimits&) { d.admission_sign = 0; },
         "admission_sign is 0: it must be 1 or -1", 20, true},
        // the Pacific's link swings 24.32 degrees at the notch of 10
        {"Pacific 5in", [](DimensionSet&, CheckLimits& l) { l.link_swing_deg = 20; },
         "at 10.0 deg: link angle 24.32 deg: the link swings beyond the limit of 20 deg", 7, false},
        {"Pacific 5in", [](DimensionSet&, CheckLimits& l) { l.link_swing_deg = 20; },
         "over the sweep: link angle 24.32 deg", 7, false},
        {"Atlantic", [](DimensionSet& d, CheckLimits&) { d.port_width = 0.5; },
         "at 10.0 deg: head end maximum valve opening", 19, false},
        // as it stands, the Atlantic's valve over-travels only at full gear
        {"Atlantic", [](DimensionSet&, CheckLimits&) {},
         "over the sweep: head end maximum valve opening 2.3589 exceeds port_width 2.0000: the "
         "valve "
         "over-travels by 0.3589 (the worst, at 3 of 41 settings: -20, -19, -18 deg)",
         19, false},
        {"Atlantic", [](DimensionSet&, CheckLimits& l) { l.link_slot_half_length = 2; },
         "at 10.0 deg: die block", -1, true},
        // a radius rod too short for the link beyond about a notch each way: the failed
        // settings in their two runs, not one span across the settings that work
        {"Atlantic", [](DimensionSet& d, CheckLimits&) { d.radius_rod_length = 30; },
         "the gear fails at 26 of 41 settings of the sweep: -20.0 to -2.0, 14.0 to 20.0 deg", -1,
         true},
        // the lifting arm cannot reach the radius rod: nothing of the gear can be set out
        {"Atlantic", [](DimensionSet& d, CheckLimits&) { d.lifting_arm_length = 1; },
         "mid gear: the lifting arm cannot reach the radius rod", 10, true},
    };
    for (const Case& c : cases) {
        DimensionSet d = example_engine(c.engine).dimensions;
        CheckLimits limits;
        c.change(d, limits);
        std::vector<GearWarning> warnings = warnings_of(d, limits);
        const GearWarning* w = starting_with(warnings, c.begins);
        ASSERT_NE(w, nullptr) << c.begins << " in" << listed(warnings);
        EXPECT_EQ(w->dimension, c.dimension) << w->text;
        EXPECT_EQ(w->meaningless, c.meaningless) << w->text;
    }
}

TEST(WarningsTest, ASoundGearHasNone) {
    // short of full gear, where its valve over-travels
    std::vector<GearWarning> warnings =
        warnings_of(example_engine("Atlantic").dimensions, CheckLimits{}, 15);
    EXPECT_TRUE(warnings.empty()) << listed(warnings);
}

// The sweep's lines of the list are those the sweep command warns of over the same settings.
TEST(WarningsTest, TheSweepsLinesAreTheSweepCommandsWarnings) {
    struct Case {
        const char* engine;
        const char* option;
        CheckLimits limits;
    };
    CheckLimits swing, slot;
    swing.link_swing_deg = 20;
    slot.link_slot_half_length = 2;
    const Case cases[] = {{"Pacific 5in", "--link-swing-limit 20", swing},
                          {"Atlantic", "--link-slot 2", slot}};
    const std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        ProgramRun run = run_valvegear(
            dir, std::string("sweep '") + c.engine + "' --from -20 --to 20 --step 1 " + c.option +
                     " --data " +
                     shell_quote(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat"));
        ASSERT_EQ(run.status, c.limits.link_slot_half_length > 0 ? 3 : 0)
            << run.err; // 3: meaningless
        std::vector<std::string> expected;
        std::istringstream lines(run.err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("warning: ", 0) == 0)
                expected.push_back("over the sweep: " + line.substr(9));
        ASSERT_GE(expected.size(), 1u) << run.err;
        std::vector<std::string> got;
        for (const GearWarning& w : warnings_of(example_engine(c.engine).dimensions, c.limits))
            if (w.text.rfind("over the sweep: ", 0) == 0) got.push_back(w.text);
        EXPECT_EQ(got, expected) << c.engine;
    }
}

} // namespace
