// design/sweep_rows.cpp: the engine at many settings, in parallel.
// Needs calculate_notch and the crank side's tables of core/, and run_parallel.
#include "design/sweep_rows.h"

#include <algorithm>
#include <memory>

#include "core/parallel.h"

// Calculates notch figures for one lifting-arm setting or for many at once. The single-row call
// goes straight to calculate_notch, while the range call first prepares crank-side tables shared
// by its jobs, then fills one row per setting in parallel. A failed setting stays in the rows with
// its flag set, so callers test for it afterwards.
bool any_setting_failed(const std::vector<SweepRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const SweepRow& r) { return r.failed; });
}

SweepRow calculate_sweep_row(const EngineRecord& engine, const CylinderLine& line, double angle_deg,
                             const CheckLimits& limits) {
    return calculate_notch(engine, line, angle_deg, limits);
}

std::vector<SweepRow> calculate_sweep_rows(const EngineRecord& engine, const CylinderLine& line,
                                           const std::vector<double>& settings,
                                           const CheckLimits& limits, int threads,
                                           const GearCondition& condition) {
    // a direction's crank-side table pays for itself from its second setting on
    int forward = 0;
    // Each true comparison adds 1, and the rest count as backward: settings -20, 10 and 20 with
    // two forward ask for the forward table only.
    for (double angle : settings)
        forward += direction_for_angle(radians_by_factor(angle)) > 0;
    int backward = static_cast<int>(settings.size()) - forward;
    auto tables = std::make_unique<CrankSideTables>();
    make_condition_tables(engine, line, condition, *tables, forward >= 2, backward >= 2);
    // Sized beforehand so that each job writes only its own element, which needs no lock and keeps
    // the order of the settings.
    std::vector<SweepRow> rows(settings.size());
    run_parallel(static_cast<int>(settings.size()), threads > 0 ? threads : available_cores(),
                 [&](int i) {
                     auto k = static_cast<size_t>(i);
                     rows[k] = calculate_notch_in_condition(engine, line, settings[k], condition,
                                                            limits, tables.get());
                 });
    return rows;
}
