// program/main_menu.h: the six-choice menu after an engine's calculation.
#pragma once

#include "core/state.h"
#include "records/dialogues.h"

// Dispatches keys until another engine (5) or quit (6) is chosen; quit_requested tells which.
void main_menu(MechanismState& s, Session& session);

// Choice 2: computes the summary of the last run and shows its screen until a key.
// Writes: valve_events
void show_summary(MechanismState& s);
