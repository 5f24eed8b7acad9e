// commands/animate_command.cpp: steps the animation screen of an engine at a lifting-arm angle
// and writes its screens as the frames of a GIF. Reads the data file only and reads no key.
#include "commands/animate_command.h"

#include <cstdio>

#include "commands/command_support.h"
#include "commands/render_command.h"
#include "core/calculation.h"
#include "core/run_report.h"
#include "core/state.h"
#include "displays/animation.h"
#include "graphics/start_graphics.h"
#include "pictures/gif_file.h"
#include "pictures/picture_file.h"
#include "platform/graphics.h"
#include "records/engine_file.h"

bool animation_gif_bytes(int frames, int scale, std::vector<unsigned char>& bytes,
                         std::string& error) {
    prepare_menu_screen();
    AnimationRun run = start_animation();
    std::vector<uint8_t> screen(SCREEN_WIDTH * SCREEN_HEIGHT);
    uint32_t palette[16];
    GifAnimation gif;
    for (int frame = 0; frame < frames; ++frame) {
        animation_step(run); // the screen as it waits for the key of the next frame
        convert_screen_indexed(screen.data(), palette);
        if (frame == 0 && !begin_gif(gif, SCREEN_WIDTH, SCREEN_HEIGHT, scale, palette, error))
            return false;
        if (!add_gif_frame(gif, screen.data(), ANIMATE_FRAME_DELAY_CS, error)) return false;
    }
    return finish_gif(gif, bytes, error);
}

int run_animate_command(const AnimateOptions& options) {
    if (picture_kind_for_path(options.output_path) != PictureKind::GIF) {
        std::fprintf(stderr, "valvegear: the animation file '%s' must end in .gif\n",
                     options.output_path.c_str());
        return 1;
    }
    if (options.frames < 1 || options.frames > ANIMATE_MAX_FRAMES) {
        std::fprintf(stderr, "valvegear: --frames takes 1 to %d frames\n", ANIMATE_MAX_FRAMES);
        return 1;
    }
    if (options.scale < 1 || options.scale > ANIMATE_MAX_SCALE) {
        std::fprintf(stderr, "valvegear: --scale takes a whole factor from 1 to %d\n",
                     ANIMATE_MAX_SCALE);
        return 1;
    }
    double angle;
    if (!parse_angle(options.angle_text, angle)) return 1;
    if (!load_engine_read_only(options.data_path, options.name)) return 1;

    // the figures as render has them for the animation screen
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    copy_dimensions(1);
    calculate_and_centre(angle);
    std::vector<unsigned char> bytes;
    std::string error;
    if (!animation_gif_bytes(options.frames, options.scale, bytes, error))
        error = options.output_path + ": " + error;
    if (!error.empty() || !write_bytes_atomically(options.output_path, bytes, error)) {
        std::fprintf(stderr, "valvegear: cannot write the animation %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> failures = describe_run_failures();
    for (const std::string& line : failures)
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    return failures.empty() ? 0 : 3;
}
