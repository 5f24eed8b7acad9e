// pictures/report_pages.h: the design report as the pages of one PDF: cover, tables that run on
// over pages, the diagrams and the scale drawing fitted to the page, a footer on every page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/report_content.h"
#include "pictures/chart.h"
#include "pictures/indicator_diagram.h"

// The sheets a report is printed on, portrait, in points.
struct ReportPaper {
    const char* name;
    double width_pt, height_pt;
};
constexpr ReportPaper REPORT_PAPERS[] = {
    {"A4", 595.276, 841.89},
    {"letter", 612, 792},
    {"A3", 841.89, 1190.55},
};

// Everything the pages are drawn from: the content, and the two figures whose pages the
// commands lay out (the sweep's plot and the indicator cards).
struct ReportDocument {
    const ReportContent* content = nullptr;
    ReportPaper paper = REPORT_PAPERS[0];
    bool reproducible = false; // no creation date in the file
    std::string author;        // the PDF's author
    Chart sweep;               // the sweep's page of cut-off and lead
    IndicatorDiagram cards;    // when the content has cards
};

// The report as the bytes of a PDF file; false with a message.
bool report_pdf_bytes(const ReportDocument& document, std::vector<unsigned char>& bytes,
                      std::string& error);

// [SECTION] Parts, for the tests

// The compared engine's notches of a diagram (those from first on, in notch_rgb's colours) in
// the faint colours of the engine's own, and drawn before them so that the engine's lie on top.
void fade_compared_notches(Chart& chart, size_t first);

// The lines a text takes wrapped to width at size (a word longer than the width on its own).
std::vector<std::string> wrap_text(cairo_t* cr, const std::string& text, double size, double width,
                                   TextWeight weight = TEXT_NORMAL);

// The scale a drawing of span engine units takes to fit room points: the largest of 1:1,
// 1:2, 1:2.5, 1:5 and those times a power of ten (or 2:1, 5:1, ...) that fits, as paper over
// engine. mm_per_unit converts the engine's unit to millimetres (25.4 for inches).
double report_drawing_scale(double span_units, double room_pt, double mm_per_unit);
constexpr double REPORT_LARGEST_SCALE = 5;     // 5:1
constexpr double REPORT_SMALLEST_SCALE = 1e-6; // 1:1000000
