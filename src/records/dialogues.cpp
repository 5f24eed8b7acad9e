// records/dialogues.cpp: the engine dialogues on the graphics screen.
// Needs the record file, the one-key answers, panels, field entry and the schematic.
#include "records/dialogues.h"

#include <cmath>
#include <cstring>

#include "core/calculation.h"
#include "displays/schematic.h"
#include "graphics/field_entry.h"
#include "graphics/panel.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "records/answers.h"
#include "records/engine_file.h"

namespace {
constexpr int16_t NAME_FIELD_LENGTH = 15; // a typed name always fits the record's name field
constexpr int EMPTY_RECORD_DELAY_MS = 2000;
constexpr int BACKSET = dimension_of(&DimensionSet::link_backset_angle);

// Each panel is set up by fill_panel in one function and then drawn on by others, so the fill has
// to come before any printing.
Panel selection_panel;
Panel review_edit_panel;
Panel review_list_panel;
Panel maintenance_panel;

// [SECTION] Selection

void draw_selection_screen(const EngineFile& file, int32_t count) {
    Panel& p = selection_panel;
    fill_panel(p, 0.1, 0.1, 0.8, 0.8, WHITE, LIGHTBLUE);
    panel_printf(p, 0.35, 0.95, "ENGINE FILES AVAILABLE");
    // 13 names in the first column; the second column goes on down without limit
    for (int32_t i = 0; i < count; ++i) {
        const char* name = file.engine_names[static_cast<size_t>(i)].c_str();
        // Name 12 lands at y = 0.85 - 0.48 = 0.37, above the prompts from 0.25 down; name 13
        // starts again at 0.85 in the second column.
        if (i <= 12)
            panel_printf(p, 0.1, 0.85 - 0.04 * i, "%s", name);
        else
            panel_printf(p, 0.55, 0.85 - 0.04 * (i - 13), "%s", name);
    }
    panel_printf(p, 0.1, 0.25, "CHOOSE ONE");
    panel_printf(p, 0.15, 0.22, "(First four letters will do BUT are CASE SENSITIVE)");
    panel_printf(p, 0.1, 0.18, "(OR Choose name for NEW ENGINE)");
    panel_printf(p, 0.3, 0.14, "ENTER ENGINE NAME");
}

} // namespace

void select_engine(MechanismState& s, Session& session) {
    // Opening comes first: listing and loading end the program when the data file is not open.
    open_engine_file(session.data_file, ENGINE_DATA_FILE);
    int32_t count_before = list_engine_file(session.data_file);
    char answer;
    do {
        draw_selection_screen(session.data_file, count_before);
        enter_text_field(selection_panel, NAME_FIELD_LENGTH, 0.7, 0.14, session.engine_name);
        panel_printf(selection_panel, 0.1, 0.09, "Is this OK ?  (Y/N)");
        answer = read_answer("YyNn");
    } while (answer == 'N');
    // Loading matches on the start of the name and, when nothing agrees, appends an empty record
    // before counting again.
    int32_t count = load_engine_file(session.data_file, session.engine_name, s.current_record);
    // A count that went from 5 to 6 means the load had to create the record; an existing engine
    // leaves it at 5.
    if (count > count_before) session.new_engine_flag = 1;
}

// [SECTION] Review

namespace {
// The backset given as a distance; a distance the link tail cannot reach keeps the angle.
void edit_backset_distance(DimensionSet& d) {
    Panel& p = review_edit_panel;
    panel_printf(p, 0.05, 0.7, "ENTER new value, or just ENTER to accept default");
    panel_printf(p, 0.05, 0.5, "%5u Backset distance  ",
                 static_cast<unsigned>(DIMENSIONS[BACKSET].item));
    double distance = d.link_pivot_to_eccentric_rod * std::sin(radians_by_pi(d.link_backset_angle));
    panel_printf(p, 0.7, 0.5, "%6.3f (default)", distance);
    enter_number_field(p, 0.9, 0.5, distance);
    double ratio = distance / d.link_pivot_to_eccentric_rod;
    if (std::fabs(ratio) <= 1) d.link_backset_angle = degrees_by_pi(std::asin(ratio));
}

void draw_item_prompt(const MechanismState& s, const Session& session, int i) {
    Panel& p = review_edit_panel;
    panel_printf(p, 0.2, 0.9, "REVIEW VALVEGEAR DIMENSIONS for '%s'", session.engine_name);
    panel_printf(p, 0.05, 0.7, "ENTER new value, or just ENTER to accept default");
    panel_printf(p, 0.05, 0.5, "%5u %s", static_cast<unsigned>(DIMENSIONS[i].item),
                 DIMENSIONS[i].label);
    panel_printf(p, 0.7, 0.5, "%6.3f (default)", dimension(s.edit_dimensions, i));
}

void edit_item(MechanismState& s, const Session& session, int i) {
    Panel& p = review_edit_panel;
    int answer = 'N';
    fill_panel(p, 0.05, 0.74, 0.9, 0.25, WHITE, RED);
    if (i == BACKSET) {
        panel_printf(p, 0.05, 0.9, "Set backset distance rather than angle ? (Y/N)");
        answer = read_key(); // taken as it comes, without any check
        fill_panel(p, 0.05, 0.74, 0.9, 0.25, WHITE, RED);
    }
    if (answer == 'Y' || answer == 'y') {
        edit_backset_distance(s.edit_dimensions);
        return;
    }
    draw_item_prompt(s, session, i);
    enter_number_field(p, 0.9, 0.5, dimension(s.edit_dimensions, i));
}

// Shows the list; returns how many of its values were not zero.
int show_dimension_list(const MechanismState& s, const Session& session) {
    Panel& p = review_list_panel;
    clear_device();
    fill_panel(p, 0.15, 0.05, 0.7, 0.9, WHITE, LIGHTBLUE);
    panel_printf(p, 0.3, 0.96, "ENGINE: '%s'", session.engine_name);
    int non_zero = 0;
    for (int i = 0; i < DIMENSION_COUNT; ++i) {
        panel_printf(p, 0.05, 0.9 - 0.03 * i, "%d   %s", DIMENSIONS[i].item, DIMENSIONS[i].label);
        panel_printf(p, 0.9, 0.9 - 0.03 * i, "%5.3f", dimension(s.edit_dimensions, i));
        if (dimension(s.edit_dimensions, i) != 0) ++non_zero;
    }
    return non_zero;
}

[[noreturn]] void remove_empty_record(Session& session) {
    console_clear();
    console_out("\n\n\n    EMPTY RECORD - returning to system ");
    delay_ms(EMPTY_RECORD_DELAY_MS);
    // Deletion needs the exact name, which begin_review has already copied from the record.
    delete_engine_file(session.data_file, session.engine_name, ENGINE_TEMP_FILE);
    console_clear();
    console_out("\n\n\nClose Window");
    end_program(0);
}

// Asks for a new name at the field's place when the user wants one.
void ask_for_new_name(MechanismState& s, Session& session, Panel& p, double question_y,
                      double prompt_y) {
    panel_printf(p, 0.1, question_y, "Do you want to save under a NEW name (Y/N)");
    if (read_answer_warn("YyNn") != 'Y') return;
    panel_printf(p, 0.2, prompt_y, "ENTER NEW ENGINE NAME");
    enter_text_field(p, NAME_FIELD_LENGTH, 0.85, prompt_y, session.engine_name);
    // Both names must change together: the session's selects the record to overwrite or append,
    // while the record's is what gets written.
    set_record_name(s.current_record, session.engine_name);
}

// NOTE: like a string copy, the bytes after the terminator keep what they held.
void copy_name(char (&destination)[ENGINE_NAME_SIZE], const char* name) {
    // The cap leaves one byte for the terminator, so an overlong name is cut rather than
    // overrunning the field.
    size_t length = strnlen(name, ENGINE_NAME_SIZE - 1);
    std::memcpy(destination, name, length);
    destination[length] = '\0';
}

// The review edits a copy of the dimensions under the full stored name, whatever was typed.
void begin_review(MechanismState& s, Session& session) {
    copy_dimensions_to_edit(s);
    // Storing compares whole names, so keeping a typed "Smit" for a stored "Smith" would append a
    // second record.
    copy_name(session.engine_name, s.current_record.name);
}

} // namespace

void review_dimensions(MechanismState& s, Session& session) {
    begin_review(s, session);
    bool modify = false;
    int non_zero = 0; // summed over every showing of the list
    do {
        if (modify || session.new_engine_flag == 1) {
            modify = false;
            draw_mechanism_schematic();
            for (int i = 0; i < DIMENSION_COUNT; ++i)
                edit_item(s, session, i);
        }
        non_zero += show_dimension_list(s, session);
        if (session.new_engine_flag == 1) {
            // A new engine gets one round of entry without the modifications question; modify is
            // already false, so the loop ends here.
            session.new_engine_flag = 0;
        } else {
            panel_printf(review_list_panel, 0.2, 0.17, "ANY MODIFICATIONS (Y/N)");
            modify = read_answer("YyNn") == 'Y';
        }
    } while (modify);
    // Reached only when every showing of the list was all zeros; the call does not return.
    if (non_zero == 0) remove_empty_record(session);
    // Done before the save question, so current_record keeps the edits even when the user
    // declines.
    copy_dimensions_to_record(s);
    panel_printf(review_list_panel, 0.2, 0.13, "SAVE ENGINE RECORD? (Y/N)");
    // Declining leaves the file as it was, which for a new engine means the empty record made at
    // loading remains.
    if (read_answer("YyNn") == 'N') return;
    ask_for_new_name(s, session, review_list_panel, 0.09, 0.05);
    store_engine_file(session.data_file, session.engine_name, s.current_record);
}

// [SECTION] Save or delete

void maintain_record(MechanismState& s, Session& session) {
    Panel& p = maintenance_panel;
    clear_device();
    fill_panel(p, 0.15, 0.4, 0.7, 0.4, WHITE, RED);
    panel_printf(p, 0.3, 0.8, "ENGINE:  %s", s.current_record.name);
    panel_printf(p, 0.05, 0.5, "SAVE RECORD (S), DELETE RECORD (D), or CANCEL (C)");
    char choice = read_answer_warn("SDC");
    if (choice == 'S') {
        ask_for_new_name(s, session, p, 0.3, 0.2);
        store_engine_file(session.data_file, session.engine_name, s.current_record);
    } else if (choice == 'D') {
        panel_printf(p, 0.05, 0.2, "Are you sure? key A to abort, D to proceed with deletion");
        // Only the file changes; current_record keeps its contents in memory. Choosing C passes
        // both branches and does nothing.
        if (read_answer_warn("AD") == 'D')
            delete_engine_file(session.data_file, session.engine_name, ENGINE_TEMP_FILE);
        session.new_engine_flag = 0;
    }
}

// Repeats the opening steps of the review in the same order, panel after schematic, but stops
// before the field entry.
void draw_first_review_item(MechanismState& s, Session& session) {
    begin_review(s, session);
    draw_mechanism_schematic();
    fill_panel(review_edit_panel, 0.05, 0.74, 0.9, 0.25, WHITE, RED);
    draw_item_prompt(s, session, 0);
}

void set_record_name(EngineRecord& record, const char* name) {
    copy_name(record.name, name);
}

// Closing also gives up the file's lock. A repeated call does nothing, but list, load, store and
// delete need a new selection first.
void close_record_file(Session& session) {
    close_engine_file(session.data_file);
}
