// workbench/indicator_run.h: the indicator cards of the engine in hand: the ideal cards' steam
// and cylinder from its engine sheet, and what a recalculation gives the indicator panel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/notch_indicator.h"
#include "workbench/workbench_state.h"

// The ideal cards of the engine in hand from its sheet's cylinder and steam sections, its
// lengths in the units the workbench labels them with (else the sheet's); "" or why there are
// none.
// Writes: setup
std::string workbench_indicator_setup(const Workbench& w, IndicatorSetup& setup);
// The same, or none.
std::optional<IndicatorSetup> workbench_indicator(const Workbench& w);

// Whether two jobs' cards would come out the same.
bool same_indicator(const std::optional<IndicatorSetup>& a, const std::optional<IndicatorSetup>& b);

// What the indicator panel shows of one recalculation of the live engine, in SI units.
struct IndicatorFigures {
    IndicatorSetup setup;              // what the cards were worked with
    CardTrace cards[2];                // both ends' ideal cards at the notch
    bool traced;                       // both could be traced: a port opens at each end
    double mean_effective_pressure[2]; // at the notch, the closed form of its events
    double imbalance_pct;              // of the two ends' work there
    // per setting of the sweep, in its order: each end's cut-off (% of stroke) and its ideal
    // card's mean effective pressure; NaN where the setting failed or misses an event
    std::vector<double> cut_off[2];
    std::vector<double> sweep_mep[2];
    std::vector<int> crank_direction; // of each setting: +1 forward gear, -1 back gear
};

// The live engine's (of these dimensions) cards at the notch, over its run's tables, and its
// sweep's ideal mean effective pressures from each setting's events.
std::shared_ptr<const IndicatorFigures>
indicate_recalculation(const IndicatorSetup& setup, const DimensionSet& dimensions,
                       const GearRun& notch, const std::vector<NotchFigures>& sweep);
