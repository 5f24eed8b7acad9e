// design/setting_checks.cpp: the checks of many settings gathered by kind.
#include "design/setting_checks.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {
// How bad a finding is, to choose the one a line shows: the farthest past its limit.
double badness(const CheckFinding& f) {
    return f.kind == CHECK_TOGGLE ? -f.value : std::fabs(f.value);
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

bool any_row_meaningless(const std::vector<NotchFigures>& rows) {
    for (const NotchFigures& row : rows)
        if (any_meaningless(row.checks)) return true;
    return false;
}
