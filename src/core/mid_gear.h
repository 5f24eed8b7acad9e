// core/mid_gear.h: sets out the gear in mid gear for the engine in hand.
#pragma once

// Writes the mid-gear values and returns mid_gear_angle (radians).
double compute_mid_gear();
