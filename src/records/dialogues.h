// records/dialogues.h: the engine dialogues of the record file: selection, review, save or
// delete and close, one function each (engine_dialogue over them by mode is the program's).
#pragma once

#include <cstdint>

#include "core/state.h"
#include "records/engine_file.h"

// What the dialogues carry from one engine to the next beside the mechanism state; all zero
// at program start.
struct Session {
    char engine_name[ENGINE_NAME_SIZE]; // the name the record file commands act on
    int16_t new_engine_flag;            // 1 after the selection created a new record
    EngineFile data_file;               // open from the selection to the close, and locked
};

// Opens the data file, lists its engines and loads the chosen one (a new name makes an empty
// record and raises new_engine_flag).  Writes: current_record, session.engine_name
void select_engine(MechanismState& s, Session& session);
// Reviews (and for a new engine first asks for) the dimensions, and offers to save them.
// Writes: edit_dimensions, current_record, session
void review_dimensions(MechanismState& s, Session& session);
// Saves (perhaps under a new name) or deletes the engine's record.
// Writes: current_record.name, session
void maintain_record(MechanismState& s, Session& session);
// Closes the engine data file.  Writes: session.data_file
void close_record_file(Session& session);
// The review's first entry above the schematic, as it waits for the value (no key is read).
// Writes: edit_dimensions, session.engine_name
void draw_first_review_item(MechanismState& s, Session& session);

// Copies name and its terminator into the name field of record, at most 29 characters.
void set_record_name(EngineRecord& record, const char* name);
