// workbench/window/save_conflict.cpp: the dialogue of a save that found another program's
// change: which values differ, and the answers (theirs, mine, each value, a new name).
// Needs the workbench's state and the window's actions.
#include <imgui.h>

#include <algorithm>

#include "workbench/window/workbench_window.h"

namespace {

// Also the popup's identity: the open test, OpenPopup and BeginPopupModal must all be given the
// same text.
constexpr const char* TITLE = "Changed by another program";

// When present is false the number is not looked at, and the cell says so instead of showing a
// figure that was never stored.
void value_cell(double value, bool present) {
    ImGui::TableNextColumn();
    if (present)
        ImGui::Text("%.*f", shown_decimals(value, 0), value);
    else
        ImGui::TextDisabled("(none)");
}

// One row a value: as read, theirs, mine, and which is kept.
void differing_table(SaveConflict& c) {
    const ImGuiTableFlags flags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    const float rows = static_cast<float>(c.differing.size() + 1);
    // The extra row is the heading: 3 values make 4 rows. From 14 rows on the height stays fixed
    // and the table scrolls, so a long list can't push the answer buttons off the window.
    const float height = ImGui::GetTextLineHeightWithSpacing() * std::min(rows, 14.0f) + 8;
    if (!ImGui::BeginTable("differing", 5, flags, ImVec2(0, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char* heading : {"Dimension", "As read", "Theirs", "Mine", "Keep"})
        ImGui::TableSetupColumn(heading);
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < c.differing.size(); ++i) {
        // k names the dimension, while take_theirs runs in step with differing and is therefore
        // indexed by i.
        const int k = c.differing[i];
        // Each row has buttons with the same two labels; the dimension's index keeps them apart.
        ImGui::PushID(k);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(DIMENSIONS[k].short_name);
        value_cell(dimension(c.loaded, k), c.loaded_stored);
        value_cell(dimension(c.theirs, k), true);
        value_cell(dimension(c.mine, k), true);
        ImGui::TableNextColumn();
        // Read once, so that both buttons of the pair are drawn from the same choice even in the
        // frame of a click.
        bool theirs = c.take_theirs[i];
        if (ImGui::RadioButton("theirs", theirs)) c.take_theirs[i] = true;
        ImGui::SameLine();
        if (ImGui::RadioButton("mine", !theirs)) c.take_theirs[i] = false;
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// The order of the tests matters: a missing file is reported before a missing engine, and the last
// case is reached only when the engine was stored both when read and now.
void explain(const WorkbenchWindow& win, const SaveConflict& c) {
    if (c.file_gone) {
        ImGui::Text("%s was moved or removed since the window read it.",
                    win.bench.data_path.c_str());
        ImGui::TextUnformatted("Storing makes a new data file holding only this engine.");
    } else if (!c.theirs_stored) {
        ImGui::Text("Another program removed %s from the data file.", c.name.c_str());
    } else if (!c.loaded_stored) {
        ImGui::Text("Another program stored an engine named %s meanwhile.", c.name.c_str());
    } else {
        ImGui::Text("Another program changed %s since the window read it.", c.name.c_str());
    }
    ImGui::TextUnformatted("Nothing has been written.");
}

// NONE means no button was pressed in this frame and the dialogue stays; each other value closes
// it.
enum class Answer { NONE, THEIRS, MINE, CHOSEN, NEW_NAME, CANCEL };

Answer answer_buttons(SaveConflict& c) {
    Answer answer = Answer::NONE;
    // With the file gone there is no other side to keep, so the answer that stores as chosen is
    // the only one offered besides a new name and cancelling.
    if (c.file_gone) {
        if (ImGui::Button("Make a new data file")) answer = Answer::CHOSEN;
    } else {
        if (ImGui::Button(c.theirs_stored ? "Keep theirs" : "Leave it removed"))
            answer = Answer::THEIRS;
        ImGui::SameLine();
        if (ImGui::Button(c.differing.empty() ? "Store mine" : "Keep mine")) answer = Answer::MINE;
        // Without differing values there is nothing to pick one by one.
        if (!c.differing.empty()) {
            ImGui::SameLine();
            if (ImGui::Button("Store as chosen")) answer = Answer::CHOSEN;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Save under a new name...")) answer = Answer::NEW_NAME;
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || key_pressed(ImGuiKey_Escape)) answer = Answer::CANCEL;
    return answer;
}

// Writes: win.bench (through the answer), win.conflict (kept only when it comes again).
void act_on(WorkbenchWindow& win, Answer answer) {
    // Copied and cleared before anything is stored: a fresh conflict set while the answer is
    // carried out would otherwise be wiped. The reference the caller passed to the drawing
    // functions is dead from here on.
    SaveConflict c = *win.conflict;
    win.conflict.reset();
    switch (answer) {
    case Answer::THEIRS:
        show_save_outcome(win, keep_theirs(win.bench, c));
        // Set after show_save_outcome, so it overrides whatever kind that call left.
        win.status_kind = StatusKind::NOTICE;
        break;
    case Answer::MINE:
        // Turns down theirs for each value, whatever the radio buttons said, and then stores by
        // the same path as a choice made value by value.
        c.take_theirs.assign(c.take_theirs.size(), false);
        show_save_outcome(win, store_chosen(win.bench, c));
        break;
    case Answer::CHOSEN:
        show_save_outcome(win, store_chosen(win.bench, c));
        break;
    case Answer::NEW_NAME:
        // Nothing is stored here: the name is emptied and a flag asks for the other dialogue. The
        // conflict is already dropped.
        win.save_name[0] = '\0';
        win.open_save_as = true;
        break;
    case Answer::NONE:
    case Answer::CANCEL:
        break;
    }
}

} // namespace

void show_save_conflict(WorkbenchWindow& win) {
    // Opened once, when a conflict is waiting and the dialogue is not yet up; calling this each
    // frame does not open it again.
    if (win.conflict && !ImGui::IsPopupOpen(TITLE)) ImGui::OpenPopup(TITLE);
    if (!ImGui::BeginPopupModal(TITLE, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    // Starts as CANCEL so that a dialogue left open after its conflict has gone closes itself.
    Answer answer = Answer::CANCEL;
    if (win.conflict) {
        explain(win, *win.conflict);
        if (!win.conflict->differing.empty()) differing_table(*win.conflict);
        answer = answer_buttons(*win.conflict);
        if (answer != Answer::NONE) act_on(win, answer);
    }
    // a conflict that comes again is asked about in a dialogue of its own
    if (answer != Answer::NONE) ImGui::CloseCurrentPopup();
    // Needed on each path once BeginPopupModal has returned true, also in the frame that closes
    // the popup.
    ImGui::EndPopup();
}
