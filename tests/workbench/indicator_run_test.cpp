// Tests of the workbench's indicator cards: the notch's cards and figures as the indicator
// command works them, the sweep's mean effective pressures from each setting's events, and the
// sheet's steam that they and the tune's work goal take.
#include <gtest/gtest.h>

#include "workbench/indicator_run.h"
#include "workbench/tune_run.h"

namespace {

const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

// The Atlantic with a 20 in bore, a 3.5 in rod, 9 and 10 % clearance, 200 psi in the chest, its
// cylinders inclined at 1 in 30 and 1.5 in above the axle.
Workbench atlantic_with_steam() {
    Workbench w;
    std::string error;
    EXPECT_TRUE(open_workbench(w, EXAMPLES, "Atlantic", error)) << error;
    w.units = LengthUnits::INCHES;
    SheetCylinder cylinder;
    cylinder.bore = 20;
    cylinder.piston_rod_diameter = 3.5;
    cylinder.clearance_head_pct = 9;
    cylinder.clearance_crank_pct = 10;
    cylinder.inclination_deg = 1.9092;
    cylinder.offset = 1.5;
    w.sheet.cylinder = cylinder;
    w.cylinder = w.stored_cylinder = {cylinder.inclination_deg, cylinder.offset}; // as opened
    SheetSteam steam;
    steam.chest_pressure = 200;
    steam.back_pressure = 5;
    steam.expansion_index = 1.1;
    w.sheet.steam = steam;
    return w;
}

} // namespace

TEST(IndicatorRunTest, TheNotchsCardsAreTheIndicatorCommandsAndTheSweepsTheirEvents) {
    Workbench w = atlantic_with_steam();
    set_notch(w, 12);
    RecalculationJob job = recalculation_job(w);
    ASSERT_TRUE(job.indicator.has_value());
    RecalculationResult r;
    ASSERT_TRUE(recalculate(job, r));
    ASSERT_TRUE(r.indicator);
    const IndicatorFigures& f = *r.indicator;
    const IndicatorSetup& s = *job.indicator;
    EXPECT_TRUE(f.traced);
    ASSERT_NE(r.notch->line.offset, 0);

    EngineRecord engine{};
    engine.dimensions = w.dims;
    NotchIndicator command = indicate_notch(engine, r.notch->line, 12, r.notch->figures.events, s);
    for (int end : {HEAD_END, CRANK_END}) {
        SCOPED_TRACE(end);
        EXPECT_EQ(f.cards[end].pressure, command.cards[end].pressure);
        EXPECT_EQ(f.cards[end].stroke_fraction, command.cards[end].stroke_fraction);
        EXPECT_EQ(f.mean_effective_pressure[end], command.ends[end].mean_effective_pressure);
    }
    EXPECT_NEAR(f.imbalance_pct, command.engine.imbalance_pct, 1e-9);

    ASSERT_EQ(f.crank_direction.size(), r.live_sweep.size());
    for (size_t k = 0; k < r.live_sweep.size(); ++k) {
        const NotchFigures& row = r.live_sweep[k];
        EXPECT_EQ(f.crank_direction[k], row.crank_direction);
        for (int end : {HEAD_END, CRANK_END}) {
            EXPECT_EQ(f.cut_off[end][k],
                      row.events[end == HEAD_END ? HEAD_CUT_OFF : CRANK_CUT_OFF]);
            EXPECT_EQ(f.sweep_mep[end][k],
                      ideal_mean_effective_pressure(end_events(row.events, end),
                                                    s.cylinder.clearance[end], s.steam));
        }
    }

    // the tune's work goal weighs the same cards
    TuneChoices c;
    choose_tune_variable(c, w, dimension_index("link_backset_angle"), true);
    c.goal = TUNE_GOAL_COUNT - 1;
    ASSERT_STREQ(TUNE_GOALS[c.goal].name, "work");
    TuneProblem problem;
    std::string error;
    ASSERT_TRUE(plan_tune(w, c, problem, error)) << error;
    EXPECT_EQ(problem.goal, GOAL_WORK);
    EXPECT_EQ(problem.cards.steam.chest, s.steam.chest);
    EXPECT_EQ(problem.cards.steam.expansion_index, 1.1);
    EXPECT_EQ(problem.cards.cylinder.piston_rod, s.cylinder.piston_rod);
    EXPECT_EQ(problem.cards.cylinder.clearance[CRANK_END], 0.1);
}

// Without the sheet's figures there are no cards, and the panel is told which is missing; a job
// whose steam changes is another job.
TEST(IndicatorRunTest, NoCardsWithoutTheSheetsFiguresAndAnotherSteamIsAnotherJob) {
    const std::optional<IndicatorSetup> with = workbench_indicator(atlantic_with_steam());
    ASSERT_TRUE(with.has_value());
    EXPECT_TRUE(same_indicator(with, workbench_indicator(atlantic_with_steam())));

    struct Case {
        const char* why;
        void (*change)(Workbench&);
        const char* says;
    };
    const Case cases[] = {
        {"no steam section", [](Workbench& w) { w.sheet.steam.reset(); },
         "chest_pressure is needed for the indicator cards"},
        {"no bore", [](Workbench& w) { w.sheet.cylinder->bore.reset(); },
         "bore is needed for the indicator cards"},
        {"no length unit",
         [](Workbench& w) {
             w.units = LengthUnits::ENGINE;
             w.sheet.units.reset();
         },
         "the engine's length units are needed for its steam's figures: in or mm"},
        {"a clearance of the whole stroke",
         [](Workbench& w) { w.sheet.cylinder->clearance_crank_pct = 100; },
         "clearance_crank_pct 100: must be at least 0 and below 100"},
    };
    for (const Case& k : cases) {
        Workbench changed = atlantic_with_steam();
        k.change(changed);
        IndicatorSetup setup;
        EXPECT_EQ(workbench_indicator_setup(changed, setup), k.says) << k.why;
        RecalculationJob job = recalculation_job(changed);
        EXPECT_FALSE(job.indicator.has_value()) << k.why;
        EXPECT_FALSE(same_indicator(with, job.indicator)) << k.why;
        job.settings = {5};
        RecalculationResult r;
        ASSERT_TRUE(recalculate(job, r));
        EXPECT_FALSE(r.indicator) << k.why;
    }

    Workbench millimetres = atlantic_with_steam();
    millimetres.units = LengthUnits::MILLIMETRES; // the same figures, a smaller engine
    EXPECT_FALSE(same_indicator(with, workbench_indicator(millimetres)));
    Workbench hotter = atlantic_with_steam();
    hotter.sheet.steam->chest_pressure = 210;
    EXPECT_FALSE(same_indicator(with, workbench_indicator(hotter)));
}
