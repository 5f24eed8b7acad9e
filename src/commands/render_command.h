// commands/render_command.h: one screen of the interactive program, written as a PNG picture.
#pragma once

#include <string>

#include "records/data_file.h"

struct RenderOptions {
    std::string name;                // engine: its full name, or its first four characters
    std::string angle_text;          // lifting-arm angle relative to mid gear, degrees
    std::string screen;              // summary, schematic or animation
    std::string position_text = "1"; // crank position of the animation, 1 to 179
    std::string output_path;
    std::string data_path = ENGINE_DATA_FILE;
};

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed).
int run_render_command(const RenderOptions& options);
