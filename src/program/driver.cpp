// program/driver.cpp: the program's outer loop, from the title screen to quit.
// Needs the platform back ends, the dialogues, the lifting-arm setting and the menu.
#include "program/driver.h"

#include <cstdio>

int run_interactive(const InteractiveOptions&) {
    std::fputs("valvegear: the interactive program is not built yet; try 'valvegear calc --help'\n",
               stderr);
    return 1;
}
