// program/engine_loop.cpp: the driver's loop over engines and the quit path.
// Needs the dialogues, the lifting-arm setting, the calculation and the menu.
#include "program/engine_loop.h"

#include "core/calculation.h"
#include "core/result_files.h"
#include "core/state.h"
#include "displays/start_screens.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/lifting_arm.h"
#include "program/main_menu.h"
#include "records/dialogues.h"

namespace {
// A results file that was not written ends the program: a failure must not pass for success.
// The open has its own text; a write or a close that fails says so.
void check_written(FileResult result, const char* open_text, const char* write_text) {
    if (result == FileResult::OK) return;
    console_out(result == FileResult::OPEN_FAILED ? open_text : write_text);
    end_program(1);
}

void calculate_engine(MechanismState& s) {
    show_please_wait();
    run_crank_positions(s, s.crank_direction);
    find_valve_centre(s); // from the raw values, before any shift
    centre_valve_travel(s, true);
    check_written(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN),
                  "Cannot open Results file\n", "Cannot write Results file\n");
    clear_device();
}
} // namespace

void run_engines(MechanismState& s, Session& session) {
    do {
        start_graphics(GRAPHICS_MODE_HIGH);
        set_user_char_size(1, 1, 3, 2);
        select_engine(s, session);
        s.position_index = 0;
        review_dimensions(s, session);
        set_lifting_arm(s);
        calculate_engine(s);
        main_menu(s, session);
    } while (s.quit_requested == 0);
    close_graphics();
    put_valve_trailer(s);
    check_written(write_valve_file(s, VALVE_FILE_NAME), "Cannot open Valve data file\n",
                  "Cannot write Valve data file\n");
    end_program(0);
}
