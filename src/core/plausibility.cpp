// core/plausibility.cpp: the checks that a gear can be built and that its figures mean
// something. Needs the dimensions and the figures of gear_figures.cpp; computes nothing.
#include "core/plausibility.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {
void check_positive(const DimensionSet& d, int k, std::vector<CheckFinding>& out) {
    double value = dimension(d, k);
    // The negated test catches NaN along with zero and negative values; value <= 0 would let NaN
    // through.
    if (!(value > 0)) out.push_back({CHECK_POSITIVE_LENGTH, true, DIMENSIONS[k].name, value, 0});
}

// Every length against the stroke, once the stroke itself is a length.
void check_against_stroke(const DimensionSet& d, std::vector<CheckFinding>& out) {
    // A stroke that is zero, negative, infinite or NaN is no measure for the others: against a
    // stroke of 0, every length other than 0 would be reported.
    if (!(d.stroke > 0) || !std::isfinite(d.stroke)) return;
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        if (DIMENSIONS[k].kind != DimensionKind::LENGTH) continue;
        const double value = dimension(d, k);
        // The size counts without its sign, and a length exactly at the limit passes. The negation
        // also reports a NaN length. The stroke goes in as the limit, and check_text puts the
        // ratio beside it.
        if (!(std::fabs(value) <= ABSURD_LENGTH_RATIO * d.stroke))
            out.push_back({CHECK_ABSURD_LENGTH, true, DIMENSIONS[k].name, value, d.stroke});
    }
}

void check_switch(const DimensionSet& d, int k, std::vector<CheckFinding>& out) {
    double value = dimension(d, k);
    // An exact comparison is right here, since 1 and -1 have exact doubles; 0.999 is reported, and
    // so is NaN.
    if (value != 1 && value != -1)
        out.push_back({CHECK_SWITCH, true, DIMENSIONS[k].name, value, 1});
}

// The lengths that need to be positive; those of the suspension link only count when the
// radius rod hangs from it.
void check_needs(const DimensionSet& d, DimensionNeed need, std::vector<CheckFinding>& out) {
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (DIMENSIONS[k].need == need) check_positive(d, k, out);
}

// The attribute lets the compiler check the arguments against the pattern, as it does for printf.
// It stands on a declaration of its own because GCC does not take it there on a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // Longer text is cut to 255 characters; vsnprintf still ends it with a zero.
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}
} // namespace

void check_dimensions(const DimensionSet& d, std::vector<CheckFinding>& findings) {
    // Findings are added after those already in the vector, which is not cleared, so one list can
    // gather the dimensions' findings and then the setting's.
    check_needs(d, DimensionNeed::POSITIVE, findings);
    if (d.radius_rod_support == -1)
        check_needs(d, DimensionNeed::POSITIVE_WHEN_SUSPENDED, findings);
    // the lever below its upper joints: from the valve-spindle joint to the foot (inside
    // admission) or from the radius-rod joint to the foot (outside)
    double foot = d.combination_lever_length - d.combination_lever_top;
    // A length of 30 with a top of 3 leaves a foot of 27 and passes; a top of 30 leaves 0 and is
    // reported. No single dimension is at fault, so the finding's name joins both with a minus
    // sign.
    if (!(foot > 0)) {
        std::string name = DIMENSIONS[dimension_of(&DimensionSet::combination_lever_length)].name;
        name += std::string(" - ") +
                DIMENSIONS[dimension_of(&DimensionSet::combination_lever_top)].name;
        findings.push_back({CHECK_POSITIVE_LENGTH, true, name, foot, 0});
    }
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (dimension_is_switch(k)) check_switch(d, k, findings);
    check_against_stroke(d, findings);
}

void check_setting(const DimensionSet& d, const ValveSummary& summary, const GearFigures& g,
                   double link_angle_min_deg, double link_angle_max_deg, const CheckLimits& limits,
                   std::vector<CheckFinding>& findings) {
    // Picks the end of the swing farther from zero but keeps its sign: from -24 to 22 degrees it
    // reports -24, so the text shows to which side the link goes too far.
    double swing = std::fabs(link_angle_min_deg) > std::fabs(link_angle_max_deg)
                       ? link_angle_min_deg
                       : link_angle_max_deg;
    if (std::fabs(swing) > limits.link_swing_deg)
        findings.push_back({CHECK_LINK_SWING, false, "link angle", swing, limits.link_swing_deg});

    const double openings[2] = {summary.max_opening_head_end, summary.max_opening_crank_end};
    const char* const names[2] = {"head end maximum valve opening",
                                  "crank end maximum valve opening"};
    // Without a positive port width there is nothing to compare with. An opening of 1.9 over a
    // port of 1.5 is reported as over-travel of 0.4; the figures still hold, so the finding is not
    // marked meaningless.
    for (int end = 0; end < 2; ++end)
        if (d.port_width > 0 && openings[end] > d.port_width)
            findings.push_back(
                {CHECK_PORT_OPENING, false, names[end], openings[end], d.port_width});

    double reach = std::fabs(g.die_offset_min) > std::fabs(g.die_offset_max) ? g.die_offset_min
                                                                             : g.die_offset_max;
    // A half length of 0 or less turns this check off. Unlike the swing and the opening, a die
    // block beyond its slot marks the figures as meaningless.
    if (limits.link_slot_half_length > 0 && std::fabs(reach) > limits.link_slot_half_length)
        findings.push_back(
            {CHECK_LINK_SLOT, true, "die block", reach, limits.link_slot_half_length});

    // The margin turns negative once the arm is past its toggle. The name holds the position that
    // the toggle is measured from, which check_text sets in brackets, and the text drops the sign:
    // -3.5 reads as 3.50 deg past.
    if (g.toggle_margin_deg < 0)
        findings.push_back({CHECK_TOGGLE, false,
                            d.radius_rod_support == 1 ? "square to the radius rod"
                                                      : "in line with the suspension link",
                            g.toggle_margin_deg, 0});
}

std::string check_text(const CheckFinding& f) {
    const char* name = f.name.c_str();
    // Each pattern must fit the arguments in its own case, as value and limit mean different
    // things from kind to kind.
    switch (f.kind) {
    case CHECK_POSITIVE_LENGTH:
        return format("%s is %.6g: it must be greater than %g", name, f.value, f.limit);
    case CHECK_SWITCH:
        return format("%s is %.6g: it must be 1 or -1", name, f.value);
    case CHECK_LINK_SWING:
        return format("%s %.2f deg: the link swings beyond the limit of %g deg either way", name,
                      f.value, f.limit);
    case CHECK_PORT_OPENING:
        return format("%s %.4f exceeds port_width %.4f: the valve over-travels by %.4f", name,
                      f.value, f.limit, f.value - f.limit);
    case CHECK_LINK_SLOT:
        return format("%s %.4f from the link pivot along the slot: beyond the slot's half length "
                      "%.4f",
                      name, f.value, f.limit);
    case CHECK_TOGGLE:
        return format("lifting arm %.2f deg past its toggle (%s): it must stay short of it",
                      -f.value, name);
    case CHECK_ABSURD_LENGTH:
        return format("%s is %.6g: more than %g times the stroke %.6g, which no engine has", name,
                      f.value, ABSURD_LENGTH_RATIO, f.limit);
    }
    // Reached only by a kind that has no case above; its text is then the bare name.
    return name;
}

std::string finding_text(const CheckFinding& f) {
    return check_text(f) + (f.meaningless ? " (the figures are meaningless)" : "");
}

// These are the kinds that check_dimensions adds. A new kind added there belongs here too, or its
// findings will be taken for the setting's.
bool is_dimension_check(const CheckFinding& f) {
    return f.kind == CHECK_POSITIVE_LENGTH || f.kind == CHECK_SWITCH ||
           f.kind == CHECK_ABSURD_LENGTH;
}

bool any_meaningless(const std::vector<CheckFinding>& findings) {
    // One such finding is enough; an empty list gives false.
    for (const CheckFinding& f : findings)
        if (f.meaningless) return true;
    return false;
}
