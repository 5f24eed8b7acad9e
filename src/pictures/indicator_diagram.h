// pictures/indicator_diagram.h: the indicator cards of several notches, both cylinder ends,
// as a page of the chart, with each notch's mean effective pressures in the legend.
#pragma once

#include <string>
#include <vector>

#include "pictures/chart.h"
#include "pictures/picture_file.h"

// One notch's two cards as they are drawn: piston in % of stroke from the end's dead centre,
// gauge pressure.
struct IndicatorDiagramNotch {
    std::string label;                 // the notch, as the legend names it
    std::vector<ChartPoint> cards[2];  // head end, crank end
    double mean_effective_pressure[2]; // in the page's pressure unit
};

struct IndicatorDiagram {
    std::string engine;
    std::string subtitle;      // the steam and whether the cards are throttled
    std::string pressure_unit; // "psi", "bar", "kPa"
    double chest_pressure;     // gauge, drawn as a reference line
    double back_pressure;      // gauge
    std::vector<IndicatorDiagramNotch> notches;
};

// The page: the head end's cards above, the crank end's below.
Chart indicator_chart(const IndicatorDiagram& diagram);

// The page as the bytes of a PNG, SVG or PDF file; false with a message.
bool indicator_picture_bytes(PictureKind kind, const IndicatorDiagram& diagram,
                             std::vector<unsigned char>& bytes, std::string& error);
