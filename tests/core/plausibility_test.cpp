// Tests of the checks that a gear can be built and that its figures mean something.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/notch.h"
#include "support/example_engines.h"

namespace {
// Keeps the order of the findings, so comparing the result with a list of lines checks their
// number, order and exact wording at once.
std::vector<std::string> texts(const std::vector<CheckFinding>& findings) {
    std::vector<std::string> out;
    for (const CheckFinding& f : findings)
        out.push_back(check_text(f));
    return out;
}
} // namespace

TEST(Plausibility, ExampleEnginesPassTheDimensionChecks) {
    for (const ExampleEngine& e : example_engines()) {
        std::vector<CheckFinding> findings;
        check_dimensions(e.dimensions, findings);
        // The message after << is evaluated only when the expectation fails, that is when findings
        // has an element; front() is therefore never called on an empty vector here.
        EXPECT_TRUE(findings.empty()) << e.name << ": " << check_text(findings.front());
    }
}

TEST(Plausibility, DimensionsThatMakeTheFiguresMeaningless) {
    struct Case {
        const char* engine;
        const char* field;
        double value;
        // The complete list expected, not a selection: an empty one means the value must pass
        // without any finding.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Atlantic", "stroke", 0, {"stroke is 0: it must be greater than 0"}},
        {"Atlantic", "port_width", -2, {"port_width is -2: it must be greater than 0"}},
        {"Atlantic", "admission_sign", 2, {"admission_sign is 2: it must be 1 or -1"}},
        {"Mogul", "radius_rod_support", 0, {"radius_rod_support is 0: it must be 1 or -1"}},
        {"Atlantic",
         "combination_lever_top",
         40,
         {"combination_lever_length - combination_lever_top is 0: it must be greater than 0"}},
        {"Pacific 5in",
         "suspension_link_length",
         -54,
         {"suspension_link_length is -54: it must be greater than 0"}},
        // a suspension link that the arrangement does not use is no fault
        {"Atlantic", "suspension_link_length", -54, {}},
        {"Atlantic", "drop_link_length", -10, {}}, // a drop link may reach up
        {"Atlantic", "exhaust_lap", -0.1, {}},     // exhaust clearance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.field);
        // A fresh copy for each case, so that one changed value never carries over into the next.
        DimensionSet d = example_engine(c.engine).dimensions;
        dimension(d, dimension_index(c.field)) = c.value;
        std::vector<CheckFinding> findings;
        check_dimensions(d, findings);
        EXPECT_EQ(texts(findings), c.lines);
        // In this table every finding expected is one that makes the figures meaningless, so the
        // flag must be set exactly when there are lines.
        EXPECT_EQ(any_meaningless(findings), !c.lines.empty());
    }
}

TEST(Plausibility, ChecksOfOneSetting) {
    DimensionSet atlantic = example_engine("Atlantic").dimensions;
    struct Case {
        double angle;
        // First the greatest link swing in degrees, then the slot's half length. At 20 deg the
        // link swings 24.27 and the die block stands 7.4121 out: a limit of 20 is exceeded and 25
        // is not, a half length of 7 is too short and 7.5 is enough. A half length of 0 switches
        // the slot check off, or the {20, 0} case would report the die block as well.
        CheckLimits limits;
        std::vector<std::string> lines;
        // Stated separately from the lines because a finding may be a mere warning: over-travel,
        // excess swing and a passed toggle leave the figures valid, while a die block beyond the
        // end of its slot does not.
        bool meaningless;
    };
    const Case cases[] = {
        {20, {}, {}, false},
        {-20,
         {},
         {"head end maximum valve opening 2.3589 exceeds port_width 2.0000: the valve "
          "over-travels by 0.3589",
          "crank end maximum valve opening 2.6377 exceeds port_width 2.0000: the valve "
          "over-travels by 0.6377"},
         false},
        {20,
         {20, 0},
         {"link angle 24.27 deg: the link swings beyond the limit of 20 deg either way"},
         false},
        {20,
         {25, 7},
         {"die block 7.4121 from the link pivot along the slot: beyond the slot's "
          "half length 7.0000"},
         true},
        {20, {25, 7.5}, {}, false},
        {50,
         {},
         {"head end maximum valve opening 2.3994 exceeds port_width 2.0000: the valve "
          "over-travels by 0.3994",
          "crank end maximum valve opening 2.9555 exceeds port_width 2.0000: the valve "
          "over-travels by 0.9555",
          "lifting arm 2.77 deg past its toggle (square to the radius rod): it must stay "
          "short of it"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        NotchFigures n =
            calculate_notch(record_of("Atlantic", atlantic), AXLE_LINE, c.angle, c.limits);
        // The order is part of what is tested: at 50 deg the head end comes first, then the crank
        // end, then the lifting arm.
        EXPECT_EQ(texts(n.checks), c.lines);
        EXPECT_EQ(any_meaningless(n.checks), c.meaningless);
    }
}

// A length more than a thousand strokes is flagged, however it got there; one just within the
// bound, a negative offset within it, and the angle and switches are not.
TEST(Plausibility, LengthsAbsurdAgainstTheStrokeMakeTheFiguresMeaningless) {
    struct Case {
        const char* what;
        // An index into DIMENSIONS rather than a name; reordering that table would make these rows
        // change other dimensions than their descriptions say.
        int dimension;
        double value;
        bool flagged;
    } const cases[] = {
        {"a rod of 1e8", 0, 1e8, true},
        {"a rod of 1e240", 0, 1e240, true},
        {"a thousand strokes exactly", 0, 28000, false},
        {"just over", 0, 28000.001, true},
        {"a far negative offset", 3, -1e6, true},
        {"a negative offset within", 3, -27000, false},
        {"the backset, an angle", 8, 1e6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DimensionSet d = example_engine("Atlantic").dimensions;
        // The values in the table are built on this stroke: 1000 * 28 = 28000 is the last length
        // allowed, 28000.001 is over it, and -27000 is within it by magnitude. With another stroke
        // the cases would no longer sit at the bound, so the test stops here.
        ASSERT_EQ(d.stroke, 28);
        dimension(d, c.dimension) = c.value;
        std::vector<CheckFinding> findings;
        check_dimensions(d, findings);
        // Counts this one kind of finding, since the same value may also trip other checks that
        // are not the subject here.
        int absurd = 0;
        for (const CheckFinding& f : findings)
            if (f.kind == CHECK_ABSURD_LENGTH) {
                ++absurd;
                EXPECT_TRUE(f.meaningless);
                EXPECT_EQ(f.name, DIMENSIONS[c.dimension].name);
                EXPECT_TRUE(is_dimension_check(f));
            }
        // Exactly one finding for the one changed length, which also shows that no unchanged
        // dimension of the engine is taken for absurd.
        EXPECT_EQ(absurd, c.flagged ? 1 : 0);
    }
}
