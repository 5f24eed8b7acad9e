// workbench/window/dimension_panel.cpp: the left of the window: the 24 dimensions in their
// groups, each with its schematic number, a field to drag or type, its unit and a reset.
// Needs the workbench's dimension table and its changes.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "workbench/drag_step.h"
#include "workbench/window/workbench_window.h"

namespace {

// The gravest warning about dimension k: one that makes the figures meaningless first.
const GearWarning* warning_for(const WorkbenchWindow& win, int k) {
    const GearWarning* found = nullptr;
    for (const GearWarning& w : win.warnings)
        if (w.dimension == k && (!found || (w.meaningless && !found->meaningless))) found = &w;
    return found;
}

// The column of the schematic's numbers.
float number_width() {
    return ImGui::CalcTextSize("00").x;
}

// The name in its colour, cut short with an ellipsis when the column is narrower than it.
void draw_name_text(const char* name, ImU32 colour) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 size = ImGui::CalcTextSize(name);
    ImVec2 lo = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(std::min(size.x, width), size.y));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), lo, ImVec2(lo.x + width, lo.y + size.y),
                              lo.x + width, lo.x + width, name, nullptr, &size);
    ImGui::PopStyleColor();
}

// The number, the name (marked when changed or warned about) and its long label as a tip.
void draw_name(const WorkbenchWindow& win, int k) {
    ImGui::TableNextColumn();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%2d", DIMENSIONS[k].item);
    ImGui::TableNextColumn();
    const GearWarning* warning = warning_for(win, k);
    if (win.highlighted == k)
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, IM_COL32(235, 60, 60, 90));
    ImU32 colour = warning                           ? warning_colour(*warning)
                   : dimension_changed(win.bench, k) ? COLOUR_CHANGED
                                                     : ImGui::GetColorU32(ImGuiCol_Text);
    draw_name_text(DIMENSIONS[k].short_name, colour);
    if (ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(DIMENSIONS[k].label);
        ImGui::Text("stored: %.*f",
                    shown_decimals(dimension(win.bench.stored, k), minimum_decimals(k)),
                    dimension(win.bench.stored, k));
        if (warning)
            ImGui::TextColored(ImColor(warning_colour(*warning)), "%s", warning->text.c_str());
        ImGui::EndTooltip();
    }
}

// Up and Down while the field is typed into: the value moves by a unit of its last figure
// (Shift: ten), and the field takes the keyboard again showing the new value.
void step_with_arrows(WorkbenchWindow& win, int k, int decimals) {
    if (!ImGui::TempInputIsActive(ImGui::GetItemID())) return;
    int units = 0;
    if (key_pressed(ImGuiKey_UpArrow)) units = 1;
    if (key_pressed(ImGuiKey_DownArrow)) units = -1;
    if (units == 0) return;
    if (ImGui::GetIO().KeyShift) units *= 10;
    set_dimension(win.bench, k, step_by_last_figure(dimension(win.bench.dims, k), decimals, units));
    ImGui::ClearActiveID();
    win.refocus_field = k;
}

void draw_number_field(WorkbenchWindow& win, int k) {
    double value = dimension(win.bench.dims, k);
    const int decimals = shown_decimals(value, minimum_decimals(k));
    // an arrow step keeps its change open until the field has the keyboard again
    // NOTE: a focus asked for is taken a frame or two later: it is asked again every frame
    // until the field has the keyboard, so that a Tab meanwhile goes on from this field
    if (win.focus_request == k || win.refocus_field == k) ImGui::SetKeyboardFocusHere();
    char id[16];
    std::snprintf(id, sizeof id, "##d%d", k);
    bool changed = drag_number(id, value, decimals);
    if (ImGui::IsItemActive()) win.active_field = k;
    if (ImGui::IsItemActivated()) {
        begin_change(win.bench);
        if (win.refocus_field == k) win.refocus_field = -1;
        if (win.focus_request == k) win.focus_request = -1;
    }
    if (changed) set_dimension(win.bench, k, value);
    step_with_arrows(win, k, decimals);
    if (ImGui::IsItemDeactivated() && win.refocus_field != k) end_change(win.bench);
    if (ImGui::IsItemHovered() && !ImGui::IsItemActive())
        ImGui::SetTooltip("Drag (Shift: fine), or double-click (Tab) to type; Up/Down step %.*g",
                          decimals + 1, step_by_last_figure(0, decimals, 1));
}

// The two choices after the name, or on the next line when they do not fit beside it.
void draw_switch(WorkbenchWindow& win, int k, float indent) {
    const SwitchChoice* choices = switch_choices(k);
    double value = dimension(win.bench.dims, k);
    const ImGuiStyle& style = ImGui::GetStyle();
    float needed = 0;
    for (int c = 0; c < 2; ++c)
        needed += ImGui::GetFrameHeight() + style.ItemInnerSpacing.x +
                  ImGui::CalcTextSize(choices[c].name).x + style.ItemSpacing.x;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < needed) {
        ImGui::NewLine();
        ImGui::SetCursorPosX(indent);
    }
    for (int c = 0; c < 2; ++c) {
        char id[48];
        std::snprintf(id, sizeof id, "%s##s%d", choices[c].name, k);
        if (c > 0) ImGui::SameLine();
        if (ImGui::RadioButton(id, value == choices[c].value))
            change_dimension(win.bench, k, choices[c].value);
    }
}

void draw_row(WorkbenchWindow& win, int k) {
    ImGui::TableNextRow();
    draw_name(win, k);
    ImGui::TableNextColumn();
    draw_number_field(win, k);
    ImGui::TableNextColumn();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%s", dimension_unit(k, win.bench.units));
    ImGui::TableNextColumn();
    if (!dimension_changed(win.bench, k)) return;
    char id[16];
    std::snprintf(id, sizeof id, "R##r%d", k);
    ImGui::PushAllowKeyboardFocus(false);
    if (ImGui::SmallButton(id)) reset_dimension(win.bench, k);
    ImGui::PopAllowKeyboardFocus();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Back to the stored value");
}

// A switch takes the whole width: its number, its name and its two choices on one line.
void draw_switch_line(WorkbenchWindow& win, int k) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetStyle().CellPadding.x);
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%2d", k);
    const float indent = number_width() + ImGui::GetStyle().CellPadding.x * 3;
    ImGui::SameLine(indent);
    const GearWarning* warning = warning_for(win, k);
    ImVec2 lo = ImGui::GetCursorScreenPos();
    if (win.highlighted == k)
        ImGui::GetWindowDrawList()->AddRectFilled(
            ImVec2(lo.x - indent, lo.y),
            ImVec2(lo.x + ImGui::GetContentRegionAvail().x, lo.y + ImGui::GetFontSize()),
            IM_COL32(235, 60, 60, 90));
    if (warning)
        ImGui::TextColored(ImColor(warning_colour(*warning)), "%s", DIMENSIONS[k].short_name);
    else
        ImGui::TextUnformatted(DIMENSIONS[k].short_name);
    if (warning && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", warning->text.c_str());
    ImGui::PushAllowKeyboardFocus(false);
    draw_switch(win, k, indent);
    ImGui::PopAllowKeyboardFocus();
}

// The widest of the names of the dimensions that have a field.
float widest_name() {
    float widest = 0;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (!dimension_is_switch(k))
            widest = std::max(widest, ImGui::CalcTextSize(DIMENSIONS[k].short_name).x);
    return widest;
}

// A group's rows between its switches; every part gets a table of its own. The value column
// holds "1234.567" and the unit column the widest unit shown; the names get the rest, or in a
// wide column what the widest takes, so that a value stays beside its name.
bool begin_group_table(const WorkbenchWindow& win, const DimensionGroup& group, int part) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float unit = std::max(ImGui::CalcTextSize("deg").x,
                                ImGui::CalcTextSize(dimension_unit(0, win.bench.units)).x);
    const float value = ImGui::CalcTextSize("1234.567").x + style.FramePadding.x * 2;
    const float reset = ImGui::CalcTextSize("R").x + style.FramePadding.x * 2;
    const float name = widest_name() + ImGui::GetFontSize();
    const float all = number_width() + name + value + unit + reset + style.CellPadding.x * 10;
    const bool roomy = ImGui::GetContentRegionAvail().x > all;
    const ImGuiTableFlags flags = ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_PadOuterX;
    char id[64];
    std::snprintf(id, sizeof id, "%s#%d", group.title, part);
    if (!ImGui::BeginTable(id, 5, flags)) return false;
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed, number_width());
    if (roomy)
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, name);
    else
        ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed, value);
    ImGui::TableSetupColumn("unit", ImGuiTableColumnFlags_WidthFixed, unit);
    ImGui::TableSetupColumn("reset", ImGuiTableColumnFlags_WidthFixed, reset);
    return true;
}

void draw_group(WorkbenchWindow& win, const DimensionGroup& group) {
    bool in_table = false;
    for (int i = 0; i < group.count; ++i) {
        int k = group.members[i];
        if (dimension_is_switch(k)) {
            if (in_table) ImGui::EndTable();
            in_table = false;
            draw_switch_line(win, k);
            continue;
        }
        if (!in_table) in_table = begin_group_table(win, group, i);
        if (in_table) draw_row(win, k);
    }
    if (in_table) ImGui::EndTable();
}

} // namespace

bool drag_number(const char* id, double& value, int decimals) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    // a drag's step suits the value's size, finer with Shift (which the library's drag would
    // otherwise make ten times faster: that is undone here)
    const bool fine = ImGui::GetIO().KeyShift;
    float speed = static_cast<float>(drag_step(value, decimals, fine) * (fine ? 0.1 : 1));
    ImGui::SetNextItemWidth(-FLT_MIN);
    return ImGui::DragScalar(id, ImGuiDataType_Double, &value, speed, nullptr, nullptr, format);
}

void draw_dimension_panel(WorkbenchWindow& win) {
    win.active_field = -1;
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Lengths in %s",
                       length_unit_name(win.bench.units));
    // rows a little closer than elsewhere, so that every dimension shows in a window 800 high
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 2));
    // and narrower cells, so that every name shows whole in a window 1024 wide
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(2, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 3));
    for (const DimensionGroup& group : DIMENSION_GROUPS) {
        ImGui::PushAllowKeyboardFocus(false);
        for (int i = 0; i < group.count; ++i)
            if (group.members[i] == win.open_group_of) ImGui::SetNextItemOpen(true);
        bool open = ImGui::CollapsingHeader(group.title, ImGuiTreeNodeFlags_DefaultOpen);
        ImGui::PopAllowKeyboardFocus();
        if (open) draw_group(win, group);
    }
    draw_cylinder_reverser_group(win);
    ImGui::PopStyleVar(3);
    win.open_group_of = -1;
    ImGui::Spacing();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Numbers as on the schematic of the review.");
}
