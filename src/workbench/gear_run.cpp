// workbench/gear_run.cpp: runs the calculation for the workbench and copies out its figures.
// Needs the whole calculation of core/; the only file of the workbench that reaches it.
#include "workbench/gear_run.h"

#include <cstring>
#include <memory>

#include "core/calculation.h"
#include "core/summary_lines.h"

namespace {
EngineRecord engine_of(const DimensionSet& dimensions) {
    EngineRecord engine{};
    engine.dimensions = dimensions;
    return engine;
}
} // namespace

NotchFigures run_setting(const DimensionSet& dimensions, const CylinderLine& line, double angle_deg,
                         const CheckLimits& limits, const CrankSideTables* tables) {
    return calculate_notch(engine_of(dimensions), line, angle_deg, limits, tables);
}

int setting_direction(double angle_deg) {
    return direction_for_angle(radians_by_factor(angle_deg));
}

bool same_line(const CylinderLine& a, const CylinderLine& b) {
    return std::memcmp(&a.inclination_deg, &b.inclination_deg, sizeof a.inclination_deg) == 0 &&
           std::memcmp(&a.offset, &b.offset, sizeof a.offset) == 0;
}

bool holds_gear_table(const CrankSideTables& tables, const DimensionSet& dimensions,
                      const CylinderLine& line, int direction) {
    const CrankSideTable& table = table_for_direction(tables, direction);
    return table.direction == direction && same_dimensions(table.dimensions, dimensions) &&
           same_line(table.line, line);
}

void make_gear_table(const DimensionSet& dimensions, const CylinderLine& line, int direction,
                     CrankSideTables& tables) {
    make_crank_side_table_of(engine_of(dimensions), line, static_cast<int16_t>(direction),
                             table_for_direction(tables, direction));
}

void run_gear(const DimensionSet& dimensions, const CylinderLine& line, double angle_deg,
              GearRun& out, const CheckLimits& limits, const CrankSideTables* tables) {
    // a fresh state for every run, as calculate_notch makes one, so that a construction that
    // fails keeps nothing of an earlier one and runs on different threads share nothing
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    s.current_record.dimensions = dimensions;
    s.cylinder_line = line;
    calculate_and_centre(s, angle_deg, tables);
    out.line = s.cylinder_line;
    out.figures = notch_figures_of_run(s, angle_deg, limits);
    for (int i = 0; i < POSITION_COUNT; ++i) {
        std::memcpy(out.point_x[i], s.point_x[i], sizeof out.point_x[i]);
        std::memcpy(out.point_y[i], s.point_y[i], sizeof out.point_y[i]);
        out.position_failure[i] = s.run_report.position[i];
    }
    out.mid_gear_failure = s.run_report.mid_gear;
    std::memcpy(out.valve, s.valve_travel, sizeof out.valve);
    std::memcpy(out.piston, s.piston_travel, sizeof out.piston);
    out.mid_gear_angle_deg = s.mid_gear_angle_deg;
    out.eccentric_rod_length = s.eccentric_rod_length;
    out.return_crank_length = s.return_crank_length;
    out.link_foot_angle_deg = summary_degrees(s.link_foot_angle);
}
