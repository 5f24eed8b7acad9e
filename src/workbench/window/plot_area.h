// workbench/window/plot_area.h: a plot in the window: a framed box with round ticks, curves
// that break where a figure is missing, and a legend.
#pragma once

#include <imgui.h>

#include "pictures/chart.h"

struct PlotArea {
    ImDrawList* draw;
    ImVec2 lo; // top-left of the box, in pixels
    ImVec2 hi; // bottom-right
    PlotAxis x;
    PlotAxis y;
    bool clicked;   // pressed or dragged in this frame
    double mouse_x; // the x value under the mouse while clicked
};

struct LegendEntry {
    const char* text;
    ImU32 colour;
};

// Reserves a plot of the available width and this height and draws its title, its legend
// (in rows between the title and the box), its box, grid and ticks.
PlotArea begin_plot(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                    const char* title, std::initializer_list<LegendEntry> legend);
// The same box without its grid and ticks, for a plot that draws its own (the polar diagram).
PlotArea begin_frame(const char* id, float height, const PlotAxis& x, const PlotAxis& y,
                     const char* title, std::initializer_list<LegendEntry> legend);
void end_plot(const PlotArea& plot);

// A span of the x axis shaded across the box's height (a setting past a limit), and the whole
// box tinted; drawn beneath the curves.
void shade_span(const PlotArea& plot, double from_x, double to_x, ImU32 colour);
void shade_box(const PlotArea& plot, ImU32 colour);
// A short note in the box's top-right corner (at_foot: its bottom-right one), on a dark ground
// so that curves do not hide it.
void note_in_box(const PlotArea& plot, const char* text, ImU32 colour, bool at_foot = false);

ImVec2 plot_point(const PlotArea& plot, double x, double y);
// Cuts the segment from a to b down to the part inside the draw list's clip rectangle, so that
// a line drawn piece by piece takes steps only where it can be seen, however far its ends lie;
// false when none of it is inside (or an end is not a finite point).
bool visible_part(const ImDrawList* draw, ImVec2& a, ImVec2& b);
// The curve through the points whose figures are finite; a missing one breaks it.
void plot_curve(const PlotArea& plot, const double* xs, const double* ys, int count, ImU32 colour,
                float thickness);
// A vertical or horizontal line across the box, dashed.
void plot_vertical(const PlotArea& plot, double x, ImU32 colour);
void plot_horizontal(const PlotArea& plot, double y, ImU32 colour);
// An axis over the finite values of the lists (and zero when with_zero), with some margin.
PlotAxis axis_over(std::initializer_list<const std::vector<double>*> values, bool with_zero);
