// records/dialogues.h: the engine dialogues: selection, review, save or delete, close and the
// lifting-arm adjustment, all through one entry.
#pragma once

#include <cstdint>

#include "core/state.h"

enum DialogueMode : int16_t {
    REVIEW_DIALOGUE = 0,
    SELECTION_DIALOGUE = 1,
    MAINTENANCE_DIALOGUE = 2,
    CLOSE_DIALOGUE = 3,
    ADJUSTMENT_DIALOGUE = 4,
};

extern char engine_name[ENGINE_NAME_SIZE]; // the name the record file commands act on
extern int16_t new_engine_flag;            // 1 after the selection created a new record

// Runs one dialogue; any other mode does nothing.
void engine_dialogue(int16_t mode);

// The review's first entry above the schematic, as it waits for the value (no key is read).
void draw_first_review_item();

// Copies name and its terminator into the name field of current_record, at most 29 characters.
void set_record_name(const char* name);
