// workbench/window/plot_area.cpp: plots drawn into ImGui's draw list.
// Needs the sweep plot's round axes.
#include "workbench/window/plot_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbench/window/solid_fill.h"
#include "workbench/window/workbench_window.h"

namespace {
// Taking the array by reference keeps its size known, so sizeof gives 32 and not the size of a
// pointer. Longer text is cut to fit.
void tick_text(char (&text)[32], double value, int decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
}

// Draws 5 pixels and skips 4, starting from the visible end nearest a; the last dash is cut at the
// end of the line. A length of 12 gives dashes from 0 to 5 and from 9 to 12.
void dashed(ImDrawList* draw, ImVec2 a, ImVec2 b, ImU32 colour) {
    const float dash = 5, gap = 4;
    // Shortens the local copies of a and b, so the loop below steps over the visible part only,
    // and turns away ends that are not finite, with which it might never finish.
    if (!visible_part(draw, a, b)) return;
    float length = std::hypot(b.x - a.x, b.y - a.y);
    // A line of no length has no direction, and the division below would fail.
    if (length <= 0) return;
    ImVec2 unit((b.x - a.x) / length, (b.y - a.y) / length);
    for (float t = 0; t < length; t += dash + gap) {
        float e = std::min(length, t + dash);
        draw->AddLine(ImVec2(a.x + unit.x * t, a.y + unit.y * t),
                      ImVec2(a.x + unit.x * e, a.y + unit.y * e), colour, 1.0f);
    }
}

// Every how many ticks a label goes, so that labels room apart pixels wide (or high) never
// touch over a span of the given pixels.
size_t label_every(size_t ticks, float span, float room) {
    // With no tick or one there is no spacing to measure, and ticks - 1 would be zero or wrap
    // round.
    if (ticks < 2) return 1;
    const float apart = span / static_cast<float>(ticks - 1);
    size_t every = 1;
    // Eleven ticks over 200 pixels stand 20 apart; with room 45 the steps 20, 40, 60 give every
    // third label. The bound on every ends the loop when the span is zero, leaving only the first
    // label.
    while (apart * static_cast<float>(every) < room && every < ticks)
        ++every;
    return every;
}

// The labels lie outside the box, so this must run before begin_box pushes the box's clip
// rectangle.
void draw_ticks(const PlotArea& p) {
    const float font = ImGui::GetFontSize();
    char text[32];
    const std::vector<double> xs = axis_ticks(p.x), ys = axis_ticks(p.y);
    float widest = 0;
    for (double v : xs) {
        tick_text(text, v, p.x.decimals);
        widest = std::max(widest, ImGui::CalcTextSize(text).x);
    }
    // The widest label decides for the whole axis, with 0.6 of the font size as the gap. An axis
    // without ticks measures a span of 0, which label_every answers before using it.
    const size_t x_every = label_every(xs.size(),
                                       std::fabs(plot_point(p, xs.empty() ? 0 : xs.back(), 0).x -
                                                 plot_point(p, xs.empty() ? 0 : xs.front(), 0).x),
                                       widest + font * 0.6f);
    for (size_t k = 0; k < xs.size(); ++k) {
        ImVec2 at = plot_point(p, xs[k], p.y.low);
        // Each tick gets its grid line, also those whose label is left out below.
        p.draw->AddLine(ImVec2(at.x, p.lo.y), ImVec2(at.x, p.hi.y), COLOUR_GRID);
        if (k % x_every != 0) continue;
        tick_text(text, xs[k], p.x.decimals);
        float w = ImGui::CalcTextSize(text).x;
        p.draw->AddText(ImVec2(at.x - w / 2, p.hi.y + 2), COLOUR_TEXT_DIM, text);
    }
    // Labels on this axis are stacked, so their height sets the spacing and not their width.
    const size_t y_every = label_every(ys.size(),
                                       std::fabs(plot_point(p, 0, ys.empty() ? 0 : ys.back()).y -
                                                 plot_point(p, 0, ys.empty() ? 0 : ys.front()).y),
                                       font * 1.1f);
    for (size_t k = 0; k < ys.size(); ++k) {
        ImVec2 at = plot_point(p, p.x.low, ys[k]);
        p.draw->AddLine(ImVec2(p.lo.x, at.y), ImVec2(p.hi.x, at.y), COLOUR_GRID);
        if (k % y_every != 0) continue;
        tick_text(text, ys[k], p.y.decimals);
        float w = ImGui::CalcTextSize(text).x;
        // Right-aligned, ending 4 pixels left of the box, and centred on the tick's height.
        p.draw->AddText(ImVec2(p.lo.x - w - 4, at.y - font / 2), COLOUR_TEXT_DIM, text);
    }
}
} // namespace

namespace {
// The legend in rows from the left; returns the height it takes.
float draw_legend(ImDrawList* draw, ImVec2 at, float width,
                  std::initializer_list<LegendEntry> legend) {
    const float font = ImGui::GetFontSize(), line = font * 1.2f, gap = font;
    float x = at.x, y = at.y;
    for (const LegendEntry& e : legend) {
        float w = line + font * 0.3f + ImGui::CalcTextSize(e.text).x;
        // The test x > at.x keeps the first entry of a row where it is even when it is wider than
        // the row; otherwise it would leave an empty row above it.
        if (x > at.x && x + w > at.x + width) {
            x = at.x;
            y += font + 2;
        }
        draw->AddLine(ImVec2(x, y + font * 0.55f), ImVec2(x + line, y + font * 0.55f), e.colour,
                      3.0f);
        draw->AddText(ImVec2(x + line + font * 0.3f, y), COLOUR_TEXT_DIM, e.text);
        x += w + gap;
    }
    // With a font of 13 pixels, two rows take 15 + 13 + 4 = 32. An empty legend takes nothing, so
    // the box moves up.
    return legend.size() == 0 ? 0 : y - at.y + font + 4;
}
} // namespace

namespace {
PlotArea begin_box(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                   const char* title, std::initializer_list<LegendEntry> legend, bool ticks) {
    const float font = ImGui::GetFontSize();
    // Read before the InvisibleButton, which moves the cursor on.
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = std::max(ImGui::GetContentRegionAvail().x, 50.0f);
    // A floor on the height, as 50 pixels is for the width, so that the margins leave the box some
    // room in a very small window.
    height = std::max(height, font * 6);
    // Reserves the space in the layout and takes the mouse. No other item may be submitted before
    // IsItemActive below, which asks about the last one.
    ImGui::InvisibleButton(id, ImVec2(width, height));
    PlotArea p{};
    p.draw = ImGui::GetWindowDrawList();
    // a title wider than the column is cut at its edge, not drawn over the next
    const ImVec4 title_clip(origin.x, origin.y, origin.x + width, origin.y + font * 1.3f);
    p.draw->AddText(ImGui::GetFont(), font, ImVec2(origin.x + 2, origin.y + 1), IM_COL32_WHITE,
                    title, nullptr, 0, &title_clip);
    float left = origin.x + font * 3.2f;
    float legend_height =
        draw_legend(p.draw, ImVec2(left, origin.y + font * 1.3f), width - font * 3.8f, legend);
    // More legend rows push the top of the box down while its foot stays, so they shrink the plot
    // and not the space it reserves.
    p.lo = ImVec2(left, origin.y + font * 1.5f + legend_height);
    p.hi = ImVec2(origin.x + width - font * 0.8f, origin.y + height - font * 1.4f);
    p.x = x;
    p.y = y;
    p.clicked = ImGui::IsItemActive();
    double t = (ImGui::GetIO().MousePos.x - p.lo.x) / std::max(1.0f, p.hi.x - p.lo.x);
    // Clamped, so a drag past the edge holds the end of the axis: on an axis from 0 to 80, a
    // quarter of the way across gives 20 and anything left of the box gives 0.
    p.mouse_x = x.low + std::clamp(t, 0.0, 1.0) * (x.high - x.low);
    // The fill is a clear, which does not blend, so the translucent black is first mixed with the
    // window's ground. It must come before the grid and curves, which it would wipe out.
    fill_solid(p.draw, p.lo, p.hi, over_ground(IM_COL32(0, 0, 0, 70)));
    if (ticks) draw_ticks(p);
    p.draw->AddRect(p.lo, p.hi, COLOUR_AXIS);
    // Stays in force until end_plot, so each begin_plot or begin_frame needs its end_plot, or
    // later drawing in the window is cut to this box.
    p.draw->PushClipRect(p.lo, p.hi, true);
    return p;
}
} // namespace

PlotArea begin_plot(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                    const char* title, std::initializer_list<LegendEntry> legend) {
    return begin_box(id, height, x, y, title, legend, true);
}

PlotArea begin_frame(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                     const char* title, std::initializer_list<LegendEntry> legend) {
    return begin_box(id, height, x, y, title, legend, false);
}

// The ends may come in either order.
void shade_span(const PlotArea& p, double from_x, double to_x, ImU32 colour) {
    const float a = plot_point(p, from_x, p.y.low).x, b = plot_point(p, to_x, p.y.low).x;
    // never thinner than a pixel, so that one setting past a limit still shows
    const float lo = std::min(a, b), hi = std::max(std::max(a, b), lo + 1);
    p.draw->AddRectFilled(ImVec2(lo, p.lo.y), ImVec2(hi, p.hi.y), colour);
}

void shade_box(const PlotArea& p, ImU32 colour) {
    p.draw->AddRectFilled(p.lo, p.hi, colour);
}

void note_in_box(const PlotArea& p, const char* text, ImU32 colour, bool at_foot) {
    const ImVec2 size = ImGui::CalcTextSize(text);
    // A note wider than the box starts 2 pixels inside its left edge and loses its end to the clip
    // rectangle, rather than its beginning.
    const ImVec2 at(std::max(p.lo.x + 2, p.hi.x - size.x - 6),
                    at_foot ? p.hi.y - size.y - 4 : p.lo.y + 3);
    p.draw->AddRectFilled(ImVec2(at.x - 3, at.y - 1), ImVec2(at.x + size.x + 3, at.y + size.y + 1),
                          IM_COL32(16, 18, 24, 220));
    p.draw->AddText(at, colour, text);
}

void end_plot(const PlotArea& plot) {
    plot.draw->PopClipRect();
}

// Pixels count downward, so y is measured up from the foot of the box. With an axis from 0 to 100
// over pixels 200 to 600, x = 25 lands at 300. Values off the axis land outside the box,
// unclamped; high must differ from low.
ImVec2 plot_point(const PlotArea& p, double x, double y) {
    double tx = (x - p.x.low) / (p.x.high - p.x.low);
    double ty = (y - p.y.low) / (p.y.high - p.y.low);
    return ImVec2(static_cast<float>(p.lo.x + tx * (p.hi.x - p.lo.x)),
                  static_cast<float>(p.hi.y - ty * (p.hi.y - p.lo.y)));
}

void plot_curve(const PlotArea& p, const double* xs, const double* ys, int count, ImU32 colour,
                float thickness) {
    std::vector<ImVec2> run;
    auto flush = [&] {
        // A run of one point has no line to draw, so it becomes a dot and a lone figure between
        // two gaps still shows. Figures 1, 2, missing, 4 give a line and a dot.
        if (run.size() >= 2)
            p.draw->AddPolyline(run.data(), static_cast<int>(run.size()), colour, 0, thickness);
        if (run.size() == 1) p.draw->AddCircleFilled(run[0], thickness, colour);
        run.clear();
    };
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            flush();
            continue;
        }
        run.push_back(plot_point(p, xs[i], ys[i]));
    }
    // The last run has no gap after it to end it.
    flush();
}

void plot_vertical(const PlotArea& p, double x, ImU32 colour) {
    ImVec2 at = plot_point(p, x, p.y.low);
    dashed(p.draw, ImVec2(at.x, p.hi.y), ImVec2(at.x, p.lo.y), colour);
}

void plot_horizontal(const PlotArea& p, double y, ImU32 colour) {
    ImVec2 at = plot_point(p, p.x.low, y);
    dashed(p.draw, ImVec2(p.lo.x, at.y), ImVec2(p.hi.x, at.y), colour);
}

PlotAxis axis_over(std::initializer_list<const std::vector<double>*> values, bool with_zero) {
    // Without zero the limits start inside out, so the first finite value replaces both.
    double low = with_zero ? 0 : INFINITY, high = with_zero ? 0 : -INFINITY;
    for (const std::vector<double>* list : values)
        for (double v : *list)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    // Still infinite only when no finite value was found; the axis is then made around zero.
    if (!std::isfinite(low)) low = high = 0;
    // Values from 20 to 60 ask for an axis from 18 to 62. With zero included the margin reaches
    // past it: 0 to 60 becomes -3 to 63.
    double margin = (high - low) * 0.05;
    return nice_axis(low - margin, high + margin);
}

// Changes a and b only when it returns true.
bool visible_part(const ImDrawList* draw, ImVec2& a, ImVec2& b) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    const ImVec2 lo = draw->GetClipRectMin(), hi = draw->GetClipRectMax();
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double t0 = 0, t1 = 1;
    // Liang and Barsky: each edge of the rectangle narrows the part of the segment inside
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(a.x) - lo.x, static_cast<double>(hi.x) - a.x,
                         static_cast<double>(a.y) - lo.y, static_cast<double>(hi.y) - a.y};
    for (int e = 0; e < 4; ++e) {
        // The segment runs parallel to this edge: it is either wholly outside, or the edge sets no
        // limit. This also spares the division by zero.
        if (p[e] == 0) {
            if (q[e] < 0) return false;
            continue;
        }
        // The fraction of the way from a to b where the edge is crossed; a negative p means the
        // segment is entering. From x = -100 to 300 with a clip from 0 to 200, the left edge gives
        // t0 = 0.25 and the right one t1 = 0.75, so x runs from 0 to 200.
        const double r = q[e] / p[e];
        if (p[e] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
    // Both new ends are measured from the old a, which the next line overwrites.
    const ImVec2 from = a;
    a = ImVec2(static_cast<float>(from.x + t0 * dx), static_cast<float>(from.y + t0 * dy));
    b = ImVec2(static_cast<float>(from.x + t1 * dx), static_cast<float>(from.y + t1 * dy));
    return true;
}
