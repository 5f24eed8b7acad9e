// workbench/limit_spans.cpp: the settings of a sweep past a limit, as spans of the axis.
// Needs the checks of each setting's figures.
#include "workbench/limit_spans.h"

#include <cmath>

BeyondLimit limit_passed(const NotchFigures& n) {
    bool slot = false, toggle = n.gear.toggle_margin_deg < 0;
    for (const CheckFinding& f : n.checks) {
        slot = slot || f.kind == CHECK_LINK_SLOT;
        toggle = toggle || f.kind == CHECK_TOGGLE;
    }
    // a meaningless finding of the slot or the toggle is that limit, any other one a failure
    bool other_meaningless = false;
    for (const CheckFinding& f : n.checks)
        other_meaningless = other_meaningless ||
                            (f.meaningless && f.kind != CHECK_LINK_SLOT && f.kind != CHECK_TOGGLE);
    if (n.failed || other_meaningless || std::isnan(mean_cut_off(n))) return BeyondLimit::FAILED;
    if (slot) return BeyondLimit::LINK_SLOT;
    if (toggle) return BeyondLimit::TOGGLE;
    return BeyondLimit::NONE;
}

std::vector<LimitSpan> limit_spans(const std::vector<NotchFigures>& rows) {
    std::vector<LimitSpan> spans;
    const size_t count = rows.size();
    for (size_t k = 0; k < count; ++k) {
        const BeyondLimit limit = limit_passed(rows[k]);
        if (limit == BeyondLimit::NONE) continue;
        const double angle = rows[k].angle_deg;
        // halfway to each neighbour; the ends of the sweep are its own
        const double from = k == 0 ? angle : 0.5 * (rows[k - 1].angle_deg + angle);
        const double to = k + 1 == count ? angle : 0.5 * (angle + rows[k + 1].angle_deg);
        if (!spans.empty() && spans.back().limit == limit && spans.back().to_deg == from)
            spans.back().to_deg = to;
        else
            spans.push_back({from, to, limit});
    }
    return spans;
}

const char* limit_name(BeyondLimit limit) {
    switch (limit) {
    case BeyondLimit::FAILED:
        return "not placed";
    case BeyondLimit::LINK_SLOT:
        return "die past the slot's end";
    case BeyondLimit::TOGGLE:
        return "past the toggle";
    default:
        return "within the limits";
    }
}
