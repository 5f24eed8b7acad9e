// workbench/window/figures_panel.cpp: the event table at the chosen notch and the list of
// warnings, each pointing at its dimension.
// Needs the shown answer and its warnings.
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "workbench/window/workbench_window.h"

namespace {

void cell(double value, const char* format, double stored, bool compare) {
    ImGui::TableNextColumn();
    if (!std::isfinite(value)) {
        ImGui::TextDisabled("none");
        return;
    }
    ImGui::Text(format, value);
    if (!compare || !std::isfinite(stored) || stored == value) return;
    ImGui::SameLine();
    char text[32];
    std::snprintf(text, sizeof text, format, value - stored);
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "(%s%s)", value - stored > 0 ? "+" : "", text);
}

struct EventRow {
    const char* name;
    int head, crank; // ValveEvent, or -1 for the summary's figures
};

double summary_figure(const SettingFigures& f, int row, bool head) {
    if (row == 0) return head ? f.summary.lead_head_end : f.summary.lead_crank_end;
    return head ? f.summary.max_opening_head_end : f.summary.max_opening_crank_end;
}

} // namespace

void draw_event_table(WorkbenchWindow& win) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const SettingFigures& f = run.figures;
    const bool compare = win.bench.compare && win.shown->stored_notch;
    const SettingFigures* s = compare ? &win.shown->stored_notch->figures : nullptr;
    const EventRow rows[] = {{"Admission, % before d.c.", HEAD_ADMISSION, CRANK_ADMISSION},
                             {"Cut-off, %", HEAD_CUT_OFF, CRANK_CUT_OFF},
                             {"Release, %", HEAD_EXHAUST, CRANK_EXHAUST},
                             {"Compression, %", HEAD_COMPRESSION, CRANK_COMPRESSION}};
    const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("events", 3, flags)) return;
    ImGui::TableSetupColumn("% of stroke", ImGuiTableColumnFlags_WidthStretch, 1.5f);
    ImGui::TableSetupColumn("head end", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("crank end", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (const EventRow& r : rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.name);
        cell(f.events[r.head], "%.2f", s ? s->events[r.head] : NAN, compare);
        cell(f.events[r.crank], "%.2f", s ? s->events[r.crank] : NAN, compare);
    }
    const char* units = dimension_unit(0, win.bench.units);
    for (int row = 0; row < 2; ++row) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text(row == 0 ? "Lead, %s" : "Opening beyond lap, %s", units);
        cell(summary_figure(f, row, true), "%.4f", s ? summary_figure(*s, row, true) : NAN, compare);
        cell(summary_figure(f, row, false), "%.4f", s ? summary_figure(*s, row, false) : NAN, compare);
    }
    ImGui::EndTable();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Die deflection %.4f, link swing %.2f to %.2f deg",
                       f.die_deflection, f.link_angle_min_deg, f.link_angle_max_deg);
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Mid gear %.2f deg, eccentric rod %.4f, return crank %.4f",
                       run.mid_gear_angle_deg, run.eccentric_rod_length, run.return_crank_length);
}

void draw_warnings(WorkbenchWindow& win) {
    win.highlighted = -1;
    if (win.warnings.empty()) {
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "No warnings: every position of every setting is placed.");
        return;
    }
    for (size_t n = 0; n < win.warnings.size(); ++n) {
        const GearWarning& w = win.warnings[n];
        ImGui::PushID(static_cast<int>(n));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(COLOUR_FAILED));
        ImGui::PushAllowKeyboardFocus(false);
        bool chosen = ImGui::Selectable("##warning", false, 0, ImVec2(0, 0));
        ImGui::PopAllowKeyboardFocus();
        bool hovered = ImGui::IsItemHovered();
        ImGui::SameLine(0, 0);
        ImGui::TextWrapped("%s", w.text.c_str());
        ImGui::PopStyleColor();
        if (w.dimension >= 0) {
            if (hovered) {
                win.highlighted = w.dimension;
                ImGui::SetTooltip("Concerns %s (#%d); click to go to it", dimension_short_name(w.dimension), w.dimension);
            }
            if (chosen) win.focus_request = w.dimension;
        }
        ImGui::PopID();
    }
}
