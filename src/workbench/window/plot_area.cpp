// workbench/window/plot_area.cpp: plots drawn into ImGui's draw list.
// Needs the sweep plot's round axes.
#include "workbench/window/plot_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbench/window/workbench_window.h"

namespace {
void tick_text(char (&text)[32], double value, int decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
}

void dashed(ImDrawList* draw, ImVec2 a, ImVec2 b, ImU32 colour) {
    const float dash = 5, gap = 4;
    float length = std::hypot(b.x - a.x, b.y - a.y);
    if (length <= 0) return;
    ImVec2 unit((b.x - a.x) / length, (b.y - a.y) / length);
    for (float t = 0; t < length; t += dash + gap) {
        float e = std::min(length, t + dash);
        draw->AddLine(ImVec2(a.x + unit.x * t, a.y + unit.y * t), ImVec2(a.x + unit.x * e, a.y + unit.y * e),
                      colour, 1.0f);
    }
}

void draw_ticks(const PlotArea& p) {
    const float font = ImGui::GetFontSize();
    char text[32];
    for (double v : axis_ticks(p.x)) {
        ImVec2 at = plot_point(p, v, p.y.low);
        p.draw->AddLine(ImVec2(at.x, p.lo.y), ImVec2(at.x, p.hi.y), COLOUR_GRID);
        tick_text(text, v, p.x.decimals);
        float w = ImGui::CalcTextSize(text).x;
        p.draw->AddText(ImVec2(at.x - w / 2, p.hi.y + 2), COLOUR_TEXT_DIM, text);
    }
    for (double v : axis_ticks(p.y)) {
        ImVec2 at = plot_point(p, p.x.low, v);
        p.draw->AddLine(ImVec2(p.lo.x, at.y), ImVec2(p.hi.x, at.y), COLOUR_GRID);
        tick_text(text, v, p.y.decimals);
        float w = ImGui::CalcTextSize(text).x;
        p.draw->AddText(ImVec2(p.lo.x - w - 4, at.y - font / 2), COLOUR_TEXT_DIM, text);
    }
}
} // namespace

PlotArea begin_plot(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                    const char* title, const char* x_label) {
    const float font = ImGui::GetFontSize();
    ImVec2 origin = ImGui::GetCursorScreenPos();
    float width = std::max(ImGui::GetContentRegionAvail().x, 50.0f);
    height = std::max(height, font * 5);
    ImGui::InvisibleButton(id, ImVec2(width, height));
    PlotArea p{};
    p.draw = ImGui::GetWindowDrawList();
    p.lo = ImVec2(origin.x + font * 3.2f, origin.y + font * 1.5f);
    p.hi = ImVec2(origin.x + width - font * 0.6f, origin.y + height - font * 1.4f);
    p.x = x;
    p.y = y;
    p.clicked = ImGui::IsItemActive();
    double t = (ImGui::GetIO().MousePos.x - p.lo.x) / std::max(1.0f, p.hi.x - p.lo.x);
    p.mouse_x = x.low + std::clamp(t, 0.0, 1.0) * (x.high - x.low);
    p.draw->AddRectFilled(p.lo, p.hi, IM_COL32(0, 0, 0, 70));
    draw_ticks(p);
    p.draw->AddRect(p.lo, p.hi, COLOUR_AXIS);
    p.draw->AddText(ImVec2(p.lo.x, origin.y + 1), IM_COL32_WHITE, title);
    if (x_label && *x_label) {
        float w = ImGui::CalcTextSize(x_label).x;
        p.draw->AddText(ImVec2(p.hi.x - w, origin.y + 1), COLOUR_TEXT_DIM, x_label);
    }
    p.draw->PushClipRect(p.lo, p.hi, true);
    return p;
}

void end_plot(const PlotArea& plot) { plot.draw->PopClipRect(); }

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
        if (run.size() >= 2) p.draw->AddPolyline(run.data(), static_cast<int>(run.size()), colour, 0, thickness);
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

void plot_legend(const PlotArea& p, int index, const char* text, ImU32 colour) {
    const float font = ImGui::GetFontSize();
    float w = ImGui::CalcTextSize(text).x;
    float right = p.hi.x - 6;
    float y = p.lo.y + 4 + index * (font + 2);
    p.draw->AddRectFilled(ImVec2(right - w - font * 1.6f, y - 1), ImVec2(right + 2, y + font + 1),
                          IM_COL32(20, 20, 24, 200));
    p.draw->AddLine(ImVec2(right - w - font * 1.4f, y + font / 2), ImVec2(right - w - font * 0.4f, y + font / 2),
                    colour, 2.5f);
    p.draw->AddText(ImVec2(right - w, y), IM_COL32_WHITE, text);
}

PlotAxis axis_over(std::initializer_list<const std::vector<double>*> values, bool with_zero) {
    double low = with_zero ? 0 : INFINITY, high = with_zero ? 0 : -INFINITY;
    for (const std::vector<double>* list : values)
        for (double v : *list)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    if (!std::isfinite(low)) low = high = 0;
    double margin = (high - low) * 0.05;
    return nice_axis(low - margin, high + margin);
}
