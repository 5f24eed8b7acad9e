// commands/calc_command.cpp: the batch calculation (to be written).
#include "commands/calc_command.h"

int run_calc_command(const CalcOptions&) { return 1; }
