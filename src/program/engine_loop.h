// program/engine_loop.h: one engine after another, from the selection to the menu, and quit.
#pragma once

#include "core/state.h"
#include "records/dialogues.h"

// Runs the engines until the user quits, then writes valve.bin and ends the program. The one
// state and session of the run carry everything over from one engine to the next.
[[noreturn]] void run_engines(MechanismState& s, Session& session);
