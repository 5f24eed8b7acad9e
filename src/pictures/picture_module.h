// pictures/picture_module.h: the seam between the program and its picture module, loaded at run
// time when a picture is drawn, so that Cairo, dxflib and giflib never load with the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/run_tables.h"
#include "pictures/chart.h"
#include "pictures/diagrams.h"
#include "pictures/gear_drawing.h"
#include "pictures/indicator_diagram.h"
#include "pictures/picture_file.h"
#include "pictures/report_pages.h"

// The file name of the module; the program looks for it beside itself, then where it is installed.
#define PICTURE_MODULE_FILE "valvegear-pictures.so"
// The one symbol the module exports: a function returning its table.
#define PICTURE_MODULE_ENTRY "valvegear_picture_module"

// Bumped whenever the table or a record it takes changes, so that a stale module is refused.
constexpr int PICTURE_MODULE_VERSION = 3;

struct GifAnimation; // the module's own: made, fed and ended through the table only

// The drawings the module makes, each into the bytes of its file; false with a message. The
// module is built from the same sources as the program, so the records pass as they are; no
// exception leaves the module.
struct PictureModule {
    int version; // PICTURE_MODULE_VERSION of the module's build
    // A page of plots as a PNG, SVG or PDF file with its title and description.
    bool (*chart_bytes)(PictureKind kind, const Chart& chart, const std::string& title,
                        const std::string& description, std::vector<unsigned char>& bytes,
                        std::string& error);
    // A valve diagram of several notches (diagram_picture_bytes).
    bool (*diagram_bytes)(PictureKind kind, DiagramKind diagram,
                          const std::vector<DiagramNotch>& notches, const DiagramUnits& units,
                          std::vector<unsigned char>& bytes, std::string& error);
    // The scale drawing of one crank position of a run (drawing_file_bytes).
    bool (*drawing_bytes)(const RunTables& run, const DrawingRequest& request,
                          std::vector<unsigned char>& bytes, std::string& error);
    // An animated GIF, frame by frame (gif_file.h); end_gif frees what begin_gif made.
    GifAnimation* (*begin_gif)(int width, int height, int scale, const uint32_t (&palette)[16],
                               std::string& error);
    bool (*add_gif_frame)(GifAnimation* gif, const uint8_t* pixels, int delay_cs,
                          std::string& error);
    bool (*finish_gif)(GifAnimation* gif, std::vector<unsigned char>& bytes, std::string& error);
    void (*end_gif)(GifAnimation* gif);
    // The indicator cards of several notches (indicator_picture_bytes).
    bool (*indicator_bytes)(PictureKind kind, const IndicatorDiagram& diagram,
                            std::vector<unsigned char>& bytes, std::string& error);
    // The design report as a PDF (report_pdf_bytes).
    bool (*report_bytes)(const ReportDocument& document, std::vector<unsigned char>& bytes,
                         std::string& error);
};

using PictureModuleEntry = const PictureModule* (*)();
