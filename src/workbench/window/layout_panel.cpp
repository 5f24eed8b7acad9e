// workbench/window/layout_panel.cpp: the Layout rules window, the rules' marks on the gear and
// the New from requirements window.
#include <cmath>
#include <cstdio>
#include <imgui.h>

#include "workbench/window/workbench_window.h"

namespace {
constexpr ImU32 COLOUR_RULE_HOLDS = IM_COL32(110, 215, 120, 255);

// Compares the key as text and returns the finding only while its verdict is FAILS; no answer yet,
// an unknown key and a rule that holds or was not checked all give null. The pointer reaches into
// win.layout, so it must not be kept past the next keep_rules_current, which may replace that
// answer.
const RuleFinding* failing(const WorkbenchWindow& win, const char* key) {
    if (!win.layout) return nullptr;
    for (const RuleFinding& f : win.layout->findings)
        if (std::string(f.key) == key && f.verdict == RuleVerdict::FAILS) return &f;
    return nullptr;
}

// The rules of the values in hand asked for and their newest answer taken.
void keep_rules_current(WorkbenchWindow& win) {
    // With no new answer ready the last one stays, so the table and the marks show the previous
    // findings while a check runs, not an empty state.
    if (std::optional<LayoutCheck> answer = win.rules.take()) win.layout = std::move(answer);
    win.rules.request(layout_input_of(win.bench));
}

// Fills the four cells in the order the columns are set up in draw_layout_window. The last cell
// stays empty unless the rule fails.
void finding_row(WorkbenchWindow& win, const RuleFinding& f, int row) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImU32 colour = f.verdict == RuleVerdict::FAILS   ? COLOUR_CAUTION
                   : f.verdict == RuleVerdict::HOLDS ? COLOUR_RULE_HOLDS
                                                     : COLOUR_TEXT_DIM;
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(f.verdict == RuleVerdict::FAILS   ? "fails"
                           : f.verdict == RuleVerdict::HOLDS ? "holds"
                                                             : "not checked");
    ImGui::PopStyleColor();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(f.title);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.reason.c_str());
    ImGui::TableNextColumn();
    // An unchecked rule gives its reason in place of a figure. For a NEAR rule, value 1.23456,
    // target 1.25 and tolerance 0.05 read "1.235 (1.25 +/- 0.05)".
    if (f.verdict == RuleVerdict::NOT_CHECKED)
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM), "%s", f.reason.c_str());
    else if (f.sense == RuleSense::NEAR)
        ImGui::Text("%.3f (%g +/- %.3g)", f.value, f.target, f.tolerance);
    else
        ImGui::Text("%.3f (%s %g)", f.value, f.sense == RuleSense::AT_MOST ? "at most" : "at least",
                    f.target);
    ImGui::TableNextColumn();
    if (f.verdict != RuleVerdict::FAILS) return;
    if (!f.change.found) {
        ImGui::TextUnformatted(f.change.note.c_str());
        return;
    }
    // A negative dimension gets no button: the change is then only described.
    if (f.change.dimension >= 0) { // the button first, so that a narrow column keeps it
        // Each row's button has the same label, so the row number keeps their ImGui IDs apart.
        ImGui::PushID(row);
        if (ImGui::SmallButton("Apply")) apply_layout_change(win.bench, f);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s; one step of the undo history", f.effect);
        ImGui::PopID();
        ImGui::SameLine();
    }
    ImGui::Text("%s %.3f -> %.3f", f.change.quantity.c_str(), f.change.from, f.change.to);
}

// Zero steps leave out ImGui's +/- buttons. The edit goes straight into value, so callers can
// ignore the result.
bool number_field(const char* label, double& value) {
    return ImGui::InputDouble(label, &value, 0, 0, "%.4g");
}
} // namespace

void draw_layout_window(WorkbenchWindow& win) {
    // Comes before the open test because draw_layout_marks reads win.layout too, and the marks
    // must follow the bench with this window closed.
    keep_rules_current(win);
    if (!win.layout_open) return;
    ImGui::SetNextWindowSize(ImVec2(1180, 400), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Layout rules", &win.layout_open)) {
        // ImGui wants End even when Begin returns false, unlike EndTable below, which belongs only
        // to a BeginTable that returned true.
        ImGui::End();
        return;
    }
    if (!win.layout) {
        ImGui::TextUnformatted("Checking...");
    } else if (!win.layout->placed) {
        ImGui::TextColored(ImColor(COLOUR_FAILED), "%s", win.layout->failure.c_str());
    } else if (ImGui::BeginTable("rules", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_Resizable)) {
        // The verdict column scales with the font; the others share what is left by weight, so
        // 1000 pixels split into about 400, 250 and 350.
        const float em = ImGui::GetFontSize();
        ImGui::TableSetupColumn("verdict", ImGuiTableColumnFlags_WidthFixed, 6 * em);
        ImGui::TableSetupColumn("rule", ImGuiTableColumnFlags_WidthStretch, 0.4f);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch, 0.25f);
        ImGui::TableSetupColumn("change", ImGuiTableColumnFlags_WidthStretch, 0.35f);
        int row = 0;
        for (const RuleFinding& f : win.layout->findings)
            finding_row(win, f, row++);
        ImGui::EndTable();
        ImGui::TextColored(ImColor(COLOUR_TEXT_DIM),
                           "The sweep's range stands for the reverser's; built into the model:");
        for (int k = 0; k < BUILT_IN_RULE_COUNT; ++k)
            ImGui::BulletText("%s", BUILT_IN_RULES[k].title);
    }
    ImGui::End();
}

// The first index of x and y is the position drawn, the second the point of the gear; at turns
// gear coordinates into screen ones. The lines follow position i, while the angles in the words
// come from the finding and stay the same as i changes.
void draw_layout_marks(const WorkbenchWindow& win, ImDrawList* draw, const double (*x)[POINT_COUNT],
                       const double (*y)[POINT_COUNT], int i,
                       const std::function<ImVec2(double, double)>& at) {
    char text[96];
    if (const RuleFinding* f = failing(win, "lever_upright")) {
        // the upright through the lever's foot, beside the lever as it stands
        double fx = x[i][LEVER_FOOT], fy = y[i][LEVER_FOOT];
        double top = y[i][VALVE_SPINDLE_JOINT];
        // One coordinate that is not finite drops the whole mark, words included.
        if (std::isfinite(fx) && std::isfinite(fy) && std::isfinite(top)) {
            draw->AddLine(at(fx, fy), at(fx, top), COLOUR_CAUTION, 1.5f);
            std::snprintf(text, sizeof text, "lever leans %.1f deg at mid-stroke", f->value);
            ImVec2 p = at(fx, top); // the words end at the upright, clear of the cylinder's side
            // With the upright at 400 and words 120 wide, they start at 274 and end at 394.
            draw->AddText(ImVec2(p.x - ImGui::CalcTextSize(text).x - 6, p.y), COLOUR_CAUTION, text);
        }
    }
    if (const RuleFinding* f = failing(win, "union_link_level")) {
        double dx = x[i][DROP_LINK_FOOT], dy = y[i][DROP_LINK_FOOT];
        double lx = x[i][LEVER_FOOT];
        if (std::isfinite(dx) && std::isfinite(dy) && std::isfinite(lx)) {
            draw->AddLine(at(dx, dy), at(lx, dy), COLOUR_CAUTION, 1.5f); // the level it should hold
            std::snprintf(text, sizeof text, "union link %.1f deg at mid-stroke", f->value);
            ImVec2 p = at(dx, dy);
            draw->AddText(ImVec2(p.x - ImGui::CalcTextSize(text).x - 6, p.y + 4), COLOUR_CAUTION,
                          text);
        }
    }
}

void draw_design_window(WorkbenchWindow& win) {
    // Taken before the open test, so a design that finishes after the window is closed still opens
    // its engine.
    if (std::optional<Design> design = win.designer.take()) {
        if (design->made) {
            open_designed_engine(win.bench, *design);
            win.design_message =
                std::string("Opened ") + design->sheet.engine.name +
                (layout_holds(design->check) ? "; every rule holds" : "; some rule fails");
        } else {
            // A failed design leaves the bench as it is and replaces the old message with one line
            // for each conflict.
            win.design_message.clear();
            for (const RequirementConflict& c : design->conflicts)
                win.design_message += c.conflict + ": " + c.resolution + "\n";
        }
    }
    if (!win.design_open) return;
    ImGui::SetNextWindowSize(ImVec2(440, 460), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("New from requirements", &win.design_open)) {
        ImGui::End();
        return;
    }
    Requirements& r = win.requirements;
    // Static because InputText edits the buffer across frames. It holds 29 bytes and the
    // terminator, and reaches the requirements only when Design is pressed.
    static char name[30] = "New engine";
    ImGui::InputText("Name", name, sizeof name);
    number_field("Stroke", r.stroke);
    number_field("Connecting rod", r.connecting_rod);
    number_field("Steam lap", r.lap);
    number_field("Lead", r.lead);
    number_field("Port width", r.port);
    number_field("Full-gear travel", r.travel);
    number_field("or full-gear cut-off, %", r.full_gear_cut_off);
    number_field("Exhaust lap", r.exhaust_lap);
    ImGui::Checkbox("Inside admission", &r.inside_admission);
    ImGui::SameLine();
    ImGui::Checkbox("Die in the lifting arm's slot", &r.die_in_slot);
    number_field("Reverser back, deg", r.back_deg);
    number_field("Reverser forward, deg", r.forward_deg);
    // No second design can be started while one runs. EndDisabled is called whatever the state, so
    // the pair still matches when the button's own start changes running().
    ImGui::BeginDisabled(win.designer.running());
    if (ImGui::Button(win.designer.running() ? "Designing..." : "Design")) {
        r.name = name;
        win.designer.start(r);
    }
    ImGui::EndDisabled();
    // Passed through "%s" since names and conflict texts may hold a percent sign.
    if (!win.design_message.empty()) ImGui::TextWrapped("%s", win.design_message.c_str());
    ImGui::End();
}
