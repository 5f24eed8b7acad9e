// program/engine_loop.cpp: the driver's loop over engines and the quit path.
// Needs the dialogues, the lifting-arm setting, the calculation and the menu.
#include "program/engine_loop.h"

#include "core/calculation.h"
#include "core/result_files.h"
#include "core/state.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/driver.h"
#include "program/lifting_arm.h"
#include "program/main_menu.h"
#include "records/dialogues.h"

namespace {
// A results file that was not written ends the program: a failure must not pass for success.
[[noreturn]] void file_failed(const char* message) {
    console_out(message);
    end_program(1);
}

void calculate_engine() {
    show_please_wait();
    run_crank_positions(crank_direction);
    find_valve_centre(); // from the raw values, before any shift
    if (write_results_file(RESULTS_FILE_NAME, ResultsRows::RUN) != FileResult::OK)
        file_failed("Cannot open Results file\n");
    clear_device();
}
} // namespace

void run_engines() {
    do {
        start_graphics(GRAPHICS_MODE_HIGH);
        set_user_char_size(1, 1, 3, 2);
        engine_dialogue(SELECTION_DIALOGUE);
        position_index = 0;
        engine_dialogue(REVIEW_DIALOGUE);
        set_lifting_arm();
        calculate_engine();
        main_menu();
    } while (quit_requested == 0);
    close_graphics();
    if (write_valve_file(VALVE_FILE_NAME) != FileResult::OK)
        file_failed("Cannot open Valve data file\n");
    end_program(0);
}
