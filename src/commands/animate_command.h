// commands/animate_command.h: the animation screen over a revolution, as an animated GIF whose
// frames are the screens the animation shows, frame n that of crank position n.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "records/data_file.h"

constexpr int ANIMATE_MAX_FRAMES = 1800; // ten revolutions
constexpr int ANIMATE_MAX_SCALE = 4;
constexpr int ANIMATE_FRAME_DELAY_CS = 4; // hundredths of a second a frame: 25 a second

struct AnimateOptions {
    std::string name;       // engine, chosen by its first four characters
    std::string angle_text; // lifting-arm angle relative to mid gear, degrees
    std::string output_path;
    std::string frames_text = "179"; // steps from position 1; 179: a revolution as shown
    std::string scale_text = "1";    // each screen pixel becomes scale x scale
    std::string data_path = ENGINE_DATA_FILE;
};

// The animation's frames as GIF bytes, for the command and the benchmarks. Needs the engine
// calculated at its angle in s and the headless screen started.
bool animation_gif_bytes(const MechanismState& s, int frames, int scale,
                         std::vector<unsigned char>& bytes, std::string& error);

// Runs the command; returns the exit status (0, 1 on errors, 3 when positions failed).
int run_animate_command(const AnimateOptions& options);
