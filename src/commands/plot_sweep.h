// commands/plot_sweep.h: the sweep's plot of cut-off at both cylinder ends and of lead
// against the lifting-arm setting, of one engine or two, as SVG text or as a PNG of our screen.
#pragma once

#include <string>
#include <vector>

#include "commands/sweep_command.h"

enum class PlotKind { NONE, SVG, PNG };

// The kind a file name asks for by its ending (.svg or .png, any case); NONE otherwise.
PlotKind plot_kind_for_path(const std::string& path);

// One axis of a plot: from low to high in ticks of step, labelled with decimals places.
struct PlotAxis {
    double low;
    double high;
    double step;
    int decimals;
};

// An axis with about six round ticks (1, 2 or 5 times a power of ten) that covers low to
// high; an empty or reversed range is widened to one that is not.
PlotAxis nice_axis(double low, double high);

// One curve of the plot.
struct PlotSeries {
    const char* label;
    const char* svg_colour;
    const char* svg_dash; // SVG dash array, or "" for solid
    int screen_colour;    // colour number on our screen
    bool dashed;
    bool right_axis; // lead has its own axis, in the engine's units
    double (*value)(const SweepRow&);
};
constexpr int PLOT_SERIES_COUNT = 3;
extern const PlotSeries PLOT_SERIES[PLOT_SERIES_COUNT];
// The compared engine's curves: the same figures, dashed in SVG and in other screen colours.
extern const PlotSeries PLOT_COMPARED_SERIES[PLOT_SERIES_COUNT];
constexpr size_t PLOT_MARKER_LIMIT = 60; // settings up to which each point gets a marker

// One engine of a plot: its name and its rows. A plot shows one engine, or two calculated at
// the same settings: the second is the one compared with the first.
struct PlotEngine {
    std::string name;
    const std::vector<SweepRow>* rows;
    std::string units = "engine units"; // of the lengths: the first engine's labels the lead axis
};

// The series of the plot's first engine (0) or of the compared one (1).
const PlotSeries* plot_series_of(size_t engine);

// The axis of the lifting-arm angles, and that of every series on one side (it shows zero).
PlotAxis plot_angle_axis(const std::vector<SweepRow>& rows);
PlotAxis plot_value_axis(const std::vector<PlotEngine>& engines, bool right_axis);
// Tick values of an axis, from low to high.
std::vector<double> axis_ticks(const PlotAxis& axis);

// The whole SVG document for one engine's sweep, or for two engines' on the same axes.
std::string sweep_plot_svg(const std::string& engine_name, const std::vector<SweepRow>& rows);
std::string sweep_plot_svg(const std::vector<PlotEngine>& engines);

// Draws the plot on our screen and writes it as a PNG; false with "path: reason".
bool write_sweep_plot_png(const std::string& path, const std::vector<PlotEngine>& engines,
                          std::string& error);

// Writes the plot to path, replacing any file there at once; false with "path: reason".
bool write_sweep_plot(const std::string& path, PlotKind kind,
                      const std::vector<PlotEngine>& engines, std::string& error);
