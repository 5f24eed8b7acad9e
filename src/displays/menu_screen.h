// displays/menu_screen.h: the six-choice menu as it waits for a key, and its blanking.
// Drawn by the menu of the interactive program and by the rendered screens.
#pragma once

// The menu panel with its six choices.
void draw_menu();

// The menu area takes the background colour before a display draws over the screen.
void blank_menu();
// The screen after the run, as the menu leaves it for a display: cleared, light grey, the menu
// drawn and then blanked (for the rendered screens and the animation's frames).
void prepare_menu_screen();
