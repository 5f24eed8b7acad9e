// commands/figure_output.cpp: units, check limits, check warnings and the JSON of one
// cylinder end, for every batch command that shows the designer's figures.
#include "commands/figure_output.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "commands/command_support.h"
#include "commands/events_command.h"

namespace {
struct UnitName {
    const char* option; // as --units takes it
    const char* short_name;
    const char* long_name;
};
constexpr UnitName UNIT_NAMES[] = {{"in", "in", "inches"}, {"mm", "mm", "millimetres"}};

bool read_limit(const std::string& text, const char* option, double& value) {
    if (text.empty()) return true;
    if (parse_decimal(text, value) && value > 0) return true;
    std::fprintf(stderr, "valvegear: %s needs a positive number, not '%s'\n", option, text.c_str());
    return false;
}

std::string warning_line(const CheckFinding& f) {
    return "warning: " + finding_text(f);
}

// How bad a finding is, to choose the one a line shows: the farthest past its limit.
double badness(const CheckFinding& f) {
    return f.kind == CHECK_TOGGLE ? -f.value : std::fabs(f.value);
}

bool is_dimension_check(const CheckFinding& f) {
    return f.kind == CHECK_POSITIVE_LENGTH || f.kind == CHECK_SWITCH;
}

// The findings of one kind over the rows: the worst, and the settings it holds at.
struct FindingGroup {
    CheckFinding worst;
    std::vector<double> angles_deg; // of the settings it holds at, in order
};

// Where a check fails: "-20, 25 deg" for a few settings, "-20 to 25 deg" for more.
std::string angles_text(const std::vector<double>& angles) {
    char text[48];
    std::string out;
    if (angles.size() <= 3) {
        for (size_t k = 0; k < angles.size(); ++k) {
            std::snprintf(text, sizeof text, "%s%g", k ? ", " : "", angles[k]);
            out += text;
        }
    } else {
        std::snprintf(text, sizeof text, "%g to %g", angles.front(), angles.back());
        out = text;
    }
    return out + " deg";
}
} // namespace

void add_figure_options(CLI::App* command, FigureOptions& options, bool checks) {
    command->add_option("--units", options.units,
                        "Label the lengths as in (inches) or mm (millimetres); never converted");
    if (!checks) return;
    command->add_option("--link-slot", options.link_slot,
                        "Half length of the link slot: warn when the die runs beyond its end");
    command->add_option("--link-swing-limit", options.link_swing,
                        "Largest link angle either way before a warning, deg (default 25)");
}

bool read_figure_options(const FigureOptions& options, FigureUnits& units, CheckLimits& limits) {
    if (!options.units.empty()) {
        const UnitName* found = nullptr;
        for (const UnitName& u : UNIT_NAMES)
            if (options.units == u.option) found = &u;
        if (found == nullptr) {
            std::fprintf(stderr, "valvegear: --units must be in or mm, not '%s'\n",
                         options.units.c_str());
            return false;
        }
        units = {found->short_name, found->long_name};
    }
    return read_limit(options.link_slot, "--link-slot", limits.link_slot_half_length) &&
           read_limit(options.link_swing, "--link-swing-limit", limits.link_swing_deg);
}

void add_full_gear_options(CLI::App* command, FullGearOptions& options) {
    command->add_option("--range", options.range,
                        "The lifting arm's range BACK:FORWARD, deg: full gear at its ends");
    command->add_option("--link-slot", options.link_slot,
                        "Half length of the link slot: full gear where the die meets its end");
}

bool read_full_gear_options(const FullGearOptions& options, NotchingLimits& limits) {
    if (!options.range.empty() && !parse_range(options.range, limits)) return false;
    return read_limit(options.link_slot, "--link-slot", limits.checks.link_slot_half_length);
}

bool full_gear_known(const NotchingLimits& limits) {
    if (limits.range_given || limits.checks.link_slot_half_length > 0) return true;
    std::fprintf(stderr, "valvegear: --cutoffs: full gear needs --range BACK:FORWARD or "
                         "--link-slot HALF_LENGTH: the data file does not say how far "
                         "the lifting arm turns\n");
    return false;
}

std::string finding_text(const CheckFinding& f) {
    return check_text(f) + (f.meaningless ? " (the figures are meaningless)" : "");
}

void warn_checks(const std::vector<CheckFinding>& findings) {
    for (const CheckFinding& f : findings)
        std::fprintf(stderr, "%s\n", warning_line(f).c_str());
}

std::vector<SettingCheckLine> setting_check_lines(const std::vector<NotchFigures>& rows,
                                                  const char* what) {
    std::vector<std::string> order; // kinds in the order first seen
    std::map<std::string, FindingGroup> groups;
    for (const NotchFigures& row : rows)
        for (const CheckFinding& f : row.checks) {
            std::string key = std::to_string(f.kind) + " " + f.name;
            auto [it, fresh] = groups.insert({key, FindingGroup{f, {}}});
            if (fresh) order.push_back(key);
            FindingGroup& g = it->second;
            if (badness(f) > badness(g.worst)) g.worst = f;
            g.angles_deg.push_back(row.angle_deg);
        }
    std::vector<SettingCheckLine> lines;
    for (const std::string& key : order) {
        const FindingGroup& g = groups[key];
        std::string line = finding_text(g.worst);
        if (!is_dimension_check(g.worst)) { // a dimension fails at every setting alike
            char where[96];
            std::snprintf(where, sizeof where,
                          " (%sat %zu of %zu %s: ", g.angles_deg.size() > 1 ? "the worst, " : "",
                          g.angles_deg.size(), rows.size(), what);
            line += where + angles_text(g.angles_deg) + ")";
        }
        lines.push_back({g.worst, line});
    }
    return lines;
}

void warn_setting_checks(const std::vector<NotchFigures>& rows, const char* what) {
    for (const SettingCheckLine& line : setting_check_lines(rows, what))
        std::fprintf(stderr, "warning: %s\n", line.text.c_str());
}

bool any_row_meaningless(const std::vector<NotchFigures>& rows) {
    for (const NotchFigures& row : rows)
        if (any_meaningless(row.checks)) return true;
    return false;
}

std::string csv_number(double value) {
    if (!std::isfinite(value)) return "";
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

nlohmann::ordered_json end_figures_json(const NotchFigures& notch, bool head_end) {
    nlohmann::ordered_json out = cylinder_end_json(notch.events, notch.summary, head_end);
    const EndFigures& e = head_end ? notch.gear.head_end : notch.gear.crank_end;
    out["port_opening"] = json_number(e.port_opening);
    out["over_travel"] = json_number(e.over_travel);
    out["admission_deg"] = json_number(e.admission_deg);
    out["cut_off_deg"] = json_number(e.cut_off_deg);
    out["exhaust_deg"] = json_number(e.exhaust_deg);
    out["compression_deg"] = json_number(e.compression_deg);
    out["admission_piston"] = json_number(e.admission_piston);
    out["cut_off_piston"] = json_number(e.cut_off_piston);
    out["exhaust_piston"] = json_number(e.exhaust_piston);
    out["compression_piston"] = json_number(e.compression_piston);
    return out;
}

nlohmann::ordered_json checks_json(const std::vector<CheckFinding>& findings) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const CheckFinding& f : findings)
        out.push_back({{"text", check_text(f)},
                       {"name", f.name},
                       {"value", json_number(f.value)},
                       {"limit", json_number(f.limit)},
                       {"meaningless", f.meaningless}});
    return out;
}
