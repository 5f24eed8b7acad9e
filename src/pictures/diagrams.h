// pictures/diagrams.h: the valve diagrams of several notches of one engine: port opening,
// valve travel and the oval against crank or piston, and the polar valve diagram.
#pragma once

#include <string>
#include <vector>

#include "core/run_tables.h"
#include "pictures/chart.h"

enum class DiagramKind { PORT_OPENING, VALVE_TRAVEL, OVAL, ZEUNER };

constexpr int DIAGRAM_MAX_NOTCHES = 8; // as many as the legend has colours for

// One notch of a diagram: the calculation and how the legend names it.
struct DiagramNotch {
    const RunTables* run;
    std::string label;
    // shaded behind its curves: the valve's range from lower to upper at every position, as
    // run->valve holds it (the worn pins' envelope, the axle's range); none: not shaded
    const double* shade_upper = nullptr;
    const double* shade_lower = nullptr;
    std::string shade_label = {}; // what the shading is, for the legend
};

// The unit of every length on the diagrams: "engine units", "in" or "mm".
struct DiagramUnits {
    std::string name = "engine units";
};

// The colour of notch n.
uint32_t notch_rgb(size_t n);

// The marks of the events on the oval and the polar diagram: admission, cut-off, exhaust and
// compression, whichever the cylinder end.
struct EventStyle {
    const char* name;
    MarkerShape shape;
};
constexpr int EVENT_KINDS = 4;
extern const EventStyle EVENT_STYLES[EVENT_KINDS];

// [SECTION] The figures drawn

// Crank position j steps of 2 degrees after the head-end dead centre (j from 0 to 180; 180 is
// the dead centre again).
int position_after_head_dead_centre(const RunTables& run, int j);

// The opening of a port for a valve position v (capped at the port width, never below 0):
// of the steam side or of the exhaust side, of the head end or of the crank end.
double steam_opening(const RunTables& run, bool head_end, double v);
double exhaust_opening(const RunTables& run, bool head_end, double v);

// A crossing of a port's edge by the valve, of one cylinder end: at the crank angle after the
// head-end dead centre (degrees, 0 to 360), of the kind (EVENT_STYLES) it makes: admission and
// cut-off at the steam lap, exhaust and compression at the exhaust lap.
struct EdgeCrossing {
    double angle_deg;
    int kind;
};
std::vector<EdgeCrossing> edge_crossings(const RunTables& run, bool head_end);

// Where an event lies on the oval: its piston position and the valve position of its edge.
bool event_point(const RunTables& run, int event, ChartPoint& at);

// [SECTION] Pages

// The page of a diagram; a polar diagram's page holds its title, legend and notes only.
Chart diagram_chart(DiagramKind kind, const std::vector<DiagramNotch>& notches,
                    const DiagramUnits& units);
// The diagram as the bytes of a PNG, SVG or PDF file; false with a message.
bool diagram_picture_bytes(PictureKind kind, DiagramKind diagram,
                           const std::vector<DiagramNotch>& notches, const DiagramUnits& units,
                           std::vector<unsigned char>& bytes, std::string& error);

// [SECTION] The polar valve diagram (zeuner.cpp)

// Its page: title, notches, the marks of the events and the circles.
Chart zeuner_chart(const std::vector<DiagramNotch>& notches, const DiagramUnits& units);
// Its plot, in the page's left part.
// Notches from faint_from on are another engine's, drawn faint in the colours of the first.
void draw_zeuner_plot(cairo_t* cr, const std::vector<DiagramNotch>& notches,
                      const DiagramUnits& units, size_t faint_from = DIAGRAM_MAX_NOTCHES);
// The point of position i on the polar diagram, in engine units about its centre: the valve's
// displacement from mid travel along the crank's direction.
ChartPoint zeuner_point(const RunTables& run, int i);
// The angle of advance of one end, degrees: the valve's motion taken as r sin(theta + advance),
// theta the crank angle past that end's dead centre, its advance where it goes farthest towards
// the end's side (theta = 90 - advance; between positions, the vertex of a parabola). NaN when
// no position was placed.
double angle_of_advance_deg(const RunTables& run, bool head_end);
// "lead head/crank, adv. head/crank" of a notch, for the polar diagram's legend.
std::string lead_and_advance_text(const RunTables& run);
