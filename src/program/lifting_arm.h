// program/lifting_arm.h: where the lifting arm stands for the calculation of an engine.
#pragma once

// Constructs mid gear, takes the lifting-arm angle relative to mid gear, chooses the sense of
// crank rotation, solves position 0 and shows the die deflection. Expects position_index 0.
void set_lifting_arm();
