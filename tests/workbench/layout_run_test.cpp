// Layout run tests: a rule's change applied in the workbench is one step of the undo history
// and makes the rule hold; the checker's answer is check_layout's for the values in hand; a
// design opens as an engine not yet stored, over its reverser's range.
#include "workbench/layout_run.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "support/example_engines.h"

namespace {
template <typename T, typename Take> T wait_for(Take take) {
    for (int k = 0; k < 2000; ++k) {
        if (auto answer = take()) return *answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no answer in 10 s";
    return T{};
}

Workbench leaning_lever_bench() {
    Workbench w;
    w.name = "Tank 7.25in leaning lever";
    w.stored = w.dims = {400.0, 100.0,  19.5,  235.71, 100.0, 342.86, 171.43, 50.0,
                         3.0,   221.43, 64.29, 50.0,   35.71, 14.29,  92.86,  142.86,
                         15.71, 4.8,    0.4,   6.5,    1.0,   -1.0,   85.71,  178.57};
    w.sweep_from_deg = -25;
    w.sweep_to_deg = 25;
    return w;
}

TEST(LayoutRun, AChangeAppliedIsOneUndoStepAndMakesItsRuleHold) {
    Workbench w = leaning_lever_bench();
    LayoutChecker checker;
    checker.request(layout_input_of(w));
    LayoutCheck check = wait_for<LayoutCheck>([&] { return checker.take(); });
    ASSERT_TRUE(check.placed);
    const RuleFinding* lever = nullptr;
    for (const RuleFinding& f : check.findings) {
        if (std::string(f.key) == "lever_upright") lever = &f;
        if (f.verdict == RuleVerdict::HOLDS) {
            EXPECT_FALSE(apply_layout_change(w, f)) << f.key;
        }
    }
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(lever->verdict, RuleVerdict::FAILS);
    EXPECT_TRUE(w.undo_steps.empty()); // nothing that holds was applied

    ASSERT_TRUE(apply_layout_change(w, *lever));
    EXPECT_EQ(w.dims.connecting_rod_length, lever->change.to);
    EXPECT_EQ(w.undo_steps.size(), 1u);
    checker.request(layout_input_of(w));
    EXPECT_TRUE(layout_holds(wait_for<LayoutCheck>([&] { return checker.take(); })));
    ASSERT_TRUE(undo(w));
    EXPECT_EQ(w.dims.connecting_rod_length, 400.0);

    RuleFinding slot = *lever; // a change of the sheet's slot is not a dimension's
    slot.change.dimension = -1;
    EXPECT_FALSE(apply_layout_change(w, slot));
    EXPECT_EQ(w.dims.connecting_rod_length, 400.0);
}

TEST(LayoutRun, ADesignOpensAsAnEngineNotYetStoredOverItsReversersRange) {
    Workbench w = leaning_lever_bench();
    w.stored_index = 0;
    w.undo_steps.push_back({w.dims});
    Requirements r;
    r.name = "Designed";
    r.stroke = 28, r.connecting_rod = 120, r.lap = 1.375, r.lead = 0.162, r.port = 2;
    r.travel = 6.656, r.back_deg = -20, r.forward_deg = 25;
    DesignRunner runner;
    runner.start(r);
    Design design = wait_for<Design>([&] { return runner.take(); });
    ASSERT_TRUE(design.made);
    open_designed_engine(w, design);
    EXPECT_EQ(w.name, "Designed");
    EXPECT_EQ(w.stored_index, -1);
    EXPECT_TRUE(same_dimensions(w.dims, design.sheet.engine.dimensions));
    EXPECT_TRUE(w.undo_steps.empty());
    EXPECT_EQ(w.sweep_from_deg, design.sheet.reverser->back_deg);
    EXPECT_EQ(w.sweep_to_deg, design.sheet.reverser->forward_deg);
}
} // namespace
