// workbench/layout_run.cpp: the layout rules and the design on threads of their own for the
// window, and their results into the engine in hand.
#include "workbench/layout_run.h"

#include <chrono>
#include <cstdio>

#include "records/sheet_file.h"

namespace {
// Runs the layout rules and the design off the window's thread and brings their results back into
// the workbench. Each runner owns one future: asking fills it, and take polls it without waiting.
// An answer not yet taken still counts as a running job and holds back the next, so the window has
// to keep polling. Destroying a runner waits for its job, as futures from std::async do.
constexpr int RULE_THREADS = 2; // the recalculation has the other cores

template <typename T> std::optional<T> ready(std::future<T>& job) {
    if (!job.valid() || job.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    // get empties the future, which makes a second take return nothing and lets the next job
    // start.
    return job.get();
}
} // namespace

LayoutInput layout_input_of(const Workbench& w) {
    LayoutInput in;
    std::snprintf(in.engine.name, sizeof in.engine.name, "%s", w.name.c_str());
    in.engine.dimensions = w.dims;
    in.inclination_deg = w.cylinder.inclination_deg;
    in.offset = w.cylinder.offset;
    // The range counts as given only when the sweep straddles zero: -30 to 40 does, 0 to 40 does
    // not.
    in.range_given = w.sweep_from_deg < 0 && w.sweep_to_deg > 0;
    in.back_deg = w.sweep_from_deg;
    in.forward_deg = w.sweep_to_deg;
    in.link_swing_limit_deg = w.limits.link_swing_deg;
    in.slot_half_length = w.limits.link_slot_half_length;
    return in;
}

bool apply_layout_change(Workbench& w, const RuleFinding& f) {
    if (f.verdict != RuleVerdict::FAILS || !f.change.found || f.change.dimension < 0) return false;
    change_dimension(w, f.change.dimension, f.change.to);
    return true;
}

void open_designed_engine(Workbench& w, const Design& design) {
    w.name = design.sheet.engine.name;
    w.stored_index = -1;
    w.stored = w.dims = design.sheet.engine.dimensions;
    w.cylinder = w.stored_cylinder = cylinder_line_of(design.sheet);
    w.undo_steps.clear();
    w.redo_steps.clear();
    w.change_open = false;
    if (design.sheet.reverser)
        set_sweep_range(w, design.sheet.reverser->back_deg, design.sheet.reverser->forward_deg);
    // Copied after the reverser's range is set, so the stored ends match the new sweep.
    w.stored_from_deg = w.sweep_from_deg;
    w.stored_to_deg = w.sweep_to_deg;
}

void LayoutChecker::request(const LayoutInput& input) {
    const CylinderLine line = layout_line(input);
    if (asked_once_ && same_dimensions(asked_, input.engine.dimensions) &&
        same_line(asked_line_, line))
        return;
    // Returns before asked_ changes, so the same request made again later still counts as new.
    if (job_.valid()) return; // asked again once this one is taken
    asked_ = input.engine.dimensions;
    asked_line_ = line;
    asked_once_ = true;
    // The input is captured by copy because the job outlives this call.
    job_ = std::async(std::launch::async, [input] { return check_layout(input, RULE_THREADS); });
}

std::optional<LayoutCheck> LayoutChecker::take() {
    return ready(job_);
}

void DesignRunner::start(const Requirements& r) {
    if (job_.valid()) return;
    job_ = std::async(std::launch::async, [r] { return design_gear(r, RULE_THREADS); });
}

std::optional<Design> DesignRunner::take() {
    return ready(job_);
}
