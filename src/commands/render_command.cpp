// commands/render_command.cpp: draws one screen of the interactive program for an engine at a
// lifting-arm angle, as the program shows it when it waits for a key, and writes it as PNG.
// Reads the data file only and reads no key.
#include "commands/render_command.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "commands/command_support.h"
#include "commands/picture_output.h"
#include "core/calculation.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "displays/animation.h"
#include "displays/menu_screen.h"
#include "displays/motion_diagram.h"
#include "platform/graphics.h"
#include "platform/png_file.h"
#include "records/dialogues.h"

namespace {
bool write_screen(const std::string& path) {
    std::string error;
    if (!write_screen_png(path, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
    return true;
}
} // namespace

int run_render_command(const RenderOptions& options) {
    if (options.screen != "summary" && options.screen != "schematic" &&
        options.screen != "animation") {
        std::fprintf(stderr,
                     "valvegear: --screen takes summary, schematic or animation, not '%s'\n",
                     options.screen.c_str());
        return 1;
    }
    int position = 0;
    if (!parse_whole_number(options.position_text, position) || position < 1 || position > 179) {
        std::fprintf(stderr,
                     "valvegear: --position takes a crank position from 1 to 179, not '%s'\n",
                     options.position_text.c_str());
        return 1;
    }
    // NOTE: the picture is always PNG; a name that asks for another kind would mislead
    if (!has_extension(options.output_path, ".png")) {
        std::fprintf(stderr,
                     "valvegear: -o: render writes PNG pictures: the file name must end in "
                     ".png, not '%s'\n",
                     options.output_path.c_str());
        return 1;
    }
    double angle;
    if (!parse_angle("--angle", options.angle_text, angle)) return 1;
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    if (!load_engine_on_screen(s, options.data_path, options.name, options.output_path)) return 1;

    if (options.screen == "schematic") {
        Session session{};
        draw_first_review_item(s, session); // the review's first entry: no calculation needed
    } else {
        copy_dimensions_to_edit(s); // the summary lists the reviewed copy
        calculate_and_centre(s, angle);
        prepare_menu_screen();
        if (options.screen == "summary") {
            ValveSummary summary = compute_valve_summary(s);
            draw_summary_screen(s, summary);
        } else {
            draw_animation_at(s, position);
        }
    }
    if (!write_screen(options.output_path)) return 1;
    if (options.screen == "schematic") return 0;
    return warn_run_failures(s);
}
