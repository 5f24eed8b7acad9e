// displays/start_screens.h: the title screen and the "please wait" screen before a calculation.
// Graphics must be started.
#pragma once

// The title screen, shown for five seconds.
void show_title_screen();

// " Calculation proceeding  -  please wait " on a light grey screen, for two seconds.
void show_please_wait();
