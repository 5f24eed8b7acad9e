// displays/schematic.h: the labelled drawing of the gear shown while dimensions are reviewed.
#pragma once

// Restarts graphics and draws the schematic in the lower part of the screen; leaves the line
// style solid and the drawing colour green.
void draw_mechanism_schematic();
