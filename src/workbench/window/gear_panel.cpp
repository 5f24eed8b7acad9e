// workbench/window/gear_panel.cpp: the centre of the window: the gear to scale at one crank
// position, the paths of the die block and the radius-rod joint, and the crank and
// lifting-arm controls with the positions that failed.
// Needs the shown answer's tables at the notch.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/angles.h"
#include "core/cylinder_line.h"
#include "core/run_report.h"
#include "workbench/cut_off_notches.h"
#include "workbench/window/plot_area.h"
#include "workbench/window/solid_fill.h"
#include "workbench/window/workbench_window.h"

namespace {

// The points whose travel sets the scale in extent(). LINK_ARC_CENTRE and SUSPENSION_POINT are
// used in the drawing too but have no say in the scale.
constexpr LinkagePoint DRAWN_POINTS[] = {
    AXLE_CENTRE,    CRANK_PIN,           CROSSHEAD_PIN, RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT,
    LINK_PIVOT,     LIFTING_ARM_END,     DIE_BLOCK,     RADIUS_ROD_JOINT, LEVER_FOOT,
    DROP_LINK_FOOT, VALVE_SPINDLE_JOINT, WEIGHSHAFT,
};

constexpr ImU32 COLOUR_MEMBER = IM_COL32(225, 228, 235, 255);
constexpr ImU32 COLOUR_CRANK_MEMBER = IM_COL32(235, 120, 110, 255);
constexpr ImU32 COLOUR_LINK = IM_COL32(120, 220, 150, 255);
constexpr ImU32 COLOUR_RADIUS_ROD = IM_COL32(240, 200, 90, 255);
constexpr ImU32 COLOUR_LEVER = IM_COL32(120, 190, 250, 255);
// The two paths take the colours of the link and the radius rod at an alpha of 150, so that they
// read as traces behind the solid members.
constexpr ImU32 COLOUR_DIE_PATH = IM_COL32(120, 220, 150, 150);
constexpr ImU32 COLOUR_JOINT_PATH = IM_COL32(240, 200, 90, 150);

// Engine units to pixels: one scale for both axes, y upward.
struct GearView {
    ImDrawList* draw;
    double centre_x, centre_y; // engine units at the middle of the canvas
    ImVec2 middle;             // pixels
    double scale;              // pixels per engine unit
    // Borrowed from the shown answer; a view is built afresh for each drawing and must not be kept
    // beyond it.
    const GearRun* run;
    // Used unchecked as an index into the run's tables, so it has to lie from 0 to POSITION_COUNT
    // - 1.
    int i; // crank position drawn

    // A point that could not be placed has coordinates that are not finite. The at() functions do
    // not check this, so a caller asks here first wherever a point may be lacking.
    bool has(LinkagePoint k) const {
        return std::isfinite(run->point_x[i][k]) && std::isfinite(run->point_y[i][k]);
    }
    // Screen y grows downward, so y is subtracted. With a scale of 4, centre_y 10 and middle.y
    // 300, a point at y = 15 lands on pixel 300 - 20 = 280, higher up.
    ImVec2 at(double x, double y) const {
        return ImVec2(static_cast<float>(middle.x + (x - centre_x) * scale),
                      static_cast<float>(middle.y - (y - centre_y) * scale));
    }
    ImVec2 at(LinkagePoint k) const { return at(run->point_x[i][k], run->point_y[i][k]); }
    // Left out as a whole when either end is unplaced, so a gear that partly fails still shows the
    // members that could be placed.
    void member(LinkagePoint a, LinkagePoint b, ImU32 colour, float thickness = 3.0f) const {
        if (has(a) && has(b)) draw->AddLine(at(a), at(b), colour, thickness);
    }
    // The dark disc hides the member ends that meet here and the ring goes over it, so pins must
    // be drawn after members. The 0 lets ImGui choose the number of segments.
    void pin(LinkagePoint k) const {
        if (has(k))
            draw->AddCircleFilled(at(k), 3.5f, IM_COL32(30, 30, 34, 255)),
                draw->AddCircle(at(k), 3.5f, COLOUR_MEMBER, 0, 1.5f);
    }
    // The tip of the triangle is the point itself. Its size is in pixels and does not follow the
    // scale.
    void pivot(LinkagePoint k) const { // fixed to the frame
        if (!has(k)) return;
        ImVec2 c = at(k);
        draw->AddTriangleFilled(c, ImVec2(c.x - 8, c.y + 12), ImVec2(c.x + 8, c.y + 12),
                                IM_COL32(110, 110, 120, 255));
        draw->AddCircleFilled(c, 4.5f, IM_COL32(200, 200, 210, 255));
    }
};

constexpr double ASSUMED_WHEEL_PER_STROKE = 2.6; // driving wheel's diameter when none is given
constexpr double SPINDLE_PER_STROKE = 0.6;       // valve spindle drawn forward of its joint
constexpr ImU32 COLOUR_WHEEL = IM_COL32(150, 155, 170, 150);

// The driving wheel's radius: the sheet's diameter, else one assumed from the stroke (assumed
// then says so).
double wheel_radius(const WorkbenchWindow& win, const DimensionSet& d, bool& assumed) {
    const EngineSheet& sheet = win.bench.sheet;
    assumed = !(sheet.steam && sheet.steam->wheel_diameter && *sheet.steam->wheel_diameter > 0);
    return assumed ? ASSUMED_WHEEL_PER_STROKE * d.stroke / 2 : *sheet.steam->wheel_diameter / 2;
}

// The extent of every point over the revolution, of the wheel about the axle and of the valve
// spindle forward of its joint (spindle long), so that the scale holds while the crank turns.
bool extent(const GearRun& run, double wheel, double spindle, double& x0, double& y0, double& x1,
            double& y1) {
    x0 = y0 = INFINITY;
    x1 = y1 = -INFINITY;
    const double ax = run.point_x[0][AXLE_CENTRE], ay = run.point_y[0][AXLE_CENTRE];
    if (std::isfinite(ax) && std::isfinite(ay) && wheel > 0 && wheel < 1e6) {
        x0 = ax - wheel, x1 = ax + wheel;
        y0 = ay - wheel, y1 = ay + wheel;
    }
    for (int i = 0; i < POSITION_COUNT; ++i)
        for (LinkagePoint k : DRAWN_POINTS) {
            double x = run.point_x[i][k], y = run.point_y[i][k];
            if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
                continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
            if (k == VALVE_SPINDLE_JOINT && std::fabs(spindle) < 1e6)
                x1 = std::max(x1, x + spindle); // drawn forward, towards the steam chest
        }
    return x1 > x0 || y1 > y0;
}

void dashed_line(ImDrawList* draw, ImVec2 a, ImVec2 b, ImU32 colour) {
    if (!visible_part(draw, a, b)) return;
    float length = std::hypot(b.x - a.x, b.y - a.y);
    for (float t = 0; t < length; t += 22) {
        float e = std::min(length, t + 14), u = std::min(length, t + 17),
              v = std::min(length, t + 19);
        auto along = [&](float s) {
            return ImVec2(a.x + (b.x - a.x) * s / length, a.y + (b.y - a.y) * s / length);
        };
        draw->AddLine(along(t), along(e), colour, 1.0f);
        draw->AddLine(along(u), along(v), colour, 1.0f);
    }
}

// The path of one point over the revolution, broken where the gear could not be placed.
void path(const GearView& v, LinkagePoint k, ImU32 colour) {
    std::vector<ImVec2> points;
    // Runs one step past the last position and wraps to 0, which closes the path when both ends of
    // the revolution were placed.
    for (int i = 0; i <= POSITION_COUNT; ++i) {
        int j = i % POSITION_COUNT;
        double x = v.run->point_x[j][k], y = v.run->point_y[j][k];
        // Any failure at a position breaks the path, even if this point's own coordinates are
        // finite there.
        if (!std::isfinite(x) || !std::isfinite(y) || v.run->position_failure[j] != 0) {
            // A line needs two points, so a single placed position between two failures leaves no
            // trace.
            if (points.size() > 1)
                v.draw->AddPolyline(points.data(), (int)points.size(), colour, 0, 1.5f);
            points.clear();
            continue;
        }
        points.push_back(v.at(x, y));
    }
    // Draws the last unbroken stretch, which no failure has ended inside the loop.
    if (points.size() > 1) v.draw->AddPolyline(points.data(), (int)points.size(), colour, 0, 1.5f);
}

// The slot of the expansion link: an arc of the radius rod's length about the arc centre,
// across the die block's place and the link pivot.
void link_arc(const GearView& v, double radius) {
    // Written as !(radius > 0) so that a NaN radius is refused along with zero and negative ones.
    if (!v.has(LINK_ARC_CENTRE) || !v.has(LINK_PIVOT) || !(radius > 0)) return;
    const double cx = v.run->point_x[v.i][LINK_ARC_CENTRE],
                 cy = v.run->point_y[v.i][LINK_ARC_CENTRE];
    double to_pivot =
        std::atan2(v.run->point_y[v.i][LINK_PIVOT] - cy, v.run->point_x[v.i][LINK_PIVOT] - cx);
    // At least 0.16 radians, about 9 degrees, is drawn on each side of the pivot, wherever the die
    // block stands.
    double lo = to_pivot - 0.16, hi = to_pivot + 0.16;
    if (v.has(DIE_BLOCK)) {
        double to_die =
            std::atan2(v.run->point_y[v.i][DIE_BLOCK] - cy, v.run->point_x[v.i][DIE_BLOCK] - cx);
        // atan2 jumps by a full turn at 180 degrees. With the pivot at 3.1 and the die at -3.1 the
        // difference is -6.2, so the die is moved to about 3.18, close beside the pivot; without
        // this the arc would run nearly all the way round.
        while (to_die - to_pivot > PI)
            to_die -= 2 * PI;
        while (to_die - to_pivot < -PI)
            to_die += 2 * PI;
        // Stretched when needed to reach 0.05 radians past the die block, so that the slot never
        // ends at the block's centre.
        lo = std::min(lo, to_die - 0.05), hi = std::max(hi, to_die + 0.05);
    }
    std::vector<ImVec2> points;
    for (int s = 0; s <= 24; ++s) {
        double a = lo + (hi - lo) * s / 24;
        points.push_back(v.at(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    v.draw->AddPolyline(points.data(), (int)points.size(), COLOUR_LINK, 0, 5.0f);
}

// The line of stroke, the drop link up to it, the valve spindle along it and the crosshead
// sliding on it, for a cylinder inclined or offset from the axle.
void draw_inclined_slide(const GearView& v, const DimensionSet& d) {
    const int i = v.i;
    const StrokeFrame f = stroke_frame(v.run->line);
    auto on_line = [&](double along, double height) {
        double x, y;
        point_on_line(f, along, height, x, y);
        return v.at(x, y);
    };
    double crosshead =
        distance_along(f, v.run->point_x[i][CROSSHEAD_PIN], v.run->point_y[i][CROSSHEAD_PIN]);
    dashed_line(v.draw, on_line(-d.stroke, 0), on_line(crosshead + d.stroke, 0), COLOUR_AXIS);
    if (v.has(DROP_LINK_FOOT)) {
        double foot =
            distance_along(f, v.run->point_x[i][DROP_LINK_FOOT], v.run->point_y[i][DROP_LINK_FOOT]);
        v.draw->AddLine(v.at(DROP_LINK_FOOT), on_line(foot, 0), COLOUR_MEMBER, 3.0f);
    }
    if (v.has(VALVE_SPINDLE_JOINT)) {
        double joint = distance_along(f, v.run->point_x[i][VALVE_SPINDLE_JOINT],
                                      v.run->point_y[i][VALVE_SPINDLE_JOINT]);
        v.draw->AddLine(v.at(VALVE_SPINDLE_JOINT),
                        on_line(joint + d.stroke * SPINDLE_PER_STROKE, d.valve_spindle_height),
                        COLOUR_RADIUS_ROD, 3.0f);
    }
    if (v.has(CROSSHEAD_PIN)) { // the block, 20 by 12 pixels, square to the line
        ImVec2 c = v.at(CROSSHEAD_PIN);
        float ux = static_cast<float>(f.along_x), uy = static_cast<float>(-f.along_y);
        auto corner = [&](float a, float b) {
            return ImVec2(c.x + a * ux - b * uy, c.y + a * uy + b * ux);
        };
        v.draw->AddQuadFilled(corner(-10, -6), corner(10, -6), corner(10, 6), corner(-10, 6),
                              IM_COL32(90, 90, 100, 255));
    }
}

void draw_members(const GearView& v, const DimensionSet& d) {
    const int i = v.i;
    const bool axle = is_axle_line(v.run->line);
    // the line of stroke, and the drop link from the crosshead arm to the line
    if (axle)
        dashed_line(v.draw, v.at(v.run->point_x[i][AXLE_CENTRE] - d.stroke, 0),
                    v.at(v.run->point_x[i][CROSSHEAD_PIN] + d.stroke, 0), COLOUR_AXIS);
    v.member(AXLE_CENTRE, CRANK_PIN, COLOUR_CRANK_MEMBER, 5.0f);
    v.member(CRANK_PIN, CROSSHEAD_PIN, COLOUR_MEMBER, 4.0f);
    v.member(CRANK_PIN, RETURN_CRANK_PIN, COLOUR_CRANK_MEMBER, 4.0f);
    v.member(RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT, COLOUR_MEMBER);
    v.member(ECCENTRIC_ROD_FOOT, LINK_PIVOT, COLOUR_LINK, 4.0f);
    link_arc(v, d.radius_rod_length);
    v.member(DIE_BLOCK, RADIUS_ROD_JOINT, COLOUR_RADIUS_ROD, 3.5f);
    v.member(WEIGHSHAFT, LIFTING_ARM_END, COLOUR_MEMBER);
    if (d.radius_rod_support == -1)
        v.member(LIFTING_ARM_END, SUSPENSION_POINT, COLOUR_MEMBER, 2.0f);
    v.member(RADIUS_ROD_JOINT, LEVER_FOOT, COLOUR_LEVER, 4.0f);
    v.member(VALVE_SPINDLE_JOINT, RADIUS_ROD_JOINT, COLOUR_LEVER, 4.0f);
    v.member(LEVER_FOOT, DROP_LINK_FOOT, COLOUR_MEMBER);
    if (!axle) draw_inclined_slide(v, d);
    if (axle && v.has(DROP_LINK_FOOT))
        v.draw->AddLine(v.at(DROP_LINK_FOOT), v.at(v.run->point_x[i][DROP_LINK_FOOT], 0),
                        COLOUR_MEMBER, 3.0f);
    if (axle && v.has(VALVE_SPINDLE_JOINT)) { // the valve spindle, forward to the steam chest
        ImVec2 s = v.at(VALVE_SPINDLE_JOINT);
        v.draw->AddLine(
            s, ImVec2(s.x + static_cast<float>(d.stroke * SPINDLE_PER_STROKE * v.scale), s.y),
            COLOUR_RADIUS_ROD, 3.0f);
    }
    if (axle && v.has(CROSSHEAD_PIN)) {
        ImVec2 c = v.at(CROSSHEAD_PIN);
        v.draw->AddRectFilled(ImVec2(c.x - 10, c.y - 6), ImVec2(c.x + 10, c.y + 6),
                              IM_COL32(90, 90, 100, 255));
    }
    for (LinkagePoint k :
         {CRANK_PIN, CROSSHEAD_PIN, RETURN_CRANK_PIN, ECCENTRIC_ROD_FOOT, DIE_BLOCK,
          LIFTING_ARM_END, RADIUS_ROD_JOINT, LEVER_FOOT, DROP_LINK_FOOT, VALVE_SPINDLE_JOINT})
        v.pin(k);
    if (d.radius_rod_support == -1) v.pin(SUSPENSION_POINT);
    for (LinkagePoint k : {AXLE_CENTRE, LINK_PIVOT, WEIGHSHAFT})
        v.pivot(k);
}

// The driving wheel beneath the gear: its rim, hub and spokes, turning with the crank.
void draw_wheel(const GearView& v, double radius) {
    if (!v.has(AXLE_CENTRE) || !(radius > 0)) return;
    const ImVec2 c = v.at(AXLE_CENTRE);
    const float r = static_cast<float>(radius * v.scale);
    v.draw->AddCircle(c, r, COLOUR_WHEEL, 96, 4.0f);
    v.draw->AddCircle(c, r * 0.9f, COLOUR_WHEEL, 96, 1.5f);
    v.draw->AddCircleFilled(c, r * 0.12f, COLOUR_WHEEL, 32);
    double heading = 0;
    if (v.has(CRANK_PIN))
        heading = std::atan2(v.run->point_y[v.i][CRANK_PIN] - v.run->point_y[v.i][AXLE_CENTRE],
                             v.run->point_x[v.i][CRANK_PIN] - v.run->point_x[v.i][AXLE_CENTRE]);
    for (int k = 0; k < 12; ++k) {
        const double a = heading + PI / 12 + k * PI / 6; // between the crank and the next spoke
        const ImVec2 tip(c.x + static_cast<float>(std::cos(a)) * r * 0.9f,
                         c.y - static_cast<float>(std::sin(a)) * r * 0.9f);
        v.draw->AddLine(c, tip, COLOUR_WHEEL, 1.5f);
    }
}

void draw_failure_note(const GearView& v, ImVec2 lo, float width) {
    // Several bits may be set at once, but one reason is given: the first that matches in the
    // order below. With both the die block and the valve iteration failed, the note names the
    // radius rod. A bit not listed reads "no real position".
    uint8_t bits = v.run->position_failure[v.i];
    if (bits == 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "crank position %d (%d deg) could not be placed: %s", v.i,
                  2 * v.i,
                  bits & FAILED_DIE_BLOCK            ? "the radius rod misses the link"
                  : bits & FAILED_LEVER_FOOT         ? "the anchor link cannot reach the lever"
                  : bits & FAILED_ECCENTRIC_ROD_FOOT ? "the eccentric rod cannot reach the link"
                  : bits & FAILED_SUSPENSION_POINT   ? "the suspension link cannot reach the rod"
                  : bits & FAILED_VALVE_ITERATION    ? "the valve did not converge"
                                                     : "no real position");
    // Wrapped at the canvas width less 8 pixels on each side.
    v.draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(lo.x + 8, lo.y + 8),
                    COLOUR_FAILED, text, nullptr, width - 16);
}

void draw_canvas(WorkbenchWindow& win, ImVec2 size) {
    ImVec2 lo = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##gear", size);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImVec2 hi(lo.x + size.x, lo.y + size.y);
    fill_solid(draw, lo, hi, IM_COL32(16, 18, 24, 255));
    if (!win.shown || !win.shown->notch) return;
    const GearRun& run = *win.shown->notch;
    bool assumed = false;
    const double wheel = wheel_radius(win, win.shown->live, assumed);
    double x0, y0, x1, y1;
    if (!extent(run, wheel, win.shown->live.stroke * SPINDLE_PER_STROKE, x0, y0, x1, y1)) {
        draw->AddText(ImVec2(lo.x + 8, lo.y + 8), COLOUR_FAILED,
                      "No member of the gear can be placed.");
        return;
    }
    draw->PushClipRect(lo, hi, true);
    GearView v{
        draw, (x0 + x1) / 2, (y0 + y1) / 2,           ImVec2((lo.x + hi.x) / 2, (lo.y + hi.y) / 2),
        1,    &run,          win.bench.crank_position};
    const float caption = ImGui::GetFontSize() + 8; // the line along the foot
    v.middle.y -= caption / 2;
    v.scale = std::min((size.x * 0.96) / std::max(x1 - x0, 1e-9),
                       (size.y * 0.96 - caption) / std::max(y1 - y0, 1e-9));
    draw_wheel(v, wheel);
    path(v, DIE_BLOCK, COLOUR_DIE_PATH);
    path(v, RADIUS_ROD_JOINT, COLOUR_JOINT_PATH);
    draw_members(v, win.shown->live);
    draw_layout_marks(win, draw, run.point_x, run.point_y, v.i,
                      [&v](double x, double y) { return v.at(x, y); });
    draw_failure_note(v, lo, size.x);
    char text[96];
    std::snprintf(text, sizeof text, "lifting arm %.1f deg, %s gear; crank %d deg",
                  run.figures.angle_deg, run.figures.crank_direction > 0 ? "fore" : "back",
                  2 * v.i);
    draw->AddText(ImVec2(lo.x + 8, hi.y - ImGui::GetFontSize() - 6), COLOUR_TEXT_DIM, text);
    const char* scale_note = assumed ? "to scale; wheel 2.6 x stroke, assumed" : "to scale";
    const float note_width = ImGui::CalcTextSize(scale_note).x;
    // the note only where it leaves the caption room
    if (ImGui::CalcTextSize(text).x + note_width + 24 < size.x)
        draw->AddText(ImVec2(hi.x - note_width - 8, hi.y - ImGui::GetFontSize() - 6),
                      COLOUR_TEXT_DIM, scale_note);
    draw->PopClipRect();
}

// The crank positions that failed at the notch, as red marks under the crank slider.
void failure_strip(const WorkbenchWindow& win, float width) {
    ImVec2 lo = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("##failed", ImVec2(std::max(width, 1.0f), 6)); // hovered, it names them
    // Returns only after the button is placed, so the strip keeps its 6 pixels of height and the
    // slider below does not jump when an answer arrives.
    if (!win.shown || !win.shown->notch) return;
    const std::vector<int> failed = failed_positions(*win.shown->notch);
    if (!failed.empty() && ImGui::IsItemHovered())
        ImGui::SetTooltip("Not placed at crank positions %s (2 deg each)",
                          position_ranges(failed).c_str());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (int i = 0; i < POSITION_COUNT; ++i) {
        if (win.shown->notch->position_failure[i] == 0) continue;
        // Maps the position linearly along the strip. A mark is never narrower than one pixel, so
        // a lone failure still shows on a narrow strip.
        float x = lo.x + width * static_cast<float>(i) / POSITION_COUNT;
        draw->AddRectFilled(ImVec2(x, lo.y),
                            ImVec2(x + std::max(1.0f, width / POSITION_COUNT), lo.y + 6),
                            COLOUR_FAILED);
    }
}

// The notch by its cut-off: typed, then found forward or back by the notch search (Enter keeps
// the gear of the notch in hand).
void cut_off_choice(WorkbenchWindow& win) {
    Workbench& w = win.bench;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Cut-off");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4.5f);
    const bool enter =
        ImGui::InputTextWithHint("##cut-off", "25 %", win.cut_off_text, sizeof win.cut_off_text,
                                 ImGuiInputTextFlags_EnterReturnsTrue);
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("A cut-off in %% of stroke (the mean of the two ends), or full:\n"
                          "the lifting arm is set where the notch search finds it");
    int gear = enter ? (w.notch_deg < 0 ? BACK_GEAR : FORWARD_GEAR) : 0;
    ImGui::PushAllowKeyboardFocus(false);
    ImGui::SameLine();
    if (ImGui::Button("Forward")) gear = FORWARD_GEAR;
    ImGui::SameLine();
    if (ImGui::Button("Back")) gear = BACK_GEAR;
    ImGui::PopAllowKeyboardFocus();
    if (gear != 0) {
        win.cut_off_refused = !set_notch_by_cut_off(w, gear, win.cut_off_text, win.cut_off_message);
        win.cut_off_notch_deg = w.notch_deg;
    }
    // what was found holds until the lifting arm is moved another way
    if (win.cut_off_message.empty() || w.notch_deg != win.cut_off_notch_deg) return;
    ImGui::PushStyleColor(ImGuiCol_Text, win.cut_off_refused ? COLOUR_FAILED : COLOUR_TEXT_DIM);
    ImGui::TextWrapped("%s", win.cut_off_message.c_str());
    ImGui::PopStyleColor();
}

void draw_controls(WorkbenchWindow& win) {
    Workbench& w = win.bench;
    const float label = ImGui::CalcTextSize("Lifting arm").x + ImGui::GetStyle().ItemSpacing.x;
    const float button = ImGui::GetFontSize() * 4.5f;
    ImGui::PushAllowKeyboardFocus(false);
    if (ImGui::Button(win.playing ? "Pause" : "Play", ImVec2(button, 0)))
        win.playing = !win.playing;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-label);
    int crank = w.crank_position;
    if (ImGui::SliderInt("Crank", &crank, 0, POSITION_COUNT - 1, "position %d")) {
        w.crank_position = crank;
        win.playing = false;
    }
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + button + ImGui::GetStyle().ItemSpacing.x);
    failure_strip(win, ImGui::GetContentRegionAvail().x - label);
    double notch = w.notch_deg;
    ImGui::SetNextItemWidth(-label);
    if (ImGui::SliderScalar("Lifting arm", ImGuiDataType_Double, &notch, &w.sweep_from_deg,
                            &w.sweep_to_deg, "%.1f deg from mid gear"))
        set_notch(w, std::round(notch * 10) / 10);
    ImGui::PopAllowKeyboardFocus();
    cut_off_choice(win);
}

} // namespace

namespace {

// The canvas's height that the gear (and its wheel) fill at this width, or 0 before an answer.
float gear_height(const WorkbenchWindow& win, float width) {
    if (!win.shown || !win.shown->notch) return 0;
    bool assumed = false;
    const double wheel = wheel_radius(win, win.shown->live, assumed);
    double x0, y0, x1, y1;
    if (!extent(*win.shown->notch, wheel, win.shown->live.stroke * SPINDLE_PER_STROKE, x0, y0, x1,
                y1) ||
        !(x1 > x0))
        return 0;
    // as draw_canvas scales it: the height at which both directions give the same scale
    const double aspect = (y1 - y0) / (x1 - x0);
    return static_cast<float>((width * 0.96 * aspect + ImGui::GetFontSize() + 8) / 0.96);
}

// Below the gear: the events at the notch, and the notches of the usual cut-offs: one above
// the other where both have room, else a tab each.
void notch_tabs(WorkbenchWindow& win) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float at_notch = win.event_table_height > 0 ? win.event_table_height : line * 18;
    if (ImGui::GetContentRegionAvail().y >= at_notch + line * 12) {
        const float top = ImGui::GetCursorPosY();
        draw_event_table(win);
        win.event_table_height = ImGui::GetCursorPosY() - top;
        ImGui::Separator();
        draw_notch_table(win);
        return;
    }
    if (!ImGui::BeginTabBar("notch tabs")) return;
    if (ImGui::BeginTabItem("At the notch")) {
        ImGui::BeginChild("at the notch", ImVec2(0, 0), false);
        const float top = ImGui::GetCursorPosY();
        draw_event_table(win);
        win.event_table_height = ImGui::GetCursorPosY() - top;
        ImGui::EndChild();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Notches by cut-off")) {
        draw_notch_table(win);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

} // namespace

void draw_gear_panel(WorkbenchWindow& win) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // the controls take what they took in the last frame; the tables below have room for the
    // events at the notch; the gear takes the rest, no more than it fills
    if (win.below_canvas <= 0) win.below_canvas = line * 5;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float tables = line * 12;
    float canvas = avail.y - win.below_canvas - tables;
    const float fill = gear_height(win, avail.x);
    if (fill > 0) canvas = std::min(canvas, fill);
    canvas = std::max(canvas, ImGui::GetFontSize() * 8);
    draw_canvas(win, ImVec2(avail.x, canvas));
    const float top = ImGui::GetCursorPosY();
    draw_controls(win);
    win.below_canvas = ImGui::GetCursorPosY() - top + ImGui::GetStyle().ItemSpacing.y;
    notch_tabs(win);
}
