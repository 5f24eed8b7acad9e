// program/engine_loop.h: one engine after another, from the selection to the menu, and quit.
#pragma once

// Runs the engines until the user quits, then writes valve.bin and ends the program.
[[noreturn]] void run_engines();
