// workbench/layout_run.h: the layout rules and the design from requirements for the
// workbench: run on a thread of their own, each answer taken when it is ready, and their
// results brought into the engine in hand as one change.
#pragma once

#include <future>
#include <optional>
#include <string>

#include "design/layout_rules.h"
#include "design/synthesis.h"
#include "workbench/workbench_state.h"

// The rules' input for the values in hand: the sweep's ends stand for the reverser's range.
LayoutInput layout_input_of(const Workbench& w);

// The change a finding proposes, into the values in hand as one step of the undo history;
// false (and nothing changed) when it proposes no dimension's value.
bool apply_layout_change(Workbench& w, const RuleFinding& finding);

// The designed engine as the engine in hand: not stored, under its name, the sweep over its
// reverser's range, its history started afresh.
void open_designed_engine(Workbench& w, const Design& design);

// One job at a time on a thread of its own; the newest answer is taken by the window.
class LayoutChecker {
  public:
    // Checks these values unless they are the ones checked last or being checked.
    void request(const LayoutInput& input);
    // The answer for the last request once it is ready, else nothing; taken once.
    std::optional<LayoutCheck> take();
    bool busy() const { return job_.valid(); }

  private:
    std::future<LayoutCheck> job_;
    DimensionSet asked_{};
    CylinderLine asked_line_{};
    bool asked_once_ = false;
};

class DesignRunner {
  public:
    void start(const Requirements& r);
    std::optional<Design> take();
    bool running() const { return job_.valid(); }

  private:
    std::future<Design> job_;
};
