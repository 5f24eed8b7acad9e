// workbench/window/figures_panel.cpp: the designer's event table at the chosen notch and the list
// of warnings, each pointing at its dimension. Needs the shown answer and its warnings.
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "workbench/window/workbench_window.h"

namespace {

// The change from the stored figure as it is shown beside it: "+0.12", or "" when the figures
// agree to the decimals shown (or one of them cannot be had).
std::string change_text(double value, double stored, int decimals) {
    if (!std::isfinite(value) || !std::isfinite(stored)) return "";
    char now[48], before[48], change[48];
    std::snprintf(now, sizeof now, "%.*f", decimals, value);
    std::snprintf(before, sizeof before, "%.*f", decimals, stored);
    if (std::strcmp(now, before) == 0) return "";
    std::snprintf(change, sizeof change, "%+.*f", decimals, value - stored);
    return change;
}

// One figure in its cell; in comparison, marked when it differs from the stored engine's, its
// change beside it (below it in a narrow cell) and the stored value as its tip.
void cell(double value, int decimals, double stored, bool compare) {
    ImGui::TableNextColumn();
    if (!std::isfinite(value)) {
        ImGui::TextDisabled("none");
        return;
    }
    const std::string change = compare ? change_text(value, stored, decimals) : "";
    if (change.empty()) {
        ImGui::Text("%.*f", decimals, value);
        return;
    }
    ImGui::TextColored(ImColor(COLOUR_CHANGED), "%.*f", decimals, value);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("stored %.*f, change %s", decimals, stored, change.c_str());
    ImGui::SameLine(0, ImGui::GetFontSize() * 0.3f);
    if (ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize(change.c_str()).x) ImGui::NewLine();
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%s", change.c_str());
}

// A figure as text, "none" when it was never reached or cannot be had; with a stored figure
// to compare with, its change after it in brackets where it differs.
std::string shown(double value, int decimals, const double* stored = nullptr) {
    if (!std::isfinite(value)) return "none";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    const std::string change = stored ? change_text(value, *stored, decimals) : "";
    return change.empty() ? text : std::string(text) + " (" + change + ")";
}

// Returns a reference into n, so the result must not outlive the figures it was taken from.
const EndFigures& end_of(const NotchFigures& n, bool head) {
    return head ? n.gear.head_end : n.gear.crank_end;
}

// An event of one cylinder end: its place in ValveEvent order from the end's compression, and
// its crank angle from the end's dead centre.
struct EventRow {
    const char* name;
    const char* tip;
    // Added to the compression event of either end, which works only while ValveEvent lists both
    // ends' events in the same order.
    int offset;
    // A pointer to a member, so that one row can be read from the head end, the crank end and the
    // stored figures alike.
    double EndFigures::*angle_deg;
};
constexpr EventRow EVENT_ROWS[] = {
    {"Admission", "% of stroke and crank degrees before the dead centre (negative: after it)",
     HEAD_ADMISSION - HEAD_COMPRESSION, &EndFigures::admission_deg},
    {"Cut-off", "% of stroke; crank degrees after the dead centre", HEAD_CUT_OFF - HEAD_COMPRESSION,
     &EndFigures::cut_off_deg},
    {"Release", "% of stroke; crank degrees after the dead centre", HEAD_EXHAUST - HEAD_COMPRESSION,
     &EndFigures::exhaust_deg},
    {"Compression", "% of stroke; crank degrees before the dead centre", 0,
     &EndFigures::compression_deg},
};

// A figure of the valve at one cylinder end, in engine units.
struct ValveRow {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing, and it lets
    // the table be constexpr.
    double (*figure)(const NotchFigures& n, bool head);
};
constexpr ValveRow VALVE_ROWS[] = {
    {"Lead", [](const NotchFigures& n,
                bool head) { return head ? n.summary.lead_head_end : n.summary.lead_crank_end; }},
    {"Max. opening",
     [](const NotchFigures& n, bool head) {
         return head ? n.summary.max_opening_head_end : n.summary.max_opening_crank_end;
     }},
    {"Port opening", [](const NotchFigures& n, bool head) { return end_of(n, head).port_opening; }},
    {"Over-travel", [](const NotchFigures& n, bool head) { return end_of(n, head).over_travel; }},
};

constexpr ImGuiTableFlags TABLE_FLAGS =
    ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp;

void event_rows(const NotchFigures& n, const NotchFigures* stored) {
    if (!ImGui::BeginTable("events", 5, TABLE_FLAGS)) return;
    ImGui::TableSetupColumn("Events", ImGuiTableColumnFlags_WidthStretch, 1.5f);
    // each end's % of stroke and its crank angle, the angle's column named by its unit only
    for (const char* name : {"head %", "deg##head", "crank %", "deg##crank"})
        ImGui::TableSetupColumn(name, ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (const EventRow& r : EVENT_ROWS) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.name);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.tip);
        for (bool head : {true, false}) {
            int event = (head ? HEAD_COMPRESSION : CRANK_COMPRESSION) + r.offset;
            cell(n.events[event], 2, stored ? stored->events[event] : NAN, stored);
            cell(end_of(n, head).*r.angle_deg, 2, stored ? end_of(*stored, head).*r.angle_deg : NAN,
                 stored);
        }
    }
    ImGui::EndTable();
}

void valve_rows(const NotchFigures& n, const NotchFigures* stored, const char* unit) {
    if (!ImGui::BeginTable("valve", 3, TABLE_FLAGS)) return;
    char title[48]; // the unit beside when it is short; "engine units" is said below the table
    std::snprintf(title, sizeof title, std::strlen(unit) <= 3 ? "Valve (%s)" : "Valve", unit);
    ImGui::TableSetupColumn(title, ImGuiTableColumnFlags_WidthStretch, 1.6f);
    ImGui::TableSetupColumn("head end", ImGuiTableColumnFlags_WidthStretch, 2.0f);
    ImGui::TableSetupColumn("crank end", ImGuiTableColumnFlags_WidthStretch, 2.0f);
    ImGui::TableHeadersRow();
    for (const ValveRow& r : VALVE_ROWS) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.name);
        for (bool head : {true, false})
            cell(r.figure(n, head), 4, stored ? r.figure(*stored, head) : NAN, stored);
    }
    ImGui::EndTable();
}

} // namespace

void draw_event_table(WorkbenchWindow& win) {
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    const NotchFigures& n = run.figures;
    const bool compare = win.bench.compare && win.shown->stored_notch;
    const NotchFigures* stored = compare ? &win.shown->stored_notch->figures : nullptr;
    ImGui::PushStyleColor(ImGuiCol_Text, COLOUR_TEXT_DIM);
    ImGui::TextWrapped("%.2f deg, %s gear; crank deg from each end's dead centre", n.angle_deg,
                       n.crank_direction > 0 ? "fore" : "back");
    ImGui::PopStyleColor();
    if (n.failed) {
        size_t failed = failed_positions(run).size();
        ImGui::TextColored(ImColor(COLOUR_FAILED), "Not placed at %s: these figures mean nothing",
                           failed > 0 ? (std::to_string(failed) + " crank positions").c_str()
                                      : "mid gear");
    }
    // the figures of a gear that could not be placed are drawn faint, not as figures to read
    if (n.failed) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    event_rows(n, stored);
    valve_rows(n, stored, length_unit_label(win.bench.units));
    if (n.failed) ImGui::PopStyleColor();
    // wrapped, so that a narrow column loses no figure and no unit
    const char* unit = length_unit_label(win.bench.units);
    ImGui::PushStyleColor(ImGuiCol_Text, COLOUR_TEXT_DIM);
    const GearRun* was = compare ? win.shown->stored_notch.get() : nullptr;
    // each figure and, in comparison, its change from the stored engine's
    auto with = [&](double value, int decimals, double GearRun::*of_run) {
        return shown(value, decimals, was ? &(was->*of_run) : nullptr);
    };
    auto of_figures = [&](double value, int decimals, double stored_value) {
        return shown(value, decimals, stored ? &stored_value : nullptr);
    };
    ImGui::TextWrapped(
        "Valve travel %s, die slip %s, die deflection %s (%s)",
        of_figures(n.gear.valve_travel, 4, stored ? stored->gear.valve_travel : 0).c_str(),
        of_figures(n.gear.die_slip, 4, stored ? stored->gear.die_slip : 0).c_str(),
        of_figures(n.die_deflection, 4, stored ? stored->die_deflection : 0).c_str(), unit);
    ImGui::TextWrapped(
        "Link swing %s to %s deg, mid gear %s deg",
        of_figures(n.link_angle_min_deg, 2, stored ? stored->link_angle_min_deg : 0).c_str(),
        of_figures(n.link_angle_max_deg, 2, stored ? stored->link_angle_max_deg : 0).c_str(),
        with(run.mid_gear_angle_deg, 2, &GearRun::mid_gear_angle_deg).c_str());
    ImGui::TextWrapped("Eccentric rod %s and return crank %s (%s), as set out",
                       with(run.eccentric_rod_length, 4, &GearRun::eccentric_rod_length).c_str(),
                       with(run.return_crank_length, 4, &GearRun::return_crank_length).c_str(),
                       unit);
    ImGui::PopStyleColor();
}

void draw_warnings(WorkbenchWindow& win) {
    win.highlighted = -1;
    if (win.warnings.empty()) {
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM),
                           "No warnings: every check passes at every setting.");
        return;
    }
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "Warnings: %zu", win.warnings.size());
    ImGui::BeginChild("warning list", ImVec2(0, 0), false);
    const float wrap = ImGui::GetContentRegionAvail().x;
    for (size_t n = 0; n < win.warnings.size(); ++n) {
        const GearWarning& w = win.warnings[n];
        ImGui::PushID(static_cast<int>(n));
        // the whole wrapped text is the warning's button
        const ImVec2 size = ImGui::CalcTextSize(w.text.c_str(), nullptr, false, wrap);
        const ImVec2 at = ImGui::GetCursorPos();
        ImGui::PushAllowKeyboardFocus(false);
        bool chosen = ImGui::Selectable("##warning", false, 0, ImVec2(wrap, size.y));
        ImGui::PopAllowKeyboardFocus();
        bool hovered = ImGui::IsItemHovered();
        ImGui::SetCursorPos(at);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(warning_colour(w)));
        ImGui::PushTextWrapPos(at.x + wrap);
        ImGui::TextUnformatted(w.text.c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        if (w.dimension >= 0) {
            if (hovered) {
                win.highlighted = w.dimension;
                ImGui::SetTooltip("Concerns %s (#%d); click to go to it",
                                  DIMENSIONS[w.dimension].short_name, w.dimension);
            }
            if (chosen) go_to_dimension(win, w.dimension);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}
