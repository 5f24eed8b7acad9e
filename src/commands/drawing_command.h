// commands/drawing_command.h: a scale drawing of the gear at one crank position, as a PDF (on
// the smallest standard sheet, or on tiles), SVG, PNG or DXF file.
#pragma once

#include <string>

#include "commands/figure_output.h"
#include "records/data_file.h"

struct DrawingOptions {
    std::string name;                // engine, chosen by its first four characters
    std::string angle_text;          // lifting-arm angle relative to mid gear, degrees
    std::string position_text = "0"; // crank position, 0 to 179
    std::string output_path;
    std::string scale_text = "1:1"; // paper to engine, as "A:B"
    bool paths = false;             // also the paths of the die block, joint and lever foot
    FigureOptions figures;          // --units: in or mm, the size of an engine unit on paper
    std::string data_path = ENGINE_DATA_FILE;
};

// The scales a drawing may be made at, paper to engine: beyond them no gear fits a sheet, or
// a whole gear shrinks to a dot.
constexpr double MIN_DRAWING_SCALE = 1e-6;
constexpr double MAX_DRAWING_SCALE = 1e6;
// Reads "A:B" (two positive finite numbers) as the scale A / B, which must lie from
// MIN_DRAWING_SCALE to MAX_DRAWING_SCALE; false otherwise.
bool parse_scale(const std::string& text, double& scale);

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed).
int run_drawing_command(const DrawingOptions& options);
