// workbench/window/notch_table_panel.cpp: the notches of the usual cut-offs, forward and back, with
// the designer's main figures of each cylinder end as the events command's brief table has them;
// a row clicked sets the lifting arm to its notch. Needs the worker's last notch table.
#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "workbench/window/workbench_window.h"

namespace {

// One column of the table: its heading, its tip, and its figure of one cylinder end (or of the
// notch, shown on the head end's line only).
struct NotchColumn {
    const char* heading;
    const char* tip;
    int decimals;
    // When true, the crank line leaves this cell empty, and the figure function ignores its head
    // argument.
    bool of_the_notch;
    // A plain function pointer, so the lambdas in the table below can capture nothing; all they
    // need must come through n and head.
    double (*figure)(const NotchFigures& n, bool head);
};

// The order here is the order on screen. Entry k stands in table column k + 3, and the heading
// tips in draw_notch_table rely on that offset.
constexpr NotchColumn NOTCH_COLUMNS[] = {
    {"arm deg", "lifting arm, degrees from mid gear", 3, true,
     [](const NotchFigures& n, bool) { return n.angle_deg; }},
    {"cut-off", "the notch's cut-off: the mean of the two ends, % of stroke", 2, true,
     [](const NotchFigures& n, bool) { return mean_cut_off(n); }},
    {"lead", "lead", 4, false,
     [](const NotchFigures& n, bool head) {
         return head ? n.summary.lead_head_end : n.summary.lead_crank_end;
     }},
    {"travel", "valve travel", 4, true,
     [](const NotchFigures& n, bool) { return n.gear.valve_travel; }},
    {"max open", "the port's greatest opening", 4, false,
     [](const NotchFigures& n, bool head) {
         return head ? n.summary.max_opening_head_end : n.summary.max_opening_crank_end;
     }},
    {"over-tr.", "over-travel: the valve past the port's full opening", 4, false,
     [](const NotchFigures& n, bool head) {
         return (head ? n.gear.head_end : n.gear.crank_end).over_travel;
     }},
    {"end cut", "this end's cut-off, % of stroke", 2, false,
     [](const NotchFigures& n, bool head) {
         return n.events[head ? HEAD_CUT_OFF : CRANK_CUT_OFF];
     }},
    {"release", "release, % of stroke", 2, false,
     [](const NotchFigures& n, bool head) {
         return n.events[head ? HEAD_EXHAUST : CRANK_EXHAUST];
     }},
    {"compr.", "compression, % of stroke", 2, false,
     [](const NotchFigures& n, bool head) {
         return n.events[head ? HEAD_COMPRESSION : CRANK_COMPRESSION];
     }},
    {"die slip", "die slip", 4, true, [](const NotchFigures& n, bool) { return n.gear.die_slip; }},
    {"swing", "largest link angle either way, deg", 2, true,
     [](const NotchFigures& n, bool) {
         // The larger swing of the two whatever its sign: limits of -21.5 and 19 give 21.5. If one
         // limit is not a number, fmax returns the other.
         return std::fmax(std::fabs(n.link_angle_min_deg), std::fabs(n.link_angle_max_deg));
     }},
};
// The 3 stands for the gear, asked and end columns, which have no entry in NOTCH_COLUMNS. A new
// entry widens the table by itself; another fixed column would also have to change the scroll
// freeze, the headings and the tip offset.
constexpr int COLUMN_COUNT = 3 + static_cast<int>(sizeof NOTCH_COLUMNS / sizeof NOTCH_COLUMNS[0]);

// Moves to the next column before it draws, so one call fills exactly one cell. A figure that is
// infinite or not a number reads "none".
void figure_cell(double value, int decimals) {
    ImGui::TableNextColumn();
    if (std::isfinite(value))
        ImGui::Text("%.*f", decimals, value);
    else
        ImGui::TextDisabled("none");
}

// The two lines of a notch found; a click on either sets the lifting arm to it.
void found_rows(WorkbenchWindow& win, const TableNotch& row, int index) {
    const NotchFigures& n = row.notch;
    // An exact comparison of doubles: the row is marked only while the bench holds this very
    // angle, and a setting a hair away marks no row. Both lines of the notch share the result.
    const bool chosen = win.bench.notch_deg == n.angle_deg;
    for (bool head : {true, false}) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // Labels repeat from row to row, so each line needs an identity of its own: index 3 gives
        // 6 for its head line and 7 for its crank line.
        ImGui::PushID(index * 2 + (head ? 0 : 1));
        const char* gear = row.gear == FORWARD_GEAR ? "forward" : "back";
        // The gear is named on the head line only. "##crank" shows no text but still gives ImGui a
        // label, so the second line can be clicked across all columns too.
        if (ImGui::Selectable(head ? gear : "##crank", chosen,
                              ImGuiSelectableFlags_SpanAllColumns |
                                  ImGuiSelectableFlags_AllowItemOverlap))
            set_notch(win.bench, n.angle_deg);
        // Asks about the last item drawn, so it must stay directly after the Selectable.
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("Set the lifting arm to this notch");
        ImGui::PopID();
        ImGui::TableNextColumn();
        if (head) ImGui::TextUnformatted(row.asked.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(head ? "head" : "crank");
        for (const NotchColumn& c : NOTCH_COLUMNS) {
            // The empty cell still has to be stepped over, or the later figures of the crank line
            // would slide left under the wrong headings.
            if (c.of_the_notch && !head) {
                ImGui::TableNextColumn();
                continue;
            }
            figure_cell(c.figure(n, head), c.decimals);
        }
    }
}

// One line that can't be clicked, since there is no angle to set. The end column is skipped, so
// the caution falls in the first figure column and the rest stay empty.
void unreached_row(const TableNotch& row) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(row.gear == FORWARD_GEAR ? "forward" : "back");
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(row.asked.c_str());
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    ImGui::TextColored(ImColor(COLOUR_CAUTION), "not reached");
    // The reason goes through "%s" so that a percent sign in it is printed and not read as a
    // format.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.reason.c_str());
}

} // namespace

void draw_notch_table(WorkbenchWindow& win) {
    if (win.notch_table.empty()) {
        ImGui::TextDisabled("Finding the notches...");
        return;
    }
    const bool stale = win.bench.change_open; // the table is found again when the change ends
    // The stale text has no place for the unit name; printf formatting ignores the spare argument.
    ImGui::TextColored(ImColor(COLOUR_TEXT_DIM),
                       stale ? "Notches of the values before this change; found again after it"
                             : "Notches found for the mean cut-off; lengths in %s",
                       length_unit_name(win.bench.units));
    const ImGuiTableFlags flags = ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_SizingFixedFit;
    // EndTable may be called only after BeginTable returned true. Leaving here also comes before
    // the text colour is pushed, so ImGui's style stack stays balanced.
    if (!ImGui::BeginTable("notches", COLUMN_COUNT, flags)) return;
    ImGui::TableSetupScrollFreeze(3, 1); // the gear, the cut-off asked and the end stay in sight
    for (const char* heading : {"gear", "asked", "end"})
        ImGui::TableSetupColumn(heading);
    for (const NotchColumn& c : NOTCH_COLUMNS)
        ImGui::TableSetupColumn(c.heading);
    // The heading row is built by hand instead of with TableHeadersRow, so that each heading can
    // be asked whether the mouse is over it.
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int k = 0; k < COLUMN_COUNT; ++k) {
        ImGui::TableSetColumnIndex(k);
        ImGui::TableHeader(ImGui::TableGetColumnName(k));
        // Column 4, for example, takes its tip from NOTCH_COLUMNS[1], the cut-off. The three fixed
        // columns have none.
        if (k >= 3 && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", NOTCH_COLUMNS[k - 3].tip);
    }
    // Pushed after the headings, so only the rows are dimmed. Stale rows can still be clicked.
    if (stale) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    for (size_t k = 0; k < win.notch_table.size(); ++k) {
        const TableNotch& row = win.notch_table[k];
        if (row.found)
            found_rows(win, row, static_cast<int>(k));
        else
            unreached_row(row);
    }
    // Tests the value read before the rows were drawn, not the bench again: a click in found_rows
    // acts on win.bench in between, and the pop must match the push.
    if (stale) ImGui::PopStyleColor();
    ImGui::EndTable();
}
