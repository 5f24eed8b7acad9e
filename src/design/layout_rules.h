// design/layout_rules.h: the designer's rules for laying the gear out, each measured on the
// engine, judged against its target, and answered by the change of one dimension that meets it.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "core/state.h"

constexpr double LAYOUT_DEFAULT_LINK_SWING_DEG = 25;

// What the rules read: the engine and what its sheet knows beyond the 24 dimensions.
struct LayoutInput {
    EngineRecord engine;
    double inclination_deg = 0; // the line of stroke's rise; "upright" is square to it
    double offset = 0;          // the line of stroke from the axle centre, + on the +y side
    bool range_given = false;   // the reverser's range is known
    double back_deg = 0;        // its end above mid gear (negative)
    double forward_deg = 0;     // its end below mid gear
    double link_swing_limit_deg = LAYOUT_DEFAULT_LINK_SWING_DEG;
    double slot_half_length = 0; // 0: not known
    double wanted_lead = NAN;    // NaN: not given
};

// The rules' input from a sheet: its cylinder, range, limits, link and wanted lead where it
// has them.
LayoutInput layout_input_of(const EngineSheet& sheet);

// The line of stroke the gear of the input runs on.
CylinderLine layout_line(const LayoutInput& input);

// How a rule compares its value with the target.
enum class RuleSense {
    NEAR,     // within the tolerance of the target either way
    AT_MOST,  // no more than the target
    AT_LEAST, // no less than the target
};

enum class RuleVerdict { HOLDS, FAILS, NOT_CHECKED };

// The change of one quantity, the others held, that meets a rule.
struct RuleChange {
    bool found = false;
    std::string quantity; // a dimension's field name, or the sheet's field
    int dimension = -1;   // its index in DimensionSet; -1 for a sheet's field
    double from = NAN;
    double to = NAN;
    std::string note; // why none was found
};

struct RuleFinding {
    const char* key = "";    // e.g. "lever_upright"
    const char* title = "";  // what the rule asks, in the designer's words
    const char* unit = "";   // "deg" or "length"
    const char* effect = ""; // what the change does: "sets it upright"
    RuleSense sense = RuleSense::NEAR;
    double value = NAN; // measured
    double target = NAN;
    double tolerance = 0; // NEAR only
    RuleVerdict verdict = RuleVerdict::NOT_CHECKED;
    std::string reason; // NOT_CHECKED: what is missing; else how it was measured
    RuleChange change;  // FAILS only
};

struct LayoutCheck {
    bool placed = false; // the gear could be calculated where the rules measure it
    std::string failure; // why not
    std::vector<RuleFinding> findings;
};

// Measures every rule and finds the change for each that fails, the searches on up to
// threads threads (0: every core). Same input, same result, whatever the threads.
LayoutCheck check_layout(const LayoutInput& input, int threads = 0);

// The value one rule measures (by its key) on the input; NaN when it cannot be measured.
double rule_value(const LayoutInput& input, const std::string& key);

// Whether every rule that was checked holds (and the gear was placed).
bool layout_holds(const LayoutCheck& check);

// A rule the calculation's model builds in, so that no gear can break it.
struct BuiltInRule {
    const char* title;
    const char* how; // how the model makes it so
};
extern const BuiltInRule BUILT_IN_RULES[];
extern const int BUILT_IN_RULE_COUNT;

// [SECTION] The figures of one crank position of a run

// The lever's lean at position i, degrees from square to the line of stroke; positive when
// its top leans towards the cylinder.
double lever_lean(const MechanismState& s, int i, double inclination_deg);
// The union link's rise from the drop-link foot to the lever foot, degrees from the line of
// stroke.
double union_angle(const MechanismState& s, int i, double inclination_deg);
// The link's turn from its mid position at position i, radians.
double link_turn(const MechanismState& s, int i);
// The angle between the eccentric rod and the link tail at the eccentric-rod pin, degrees.
double rod_to_tail(const MechanismState& s, int i);
// The mean of figure at the revolution's crossings of along through zero (position 179 to 0
// included), each interpolated linearly between the positions either side; NaN for none.
double mean_at_crossings(const std::function<double(int)>& along,
                         const std::function<double(int)>& figure);

// [SECTION] The rules' figures, for the synthesis and the tests

// The running notches: the forward and back notches of these mean cut-offs, in % of stroke.
constexpr double RUNNING_CUT_OFFS[] = {15, 25};
constexpr double TOGGLE_MARGIN_DEG = 10;           // the lifting arm this far short of its toggle
constexpr double LEVER_TOLERANCE_DEG = 1;          // the lever's lean and the evenness of its swing
constexpr double UNION_TOLERANCE_DEG = 2;          // the union link's angles
constexpr double LINK_EVEN_TOLERANCE_DEG = 1;      // the link's swing either way of mid
constexpr double ROD_SQUARE_TOLERANCE_DEG = 20;    // the rod keeps cos 20 deg = 94 % of its pull
constexpr double RADIUS_ROD_DROP_SLOPE = 1.0 / 25; // the drop over the radius rod's length
constexpr double DIE_SLIP_OF_STROKE = 0.02;        // die slip in the running notches
constexpr double LEAD_TOLERANCE = 0.1;             // of the wanted lead

// The lead the combination lever gives: lever ratio x crank radius - steam lap, where the
// ratio is the top section over the lever from the radius-rod joint to the foot.
double lever_lead(const DimensionSet& d);
// The combination lever's ratio: the top section over the radius-rod joint to the foot.
double lever_ratio(const DimensionSet& d);
