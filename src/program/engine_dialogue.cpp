// program/engine_dialogue.cpp: one dialogue by its mode.
// Needs the record dialogues and the lifting-arm adjustment.
#include "program/engine_dialogue.h"

#include "program/lifting_arm.h"

void engine_dialogue(MechanismState& s, Session& session, int16_t mode) {
    switch (static_cast<uint16_t>(mode)) {
    case REVIEW_DIALOGUE:
        review_dimensions(s, session);
        break;
    case SELECTION_DIALOGUE:
        select_engine(s, session);
        break;
    case MAINTENANCE_DIALOGUE:
        maintain_record(s, session);
        break;
    case CLOSE_DIALOGUE:
        close_record_file(session);
        break;
    case ADJUSTMENT_DIALOGUE:
        adjust_lifting_arm(s);
        break;
    default:
        break;
    }
}
