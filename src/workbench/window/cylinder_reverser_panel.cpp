// workbench/window/cylinder_reverser_panel.cpp: the "Cylinder and reverser" group under the
// dimensions: the line of stroke and the reverser's ends, dragged, typed and reset as they are.
// Needs the group's values and limits of workbench/cylinder_reverser.cpp.
#include <imgui.h>

#include <cstdio>

#include "workbench/cylinder_reverser.h"
#include "workbench/window/workbench_window.h"

namespace {

constexpr int ANGLE_DECIMALS = 2;  // as the backset
constexpr int LENGTH_DECIMALS = 3; // as the lengths

const char* unit_of(const WorkbenchWindow& win, int field) {
    if (CYLINDER_REVERSER_FIELDS[field].angle) return "deg";
    return dimension_unit(0, win.bench.units); // a length, as the connecting rod's
}

// The value's field: a drag (Shift: fine) or, double-clicked, an entry; a value beyond the
// limits is not taken and its reason stays under the group until the next change.
void draw_field(WorkbenchWindow& win, int field) {
    Workbench& w = win.bench;
    double value = group_value(w, field);
    const int least = CYLINDER_REVERSER_FIELDS[field].angle ? ANGLE_DECIMALS : LENGTH_DECIMALS;
    const int decimals = shown_decimals(value, least);
    char id[16];
    std::snprintf(id, sizeof id, "##g%d", field);
    bool changed = drag_number(id, value, decimals);
    if (ImGui::IsItemActivated()) begin_change(w);
    if (changed) win.group_problem = set_group_value(w, field, value);
    if (ImGui::IsItemDeactivated()) end_change(w);
    if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
        ImGui::SetTooltip(
            "%s (the sheet's %s); stored: %.*f\nDrag (Shift: fine), or "
            "double-click to type",
            CYLINDER_REVERSER_FIELDS[field].label, CYLINDER_REVERSER_FIELDS[field].name,
            shown_decimals(stored_group_value(w, field), least), stored_group_value(w, field));
}

void draw_row(WorkbenchWindow& win, int field) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImU32 colour =
        group_value_changed(win.bench, field) ? COLOUR_CHANGED : ImGui::GetColorU32(ImGuiCol_Text);
    ImGui::TextColored(ImColor(colour), "%s", CYLINDER_REVERSER_FIELDS[field].label);
    ImGui::TableNextColumn();
    draw_field(win, field);
    ImGui::TableNextColumn();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%s", unit_of(win, field));
    ImGui::TableNextColumn();
    if (!group_value_changed(win.bench, field)) return;
    char id[16];
    std::snprintf(id, sizeof id, "R##gr%d", field);
    ImGui::PushAllowKeyboardFocus(false);
    if (ImGui::SmallButton(id)) {
        reset_group_value(win.bench, field);
        win.group_problem.clear();
    }
    ImGui::PopAllowKeyboardFocus();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the stored value");
}

} // namespace

void draw_cylinder_reverser_group(WorkbenchWindow& win) {
    ImGui::PushAllowKeyboardFocus(false);
    bool open = ImGui::CollapsingHeader("Cylinder and reverser", ImGuiTreeNodeFlags_DefaultOpen);
    ImGui::PopAllowKeyboardFocus();
    if (!open) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float value = ImGui::CalcTextSize("1234.5678").x + style.FramePadding.x * 2;
    const float unit = ImGui::CalcTextSize("deg").x;
    const float reset = ImGui::CalcTextSize("R").x + style.FramePadding.x * 2;
    const ImGuiTableFlags flags = ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_PadOuterX;
    if (ImGui::BeginTable("cylinder and reverser", 4, flags)) {
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, 1.0f);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed, value);
        ImGui::TableSetupColumn("unit", ImGuiTableColumnFlags_WidthFixed, unit);
        ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed, reset);
        for (int field = 0; field < CYLINDER_REVERSER_FIELD_COUNT; ++field)
            draw_row(win, field);
        ImGui::EndTable();
    }
    if (!win.group_problem.empty())
        ImGui::TextColored(ImColor(COLOUR_FAILED), "%s", win.group_problem.c_str());
}
