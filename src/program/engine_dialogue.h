// program/engine_dialogue.h: the engine dialogues by mode: those of the record file and the
// lifting-arm adjustment, which belongs to the program's run.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "records/dialogues.h"

enum DialogueMode : int16_t {
    REVIEW_DIALOGUE = 0,
    SELECTION_DIALOGUE = 1,
    MAINTENANCE_DIALOGUE = 2,
    CLOSE_DIALOGUE = 3,
    ADJUSTMENT_DIALOGUE = 4,
};

// Runs the dialogue of one mode; any other mode does nothing.
void engine_dialogue(MechanismState& s, Session& session, int16_t mode);
