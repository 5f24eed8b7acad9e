// workbench/window/tune_panel.cpp: the Tune panel: the dimensions to vary and their bounds, the
// goal, the designer's limits, the run on its worker with the trial as it goes, and the result
// applied to the engine in hand as one change. Needs the workbench's tune runner.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "workbench/window/workbench_window.h"

namespace {

// [SECTION] Choices

TuneVariable* chosen_variable(TuneChoices& c, int k) {
    // The pointer is into the list itself, so it must not be kept across a change of the list.
    for (TuneVariable& v : c.variables)
        if (v.dimension == k) return &v;
    return nullptr;
}

// The next item at share of the width when the last one ends before it, else on the line below:
// a narrow panel puts a value under its label rather than over it.
void beside(float share) {
    const float at = ImGui::GetContentRegionAvail().x * share + ImGui::GetCursorPosX();
    const float end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX() +
                      ImGui::GetStyle().ItemSpacing.x;
    if (end <= at)
        ImGui::SameLine(at);
    else
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetFrameHeight());
}

// Every dimension but the switches, each a box to tick, with its bounds beside it once ticked.
void variable_list(WorkbenchWindow& win, bool running) {
    TuneChoices& c = win.tune_choices;
    // at least 7.5 rows of the 22, more in a tall panel, the rest by scrolling
    const float row = ImGui::GetFrameHeightWithSpacing();
    const float rows = std::max(row * 7.5f, ImGui::GetContentRegionAvail().y * 0.4f);
    ImGui::BeginChild("vary", ImVec2(0, std::min(rows, row * 22.5f)), true);
    ImGui::BeginDisabled(running);
    for (const DimensionGroup& group : DIMENSION_GROUPS)
        for (int i = 0; i < group.count; ++i) {
            const int k = group.members[i];
            if (dimension_is_switch(k)) continue;
            ImGui::PushID(k);
            bool chosen = chosen_variable(c, k) != nullptr;
            char label[64];
            std::snprintf(label, sizeof label, "%2d %s", k, DIMENSIONS[k].short_name);
            if (ImGui::Checkbox(label, &chosen)) choose_tune_variable(c, win.bench, k, chosen);
            if (TuneVariable* v = chosen_variable(c, k)) {
                beside(0.5f);
                ImGui::SetNextItemWidth(-FLT_MIN);
                double bounds[2] = {v->low, v->high};
                const double step = std::max(std::fabs(dimension(win.bench.dims, k)), 1.0) * 0.002;
                if (ImGui::DragScalarN("##bounds", ImGuiDataType_Double, bounds, 2,
                                       static_cast<float>(step), nullptr, nullptr, "%.4f")) {
                    v->low = bounds[0];
                    v->high = bounds[1];
                }
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Bounds of the search: low and high");
            }
            ImGui::PopID();
        }
    ImGui::EndDisabled();
    ImGui::EndChild();
}

// The limit a check of the setting holds the figure to, or NaN where no check does.
double check_limit(const Workbench& w, TuneLimit kind) {
    return kind == TuneLimit::MAX_LINK_SWING ? w.limits.link_swing_deg : NAN;
}

// One of the designer's limits: a box to ask for it and its value, which starts at the check's
// own limit where a check has one (the engine's present figure may already pass it), else at
// the figure of the values in hand over the sweep.
void limit_choice(const WorkbenchWindow& win, const char* name, TuneLimit kind,
                  TuneLimitChoice& limit, float speed) {
    ImGui::PushID(name);
    if (ImGui::Checkbox(name, &limit.on) && limit.on) {
        double start = check_limit(win.bench, kind);
        if (!std::isfinite(start) && win.shown)
            start = tune_limit_figure(kind, win.shown->live_sweep);
        if (std::isfinite(start)) limit.value = std::round(start * 1e4) / 1e4;
    }
    beside(0.55f);
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::BeginDisabled(!limit.on);
    ImGui::DragScalar("##value", ImGuiDataType_Double, &limit.value, speed, nullptr, nullptr,
                      "%.4f");
    ImGui::EndDisabled();
    ImGui::PopID();
}

// The goal's name for the list of goals.
bool goal_name(void*, int k, const char** name) {
    *name = TUNE_GOALS[k].name;
    return true;
}

// The designer's limits, each once: its name in the panel, its kind, its choice, its drag speed.
struct LimitRow {
    const char* name;
    TuneLimit kind;
    TuneLimitChoice TuneChoices::*choice;
    float speed;
};
constexpr LimitRow LIMIT_ROWS[] = {
    {"Full-gear cut-off at least, %", TuneLimit::MIN_FULL_GEAR_CUT_OFF,
     &TuneChoices::full_gear_cut_off, 0.1f},
    {"Link swing at most, deg", TuneLimit::MAX_LINK_SWING, &TuneChoices::link_swing, 0.05f},
    {"Die slip at most", TuneLimit::MAX_DIE_SLIP, &TuneChoices::die_slip, 0.01f},
    {"Valve travel at most", TuneLimit::MAX_VALVE_TRAVEL, &TuneChoices::valve_travel, 0.01f},
    {"Lead at least", TuneLimit::MIN_LEAD, &TuneChoices::lead_low, 0.001f},
    {"Lead at most", TuneLimit::MAX_LEAD, &TuneChoices::lead_high, 0.001f},
};

const char* limit_row_name(TuneLimit kind) {
    for (const LimitRow& row : LIMIT_ROWS)
        if (row.kind == kind) return row.name;
    return "";
}

void goal_and_limits(WorkbenchWindow& win) {
    TuneChoices& c = win.tune_choices;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 10);
    ImGui::Combo("Goal", &c.goal, goal_name, nullptr, TUNE_GOAL_COUNT);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "What the two cylinder ends are to agree on, as tune --goal takes it: cutoff,\n"
            "release, compression and all at equal mean cut-off, the others at each angle");
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Limits over the sweep, lengths in %s",
                       length_unit_name(win.bench.units));
    for (const LimitRow& row : LIMIT_ROWS)
        limit_choice(win, row.name, row.kind, c.*row.choice, row.speed);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6);
    ImGui::InputInt("Evaluations at most", &c.max_evaluations, 10, 100);
    c.max_evaluations = std::clamp(c.max_evaluations, 1, TUNE_MAX_EVALUATIONS);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6);
    ImGui::DragScalar("Machining step", ImGuiDataType_Double, &c.round_step, 0.0001f, nullptr,
                      nullptr, "%.4f");
    c.round_step = std::max(c.round_step, 0.0);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The result rounded to it (the backset to 0.01 deg); 0: not rounded");
}

// [SECTION] The run and its result

void start_tune(WorkbenchWindow& win) {
    TuneProblem problem;
    win.tune_error.clear();
    // When the plan fails, tune_error has the reason and the function leaves before touching the
    // earlier problem and result, so those two still belong together on screen.
    if (!plan_tune(win.bench, win.tune_choices, problem, win.tune_error)) return;
    // Copied before the move below empties the local one. The window needs its own copy for the
    // trial line, the table and the Apply buttons.
    win.tune_problem = problem;
    // The old result belongs to the old problem; kept, it would be listed against the new
    // problem's variables.
    win.tune_result.reset();
    win.tuner.start(std::move(problem));
}

// The root turns the mean of squares that the search works with into the per cent shown: 0.04 is
// displayed as 0.2. The trial line and the table both use it, so their figures can be compared.
double rms(double objective) {
    return std::sqrt(objective);
}

void run_line(WorkbenchWindow& win, bool running) {
    ImGui::BeginDisabled(running);
    if (ImGui::Button("Run")) start_tune(win);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!running);
    if (ImGui::Button("Stop")) win.tuner.stop();
    ImGui::EndDisabled();
    ImGui::SameLine();
    // A run that has just begun may have no trial to show yet, hence the second branch.
    if (running && win.tune_trial)
        ImGui::Text("trial %d of at most %d, best rms difference %.4f %%",
                    win.tune_trial->evaluations, win.tune_problem.max_evaluations,
                    rms(win.tune_trial->best));
    else if (running)
        ImGui::TextUnformatted("starting...");
    if (!win.tune_error.empty()) {
        // Wraps at the window's edge, as a long reason would otherwise run out of sight.
        ImGui::PushTextWrapPos(0);
        ImGui::TextColored(ImColor(COLOUR_FAILED), "%s", win.tune_error.c_str());
        ImGui::PopTextWrapPos();
    }
}

void result_table(const WorkbenchWindow& win, const TuneResult& r) {
    const ImGuiTableFlags flags =
        ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("tuned", 4, flags)) return;
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthStretch, 1.8f);
    for (const char* name : {"start", "tuned", "rounded"})
        ImGui::TableSetupColumn(name, ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (const TuneVariable& v : win.tune_problem.variables) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(DIMENSIONS[v.dimension].short_name);
        for (double value : {v.start, dimension(r.dimensions, v.dimension),
                             dimension(r.rounded_dimensions, v.dimension)}) {
            ImGui::TableNextColumn();
            ImGui::Text("%.4f", value);
        }
    }
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("rms difference, %");
    for (double objective : {r.start_objective, r.objective, r.rounded.objective}) {
        ImGui::TableNextColumn();
        ImGui::Text("%.4f", rms(objective));
    }
    ImGui::EndTable();
}

// The variables that end on a bound: the best may lie beyond it, so the bound is to be widened.
void bound_lines(const WorkbenchWindow& win, const TuneResult& r) {
    ImGui::PushTextWrapPos(0);
    for (const TuneVariable& v : win.tune_problem.variables) {
        const int bound = tune_bound_reached(v, dimension(r.dimensions, v.dimension));
        if (bound == 0) continue;
        ImGui::TextColored(ImColor(COLOUR_CAUTION),
                           "%s ends on its %s bound, %.4f: the best may lie beyond it; widen it",
                           DIMENSIONS[v.dimension].short_name, bound < 0 ? "lower" : "upper",
                           bound < 0 ? v.low : v.high);
    }
    ImGui::PopTextWrapPos();
}

// Each limit asked for: its value, and the figure before, after and rounded, red where broken.
void limits_table(const WorkbenchWindow& win, const TuneResult& r) {
    const std::vector<TuneConstraint>& limits = win.tune_problem.constraints;
    if (limits.empty()) return;
    const ImGuiTableFlags flags =
        ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("tuned limits", 5, flags)) return;
    ImGui::TableSetupColumn("Limit", ImGuiTableColumnFlags_WidthStretch, 2.2f);
    for (const char* name : {"asked", "before", "after", "rounded"})
        ImGui::TableSetupColumn(name, ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (const TuneConstraint& c : limits) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(limit_row_name(c.kind));
        ImGui::TableNextColumn();
        ImGui::Text("%.4g", c.limit);
        for (const TuneRows* rows : {&r.start, &r.tuned, &r.rounded}) {
            ImGui::TableNextColumn();
            const double figure = tune_limit_figure(c.kind, rows->settings);
            if (!std::isfinite(figure)) {
                ImGui::TextColored(ImColor(COLOUR_FAILED), "none");
                continue;
            }
            if (tune_limit_excess(c, figure) > 0)
                ImGui::TextColored(ImColor(COLOUR_FAILED), "%.4g", figure);
            else
                ImGui::Text("%.4g", figure);
        }
    }
    ImGui::EndTable();
}

void tune_result(WorkbenchWindow& win) {
    if (!win.tune_result) return;
    const TuneResult& r = *win.tune_result;
    ImGui::Separator();
    ImGui::PushTextWrapPos(0);
    ImGui::Text("%s, %d evaluations: %s", r.method, r.evaluations, r.stop_reason.c_str());
    ImGui::PopTextWrapPos();
    result_table(win, r);
    bound_lines(win, r);
    limits_table(win, r);
    // one change each, so that Ctrl+Z takes the whole result back
    const DimensionSet& hand = win.bench.dims;
    if (ImGui::Button("Apply rounded"))
        change_all_dimensions(win.bench,
                              tuned_values(hand, win.tune_problem, r.rounded_dimensions, true));
    ImGui::SameLine();
    if (ImGui::Button("Apply as tuned"))
        change_all_dimensions(win.bench, tuned_values(hand, win.tune_problem, r.dimensions, false));
}

} // namespace

void take_tune_progress(WorkbenchWindow& win) {
    const bool running = win.tuner.running();
    if (running) win.tune_trial = win.tuner.trial();
    // take_result gives a value only when a finished run has one to hand over; in other frames the
    // result shown before stays.
    if (std::optional<TuneResult> result = win.tuner.take_result()) {
        win.tune_result = std::move(result);
        // Cleared with the result's arrival, so that the next run does not begin with the last
        // trial of this one.
        win.tune_trial.reset();
    }
}

void draw_tune_panel(WorkbenchWindow& win) {
    // Tab in it is its own, not the dimension fields'
    win.tune_has_keyboard = ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows);
    const bool running = win.tuner.running();
    ImGui::PushTextWrapPos(0);
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM),
                       "Vary, within bounds (the sweep's %zu settings are the range)",
                       sweep_settings(win.bench).size());
    ImGui::PopTextWrapPos();
    variable_list(win, running);
    ImGui::BeginDisabled(running);
    goal_and_limits(win);
    ImGui::EndDisabled();
    run_line(win, running);
    tune_result(win);
}
