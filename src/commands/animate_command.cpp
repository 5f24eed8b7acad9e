// commands/animate_command.cpp: steps the animation screen of an engine at a lifting-arm angle
// and has the picture module write its screens as the frames of a GIF. Reads the data file only
// and reads no key.
#include "commands/animate_command.h"

#include <cstdio>
#include <memory>

#include "commands/command_support.h"
#include "commands/picture_access.h"
#include "commands/picture_output.h"
#include "core/calculation.h"
#include "core/state.h"
#include "displays/animation.h"
#include "displays/menu_screen.h"
#include "displays/motion_diagram.h"
#include "platform/graphics.h"

namespace {
// A whole number from low to high for option; prints the error and returns false otherwise.
bool parse_count(const char* option, const std::string& text, int low, int high, int& value) {
    if (parse_whole_number(text, value) && value >= low && value <= high) return true;
    std::fprintf(stderr, "valvegear: %s takes a whole number from %d to %d, not '%s'\n", option,
                 low, high, text.c_str());
    return false;
}
} // namespace

bool animation_gif_bytes(const MechanismState& s, int frames, int scale,
                         std::vector<unsigned char>& bytes, std::string& error) {
    const PictureModule* pictures = picture_module(error);
    if (!pictures) return false;
    auto end_gif = [pictures](GifAnimation* gif) { pictures->end_gif(gif); };
    std::unique_ptr<GifAnimation, decltype(end_gif)> gif(nullptr, end_gif);
    prepare_menu_screen();
    AnimationRun run = start_animation(s);
    std::vector<uint8_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT);
    uint32_t palette[16];
    for (int frame = 0; frame < frames; ++frame) {
        animation_step(s, run);       // the screen as it waits for the key of the next frame
        draw_motion_diagram_scale(s); // a GIF is read without the engine's figures beside it
        convert_screen_indexed(screen.data(), palette);
        if (frame == 0)
            gif.reset(pictures->begin_gif(SCREEN_WIDTH, SCREEN_HEIGHT, scale, palette, error));
        if (!gif ||
            !pictures->add_gif_frame(gif.get(), screen.data(), ANIMATE_FRAME_DELAY_CS, error))
            return false;
    }
    return pictures->finish_gif(gif.get(), bytes, error);
}

int run_animate_command(const AnimateOptions& options) {
    if (!has_extension(options.output_path, ".gif")) {
        std::fprintf(stderr, "valvegear: the animation file '%s' must end in .gif\n",
                     options.output_path.c_str());
        return 1;
    }
    int frames = 0, scale = 0;
    if (!parse_count("--frames", options.frames_text, 1, ANIMATE_MAX_FRAMES, frames) ||
        !parse_count("--scale", options.scale_text, 1, ANIMATE_MAX_SCALE, scale))
        return 1;
    double angle;
    if (!parse_angle("--angle", options.angle_text, angle)) return 1;
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    if (!load_engine_on_screen(s, options.data_path, options.name, options.output_path)) return 1;

    // the figures as render has them for the animation screen
    copy_dimensions_to_edit(s);
    calculate_and_centre(s, angle);
    std::vector<unsigned char> bytes;
    std::string error;
    bool made = animation_gif_bytes(s, frames, scale, bytes, error);
    if (!write_picture_file(options.output_path, made, bytes, error, "animation")) return 1;
    return warn_run_failures(s);
}
