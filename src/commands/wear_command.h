// commands/wear_command.h: the gear with worn pins, notch by notch: the valve's worst-case
// envelope, the events and leads at its two edges, and the joints that cost the most travel.
#pragma once

#include "commands/events_command.h"
#include "commands/figure_output.h"

struct WearOptions {
    EventsOptions notches;    // the notches as events chooses them, and the output's form
    PinClearanceOptions pins; // over the sheet's pins section
    bool envelope = false;    // the envelope at every crank position instead of the events
};

// Runs the command; returns the exit status (0; 1 on bad input; 3 when a notch or its envelope
// could not be placed, a check made its figures meaningless or an asked cut-off was not found).
int run_wear_command(const WearOptions& options);
