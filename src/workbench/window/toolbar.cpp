// workbench/window/toolbar.cpp: the bar along the top (engine, save, undo, redo, compare,
// units, sweep range) and the dialogues of save-as, of leaving unsaved changes, and of quitting.
// Needs the workbench's state and the window's actions.
#include <imgui.h>

#include <cstdio>

#include "workbench/window/workbench_window.h"

namespace {

// The width of a button, or of a box with its label.
float button_width(const char* label) {
    // The third argument leaves out whatever follows "##" in the label, since that part is only an
    // ID and is never drawn.
    return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}
float checkbox_width(const char* label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label, nullptr, true).x;
}

// The next item on this line when it fits before the window's edge, else on a line of its own:
// a narrow window wraps the bar rather than cutting it.
void next_item(float width) {
    // The cursor has to be back on the line before the room is measured, or the width read would
    // be that of a fresh line. With 100 pixels left and an item of 120, NewLine then ends the line
    // again.
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

// Lists the stored engines and switches to the one picked. When a stored engine has unsaved
// changes, the pick is only parked in engine_wanted: draw_dialogues asks first and makes the
// switch.
void engine_choice(WorkbenchWindow& win) {
    Workbench& w = win.bench;
    std::string shown = w.name.empty() ? "(new engine)" : w.name;
    if (has_unsaved_changes(w)) shown += " *";
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 14);
    if (!ImGui::BeginCombo("##engine", shown.c_str())) return;
    for (size_t k = 0; k < w.engines.size(); ++k) {
        // The index serves as the ID, so two records of the same name stay separate items.
        ImGui::PushID(static_cast<int>(k));
        // With no stored record the index is negative and matches no row, so nothing is
        // highlighted.
        if (ImGui::Selectable(w.engines[k].name, static_cast<int>(k) == w.stored_index)) {
            if (has_unsaved_changes(w) && w.stored_index >= 0)
                win.engine_wanted = static_cast<int>(k);
            else
                choose_engine(w, static_cast<int>(k));
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// The position in the list is cast straight to LengthUnits, so the names must stay in the order of
// its values: picking "inches" stores the value 1.
void units_choice(Workbench& w) {
    const char* names[] = {"engine units", "inches", "millimetres"};
    int chosen = static_cast<int>(w.units);
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 7.5f);
    if (ImGui::Combo("##units", &chosen, names, 3)) w.units = static_cast<LengthUnits>(chosen);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The unit of the lengths: the data file does not record it");
}

// The drag works on a copy, and both ends go through set_sweep_range together, only on a frame
// that changed one. No bounds are given to the drag, so none are applied here.
void sweep_range(Workbench& w) {
    double range[2] = {w.sweep_from_deg, w.sweep_to_deg};
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9);
    if (ImGui::DragScalarN("Sweep, deg##range", ImGuiDataType_Double, range, 2, 0.2f, nullptr,
                           nullptr, "%.1f"))
        set_sweep_range(w, range[0], range[1]);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The lifting-arm settings of the curves: 41 from the first to the last");
}

void timing(const WorkbenchWindow& win) {
    // Room is kept for a sample text rather than the present one, so the wrapping does not shift
    // as the figures change.
    next_item(ImGui::CalcTextSize("41 settings in 000.0 ms").x);
    if (win.worker.busy()) {
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "calculating...");
    } else if (win.shown) {
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%zu settings in %.1f ms",
                           win.shown->live_sweep.size(), win.shown->seconds * 1000);
    }
}

// A row of its own, wrapped at the window's edge: a message is never cut, and a save that
// stored nothing is as plain to see as one that stored.
void status_line(const WorkbenchWindow& win) {
    if (win.status.empty() && win.status_warning.empty()) return;
    // Any kind other than a refusal or a store falls to the dim colour.
    const ImU32 colour = win.status_kind == StatusKind::REFUSED  ? COLOUR_FAILED
                         : win.status_kind == StatusKind::STORED ? COLOUR_STORED
                                                                 : COLOUR_TEXT_DIM;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // The message goes in as an argument, so a percent sign in it is printed and not read as a
    // format.
    ImGui::TextWrapped("%s", win.status.c_str());
    ImGui::PopStyleColor();
    if (!win.status_warning.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, COLOUR_FAILED);
        ImGui::TextWrapped("%s", win.status_warning.c_str());
        ImGui::PopStyleColor();
    }
}

} // namespace

void draw_toolbar(WorkbenchWindow& win) {
    Workbench& w = win.bench;
    // Tab passes over the bar's items until the matching pop below; an early return between the
    // two would leave the stack unbalanced.
    ImGui::PushAllowKeyboardFocus(false);
    engine_choice(win);
    next_item(button_width("Save"));
    if (ImGui::Button("Save")) save_in_hand(win);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Store under its own name (Ctrl+S)");
    next_item(button_width("Save as..."));
    if (ImGui::Button("Save as...")) {
        std::snprintf(win.save_name, sizeof win.save_name, "%s", w.name.c_str());
        // Only a flag is set: a popup's ID depends on the window and ID stack it is opened from,
        // so save_as_dialogue both opens and draws it.
        win.open_save_as = true;
    }
    next_item(button_width("Undo"));
    // A change still open counts as something to undo, even before any step is on the list.
    ImGui::BeginDisabled(w.undo_steps.empty() && !w.change_open);
    if (ImGui::Button("Undo")) undo_change(win);
    ImGui::EndDisabled();
    next_item(button_width("Redo"));
    ImGui::BeginDisabled(w.redo_steps.empty());
    if (ImGui::Button("Redo")) redo_change(win);
    ImGui::EndDisabled();
    next_item(button_width("Reset all"));
    ImGui::BeginDisabled(!has_unsaved_changes(w) || w.stored_index < 0);
    if (ImGui::Button("Reset all")) reset_all(w);
    ImGui::EndDisabled();
    next_item(checkbox_width("Compare with stored"));
    ImGui::BeginDisabled(w.stored_index < 0);
    ImGui::Checkbox("Compare with stored", &w.compare);
    ImGui::EndDisabled();
    // A disabled item does not normally report hovering; the flag keeps the tooltip when there is
    // no stored engine to compare with.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("The stored engine's curves faint behind, and each figure's change");
    const char* tune = win.tuner.running() ? "Tuning..." : "Tune...";
    next_item(button_width(tune));
    if (ImGui::Button(tune)) {
        win.tune_open = !win.tune_open;
        // Set only by the press that opens the panel, and cleared by the one that closes it.
        win.tune_shown_next = win.tune_open;
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Even out the two cylinder ends: choose what to vary, a goal and limits");
    next_item(button_width("Indicator"));
    if (ImGui::Button("Indicator")) win.indicator_open = true;
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Both ends' ideal cards at the notch, and their MEP over the sweep:\n"
                          "the Indicator tab below the curves");
    next_item(button_width("Layout rules..."));
    if (ImGui::Button("Layout rules...")) win.layout_open = !win.layout_open;
    next_item(button_width("New from requirements..."));
    if (ImGui::Button("New from requirements...")) win.design_open = !win.design_open;
    // This width and the sweep's below repeat those set in units_choice and sweep_range, and must
    // change with them.
    next_item(ImGui::GetFontSize() * 7.5f);
    units_choice(w);
    next_item(ImGui::GetFontSize() * 9 + ImGui::CalcTextSize(" Sweep, deg").x);
    sweep_range(w);
    ImGui::PopAllowKeyboardFocus();
    timing(win);
    status_line(win);
}

namespace {

void save_as_dialogue(WorkbenchWindow& win) {
    if (win.open_save_as) {
        ImGui::OpenPopup("Save as");
        win.open_save_as = false;
    }
    if (!ImGui::BeginPopupModal("Save as", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    ImGui::TextUnformatted("Name of the engine in the data file (1 to 29 characters):");
    // Only on the first frame: asking on every frame would keep pulling the focus back from the
    // buttons.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    // The call returns true on Enter alone, but the buffer follows the typing, so the name looked
    // up below is the current one.
    bool enter = ImGui::InputText("##name", win.save_name, sizeof win.save_name,
                                  ImGuiInputTextFlags_EnterReturnsTrue);
    std::string name = win.save_name;
    int existing = stored_record_named(win.bench, name);
    // Saving over the engine's own record needs no notice. Records are counted from 1 for the
    // reader, so index 4 is shown as record 5.
    if (existing >= 0 && existing != win.bench.stored_index)
        ImGui::TextColored(ImColor(COLOUR_CHANGED), "Replaces the stored record %d of that name.",
                           existing + 1);
    if (ImGui::Button("Save") || enter) {
        save_under_name(win, name);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || key_pressed(ImGuiKey_Escape)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

// Three answers to unsaved changes: store them, let them go, or stay. True once answered.
bool unsaved_dialogue(WorkbenchWindow& win, const char* title, bool& go_on) {
    // While the popup is closed go_on is left untouched, so callers may read it only after a true
    // return.
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
    ImGui::Text("%s has changes that are not stored.",
                win.bench.name.empty() ? "The engine" : win.bench.name.c_str());
    bool answered = false;
    if (ImGui::Button("Save")) {
        save_in_hand(win);
        // A save that left changes unsaved counts as staying, so nothing is lost by going on.
        go_on = !has_unsaved_changes(win.bench);
        answered = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard")) go_on = answered = true;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || key_pressed(ImGuiKey_Escape)) {
        go_on = false;
        answered = true;
    }
    if (answered) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return answered;
}

} // namespace

void draw_dialogues(WorkbenchWindow& win) {
    save_as_dialogue(win);
    show_save_conflict(win);
    if (win.open_quit) {
        win.open_quit = false;
        // A new engine with no stored record and no undo steps has nothing worth asking about, so
        // the window quits at once.
        if (!has_unsaved_changes(win.bench) ||
            (win.bench.stored_index < 0 && win.bench.undo_steps.empty()))
            win.quit = true;
        else
            ImGui::OpenPopup("Quit");
    }
    bool go_on = false;
    if (unsaved_dialogue(win, "Quit", go_on) && go_on) win.quit = true;
    // engine_wanted itself keeps the question open from frame to frame, unlike the one-shot flags
    // of the other dialogues.
    if (win.engine_wanted >= 0 && !ImGui::IsPopupOpen("Another engine"))
        ImGui::OpenPopup("Another engine");
    if (unsaved_dialogue(win, "Another engine", go_on)) {
        if (go_on) choose_engine(win.bench, win.engine_wanted);
        // Cleared after every answer, Cancel included, or the popup would open again on the next
        // frame; the switch above needs the index first.
        win.engine_wanted = -1;
    }
}
