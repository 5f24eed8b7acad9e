// workbench/window/window_actions.cpp: the window's actions: save, undo, redo, the keys that
// work everywhere, and the exchange with the worker thread.
// Needs the workbench's state and its recalculator.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "workbench/window/workbench_window.h"

ImU32 faint(ImU32 colour) {
    return (colour & ~IM_COL32_A_MASK) | (static_cast<ImU32>(80) << IM_COL32_A_SHIFT);
}

ImU32 limit_colour(BeyondLimit limit) {
    return limit == BeyondLimit::FAILED ? IM_COL32(235, 60, 60, 60) : IM_COL32(245, 165, 70, 45);
}

ImU32 warning_colour(const GearWarning& warning) {
    return warning.meaningless ? COLOUR_FAILED : COLOUR_CAUTION;
}

void go_to_dimension(WorkbenchWindow& win, int k) {
    win.open_group_of = k;
    if (!dimension_is_switch(k)) win.focus_request = k;
}

namespace {
// A field being typed into owns its text until it lets go: let it go, so that what it shows
// afterwards is the value the action leaves.
void release_field() {
    if (ImGui::GetActiveID() != 0) ImGui::ClearActiveID();
}

bool same_job(const RecalculationJob& a, const RecalculationJob& b) {
    return same_dimensions(a.live, b.live) && same_line(a.live_line, b.live_line) &&
           a.with_stored == b.with_stored && same_dimensions(a.stored, b.stored) &&
           same_line(a.stored_line, b.stored_line) && a.settings == b.settings &&
           a.notch_deg == b.notch_deg && a.limits.link_swing_deg == b.limits.link_swing_deg &&
           a.limits.link_slot_half_length == b.limits.link_slot_half_length &&
           a.with_notch_table == b.with_notch_table &&
           a.notching.range_given == b.notching.range_given &&
           a.notching.back_deg == b.notching.back_deg &&
           a.notching.forward_deg == b.notching.forward_deg &&
           same_indicator(a.indicator, b.indicator);
}
} // namespace

void save_under_name(WorkbenchWindow& win, const std::string& name) {
    release_field();
    show_save_outcome(win, save_engine(win.bench, name));
}

void show_save_outcome(WorkbenchWindow& win, const SaveOutcome& out) {
    win.status = out.message;
    win.status_warning = out.warning;
    win.status_kind = out.saved ? StatusKind::STORED : StatusKind::REFUSED;
    win.conflict = out.conflict; // a third writer's change is asked about again
}

void save_in_hand(WorkbenchWindow& win) {
    if (win.bench.stored_index < 0 || win.bench.name.empty()) {
        std::snprintf(win.save_name, sizeof win.save_name, "%s", win.bench.name.c_str());
        win.open_save_as = true;
        return;
    }
    save_under_name(win, win.bench.name);
}

void undo_change(WorkbenchWindow& win) {
    release_field();
    win.status = undo(win.bench) ? "Undone" : "Nothing to undo";
    win.status_warning.clear();
    win.status_kind = StatusKind::NOTICE;
}

void redo_change(WorkbenchWindow& win) {
    release_field();
    win.status = redo(win.bench) ? "Redone" : "Nothing to redo";
    win.status_warning.clear();
    win.status_kind = StatusKind::NOTICE;
}

bool key_pressed(ImGuiKey key, bool repeat) {
    return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), repeat);
}

void handle_shortcuts(WorkbenchWindow& win) {
    ImGuiIO& io = ImGui::GetIO();
    // NOTE: Tab is ours, not ImGui's, which moves only within the panel that has the keyboard
    // and loses a Tab pressed while the focus is on its way: from the field typed into, or the
    // one about to be, to the next in the panel's order (Shift+Tab: the one before)
    if (!io.KeyCtrl && key_pressed(ImGuiKey_Tab, false) && !win.tune_has_keyboard &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
        int from = win.focus_request >= 0   ? win.focus_request
                   : win.refocus_field >= 0 ? win.refocus_field
                                            : win.active_field;
        win.focus_request = next_field(from, !io.KeyShift);
        win.refocus_field = -1;
    }
    if (io.KeyCtrl) {
        if (key_pressed(ImGuiKey_Z, false)) {
            if (io.KeyShift)
                redo_change(win);
            else
                undo_change(win);
        }
        if (key_pressed(ImGuiKey_Y, false)) redo_change(win);
        // the UI library names no S or Q: the SDL back end's scan codes are its key indexes
        if (ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) save_in_hand(win);
        if (ImGui::IsKeyPressed(SDL_SCANCODE_Q, false)) win.open_quit = true;
        return;
    }
    if (io.WantTextInput || ImGui::GetActiveID() != 0) return; // the keys are the field's
    if (key_pressed(ImGuiKey_Space, false)) win.playing = !win.playing;
    int step = 0;
    if (key_pressed(ImGuiKey_RightArrow)) step = io.KeyShift ? 10 : 1;
    if (key_pressed(ImGuiKey_LeftArrow)) step = io.KeyShift ? -10 : -1;
    if (step != 0) {
        win.playing = false;
        win.bench.crank_position =
            ((win.bench.crank_position + step) % POSITION_COUNT + POSITION_COUNT) % POSITION_COUNT;
    }
    if (key_pressed(ImGuiKey_PageUp)) set_notch(win.bench, win.bench.notch_deg + 1);
    if (key_pressed(ImGuiKey_PageDown)) set_notch(win.bench, win.bench.notch_deg - 1);
}

void exchange_with_worker(WorkbenchWindow& win) {
    RecalculationJob job = recalculation_job(win.bench);
    // the notch table waits for the end of a drag: its searches would slow every step
    job.with_notch_table = !win.bench.change_open;
    job.notching = workbench_notching(win.bench);
    if (!win.requested_once || !same_job(job, win.requested)) {
        win.requested = job;
        win.requested_once = true;
        win.worker.request(std::move(job));
    }
    if (std::optional<RecalculationResult> result = win.worker.take_result()) {
        if (result->has_notch_table) win.notch_table = result->notch_table;
        win.shown = std::move(result);
        win.warnings = gear_warnings(win.shown->live, *win.shown);
    }
}
