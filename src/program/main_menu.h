// program/main_menu.h: the six-choice menu after an engine's calculation.
#pragma once

// Dispatches keys until another engine (5) or quit (6) is chosen; quit_requested tells which.
void main_menu();

// The menu as it waits for a key, and the blanking before a display draws.
void draw_menu();
void blank_menu();
