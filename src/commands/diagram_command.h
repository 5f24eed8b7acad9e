// commands/diagram_command.h: valve diagrams of several notches of one engine, as a PNG, SVG
// or PDF picture: port opening, valve travel, the oval and the polar valve diagram.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"

struct DiagramOptions {
    std::string name;                 // engine, chosen by its first four characters
    std::string kind;                 // port-opening, valve-travel, oval or zeuner
    std::vector<std::string> angles;  // lifting-arm angles relative to mid gear, degrees
    std::vector<std::string> cutoffs; // or cut-offs in percent of stroke
    std::string output_path;          // .png, .svg or .pdf
    std::string data_path = "tor_data.dat";
    std::string units; // "in" or "mm", or empty for the engine's own units
};

constexpr double CUT_OFF_SEARCH_LIMIT_DEG = 60; // a cut-off is looked for up to this angle

// The lifting-arm angle at which the mean of the two cut-offs is target percent: searched
// outward from mid gear in whole degrees, then halved down to a millionth of a degree, above
// mid gear for a positive target and below it for a negative one. False when no angle up to
// the limit gives it.
bool find_angle_for_cut_off(const EngineRecord& engine, double target, double& angle_deg);

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed).
int run_diagram_command(const DiagramOptions& options);
