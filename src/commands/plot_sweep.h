// commands/plot_sweep.h: the sweep's plot of cut-off at both cylinder ends and of lead (and of
// one engine alone, release and compression) against the lifting-arm setting, of one engine or
// two, as a PNG, SVG or PDF picture.
#pragma once

#include <string>
#include <vector>

#include "commands/sweep_command.h"
#include "pictures/chart.h"

enum class PlotKind { NONE, SVG, PNG, PDF };

// The kind a file name asks for by its ending (.svg, .png or .pdf, any case); NONE otherwise.
PlotKind plot_kind_for_path(const std::string& path);

// One curve of the plot.
struct PlotSeries {
    const char* label;
    uint32_t rgb;
    double dash_on, dash_off; // 0, 0 for solid
    MarkerShape marker;       // at each setting when the settings are few
    bool right_axis;          // lead has its own axis, in the engine's units
    double (*value)(const SweepRow&);
};
constexpr int PLOT_SERIES_COUNT = 3;
extern const PlotSeries PLOT_SERIES[PLOT_SERIES_COUNT];
// The release and compression of both ends, drawn when the plot shows one engine.
constexpr int PLOT_EVENT_SERIES_COUNT = 4;
extern const PlotSeries PLOT_EVENT_SERIES[PLOT_EVENT_SERIES_COUNT];
// The compared engine's curves: the same figures and colours, other dashes, hollow markers.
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

// The axis of the lifting-arm angles, ending where the settings end (round ticks inside it), and
// that of every series on one side (it shows zero).
PlotAxis plot_angle_axis(const std::vector<SweepRow>& rows);
PlotAxis plot_value_axis(const std::vector<PlotEngine>& engines, bool right_axis);

// The whole page of the plot, for one engine or for two on the same axes.
Chart sweep_plot_chart(const std::vector<PlotEngine>& engines);
// The plot's title: the engine, or "A compared with B".
std::string sweep_plot_title(const std::vector<PlotEngine>& engines);

// Draws the plot and writes it to path, replacing any file there at once; false with
// "path: reason".
bool write_sweep_plot(const std::string& path, PlotKind kind,
                      const std::vector<PlotEngine>& engines, std::string& error);
