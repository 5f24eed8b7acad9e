// Tests of the tune from the workbench: the tune command's answer for the same choices, a tune
// stopped before its end keeping its best, and the plans that cannot start.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/example_engines.h"
#include "support/run_program.h"
#include "workbench/tune_run.h"

namespace {

// Drives a tune the way the workbench does: choices made on an open engine go through plan_tune
// into a TuneProblem, a TuneRunner works on it in the background, and the test polls until it has
// ended and then takes the result. Tests that need an engine open their own bench from the example
// data, so a change to one bench does not reach another test. Tuned figures are compared for exact
// equality, not within a tolerance.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

Workbench atlantic() {
    Workbench w;
    std::string error;
    // EXPECT, not ASSERT: a gtest ASSERT returns without a value, which a function returning a
    // Workbench cannot do. After a failed open the test therefore goes on with the bench as it is.
    EXPECT_TRUE(open_workbench(w, EXAMPLES, "Atlantic", error)) << error;
    return w;
}

// Waits for the tune to end, a minute at most so that a stuck tune fails instead of hanging.
std::optional<TuneResult> result_of(TuneRunner& runner) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (runner.running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Also reached when the minute runs out, so callers check that there is a result before they
    // read it.
    return runner.take_result();
}

TEST(TuneRunTest, GivesTheTuneCommandsAnswerForTheSameChoices) {
    Workbench w = atlantic();
    TuneChoices c;
    choose_tune_variable(c, w, dimension_index("link_backset_angle"), true);
    choose_tune_variable(c, w, dimension_index("link_pivot_to_eccentric_rod"), true);
    choose_tune_variable(c, w, dimension_index("stroke"), true);
    choose_tune_variable(c, w, dimension_index("stroke"), false); // chosen and let go again
    c.link_swing = {true, 24.5};
    c.max_evaluations = 40;
    TuneProblem problem;
    std::string error;
    ASSERT_TRUE(plan_tune(w, c, problem, error)) << error;
    TuneRunner runner;
    ASSERT_TRUE(runner.start(problem));
    std::optional<TuneResult> result = result_of(runner);
    ASSERT_TRUE(result.has_value());

    const std::string dir = make_temp_dir();
    // The options repeat the choices above one for one: the two dimensions still chosen, the 24.5
    // link swing and the 40 evaluations. Change one side and the other must follow. The sweep from
    // -20 to 20 by 1 is 41 settings, the count expected of the trial below.
    ProgramRun run =
        run_valvegear(dir, "tune Atlantic --vary link_backset_angle,link_pivot_to_eccentric_rod "
                           "--max-link-swing 24.5 --from -20 --to 20 --step 1 --json "
                           "--max-evaluations 40 --data " +
                               shell_quote(EXAMPLES));
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json cli = nlohmann::json::parse(run.out);
    EXPECT_EQ(std::string(result->method), cli["method"].get<std::string>());
    EXPECT_EQ(result->evaluations, cli["evaluations"].get<int>());
    EXPECT_EQ(result->stop_reason, cli["stop_reason"].get<std::string>());
    EXPECT_EQ(result->objective, cli["objective_after"].get<double>());
    EXPECT_EQ(problem.round_step, cli["round"].get<double>()); // the same machining step unasked
    // Two, not three: the stroke that was let go must leave no trace in the plan.
    ASSERT_EQ(cli["dimensions"].size(), 2u);
    for (const auto& d : cli["dimensions"]) {
        int k = dimension_index(d["name"].get<std::string>().c_str());
        EXPECT_EQ(dimension(result->dimensions, k), d["after"].get<double>()) << d["name"];
        EXPECT_EQ(dimension(result->rounded_dimensions, k), d["rounded"].get<double>())
            << d["name"];
    }
    // every trial was shown, over the workbench's sweep
    std::optional<TuneTrialView> trial = runner.trial();
    ASSERT_TRUE(trial.has_value());
    // The last trial's count is one behind the result's: a result of 40 evaluations goes with a
    // trial showing 39.
    EXPECT_EQ(trial->evaluations, result->evaluations - 1);
    EXPECT_EQ(trial->settings.size(), 41u);
}

TEST(TuneRunTest, AStoppedTuneEndsWithItsBestSoFar) {
    Workbench w = atlantic();
    TuneChoices c;
    choose_tune_variable(c, w, dimension_index("link_backset_angle"), true);
    choose_tune_variable(c, w, dimension_index("return_crank_radius"), true);
    choose_tune_variable(c, w, dimension_index("lifting_arm_length"), true);
    // The largest budget, so that the search is still running when the second start and the stop
    // arrive.
    c.max_evaluations = TUNE_MAX_EVALUATIONS;
    TuneProblem problem;
    std::string error;
    ASSERT_TRUE(plan_tune(w, c, problem, error)) << error;
    TuneRunner runner;
    ASSERT_TRUE(runner.start(problem));
    EXPECT_FALSE(runner.start(problem)); // one at a time
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Stopping only after a trial has appeared means that at least one evaluation stands behind
    // the best so far.
    while (!runner.trial() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runner.stop();
    std::optional<TuneResult> result = result_of(runner);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->stop_reason, "the search was stopped before its end");
    EXPECT_LT(result->evaluations, 20);
    // Equal is allowed, since the stop may come before any trial improves on the start.
    EXPECT_LE(result->objective, result->start_objective);
    for (const TuneVariable& v : problem.variables) {
        EXPECT_GE(dimension(result->dimensions, v.dimension), v.low);
        EXPECT_LE(dimension(result->dimensions, v.dimension), v.high);
    }
    // and the runner takes the next tune
    ASSERT_TRUE(runner.start(problem));
    // Stopped at once, perhaps before its first trial, and a result must still come out.
    runner.stop();
    EXPECT_TRUE(result_of(runner).has_value());
}

TEST(TuneRunTest, TheResultComesInAsTypedAndLeavesTheOtherValuesAlone) {
    TuneProblem p;
    p.round_step = 0.001;
    p.variables = {{dimension_index("link_pivot_x"), 66, 60, 70},
                   {dimension_index("link_backset_angle"), 3, 2, 4}};
    DimensionSet result{}, hand{};
    result.link_pivot_x = 65594 * 0.001; // as the rounding makes it
    result.link_backset_angle = 201 * 0.01;
    result.stroke = 99; // not a variable
    hand.stroke = 28;
    // Guards the premise: the products must differ from the typed decimals in their last bits, or
    // the checks below could not tell a cleaned value from an untouched one.
    ASSERT_NE(result.link_pivot_x, 65.594);
    ASSERT_NE(result.link_backset_angle, 2.01);
    DimensionSet d = tuned_values(hand, p, result, true);
    EXPECT_EQ(d.link_pivot_x, 65.594);
    EXPECT_EQ(d.link_backset_angle, 2.01); // to its own step of 0.01 deg
    // The hand's 28 stays and the result's 99 is ignored, because stroke is not among the
    // problem's variables.
    EXPECT_EQ(d.stroke, 28);
    d = tuned_values(hand, p, result, false); // the values as tuned stay to the bit
    EXPECT_EQ(d.link_pivot_x, 65594 * 0.001);
    EXPECT_EQ(d.stroke, 28);
}

TEST(TuneRunTest, PlansThatCannotStartSayWhy) {
    struct Case {
        const char* why;
        void (*change)(Workbench&, TuneChoices&);
        const char* says;
    };
    const Case cases[] = {
        {"nothing to vary", [](Workbench&, TuneChoices&) {}, "choose at least one dimension"},
        {"bounds that leave out the value",
         [](Workbench& w, TuneChoices& c) {
             // Index 8 is the backset angle. Choosing it sets the bounds 2.7 to 3.3, so raising
             // only the low one to 3.5 puts it above the high one.
             choose_tune_variable(c, w, 8, true);
             c.variables[0].low = 3.5;
         },
         "Backset angle: the bounds 3.5 to 3.3 are no interval"},
        {"the value moved out of its bounds",
         [](Workbench& w, TuneChoices& c) {
             choose_tune_variable(c, w, 8, true);
             // Moved after the choice, because the bounds stay where choosing put them.
             w.dims.link_backset_angle = 4;
         },
         "Backset angle: the bounds 2.7 to 3.3 leave out its value 4"},
        {"a full gear of all the stroke",
         [](Workbench& w, TuneChoices& c) {
             choose_tune_variable(c, w, 8, true);
             c.full_gear_cut_off = {true, 100};
         },
         "a full-gear cut-off is less than 100 %"},
        {"a gear that cannot be built",
         [](Workbench& w, TuneChoices& c) {
             choose_tune_variable(c, w, 8, true);
             w.dims.port_width = 0;
         },
         "the values in hand make no gear: port_width is 0"},
        {"a gear that fails",
         [](Workbench& w, TuneChoices& c) {
             choose_tune_variable(c, w, 8, true);
             w.dims.radius_rod_length = 20;
         },
         "the gear as it stands fails at 41 of 41 settings"},
        {"the work goal without the sheet's steam",
         [](Workbench& w, TuneChoices& c) {
             choose_tune_variable(c, w, 8, true);
             // Counts on the work goal being the last one; a goal added after it would turn this
             // into another case.
             c.goal = TUNE_GOAL_COUNT - 1;
             w.units = LengthUnits::INCHES;
         },
         "chest_pressure is needed for the indicator cards"},
    };
    for (const Case& k : cases) {
        Workbench w = atlantic();
        TuneChoices c;
        k.change(w, c);
        TuneProblem problem;
        std::string error;
        EXPECT_FALSE(plan_tune(w, c, problem, error)) << k.why;
        // Searching back from position 0 can match only at the start, so the message must begin
        // with the expected words but may go on after them.
        EXPECT_EQ(error.rfind(k.says, 0), 0u) << k.why << ": " << error;
    }
}

} // namespace
