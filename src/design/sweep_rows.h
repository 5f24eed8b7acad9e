// design/sweep_rows.h: one engine calculated at a range of lifting-arm settings, on the
// threads at hand, each setting from a fresh start.
#pragma once

#include <vector>

#include "core/gear_condition.h"
#include "core/notch.h"
#include "core/state.h"

// Everything the sweep reports for one lifting-arm setting: the figures of calc.
using SweepRow = NotchFigures;

// Whether the linkage could not be placed at some setting of the rows.
bool any_setting_failed(const std::vector<SweepRow>& rows);

// Calculates the engine on its line of stroke at one setting on a fresh mechanism state, as
// calc does.
SweepRow calculate_sweep_row(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                             const CheckLimits& limits = {});
// The same at every setting, the rows in the order of the settings, calculated on up to
// threads threads at once (0: every core) with the crank side read from tables made once for
// the engine: the same rows to the bit whatever the number of threads.
// Every row is the gear in condition (as drawn when not given).
std::vector<SweepRow> calculate_sweep_rows(const EngineRecord& engine, const CylinderLine& line,
                                           const std::vector<double>& settings,
                                           const CheckLimits& limits = {}, int threads = 0,
                                           const GearCondition& condition = {});
