// Synthesis tests: a first gear from the requirements of each example engine, near the
// example's cut-offs and passing every rule; requirements that conflict, each refused with
// what conflicts; the harmonic estimate worked by hand.
#include "design/synthesis.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "core/notch.h"
#include "design/root_search.h"
#include "support/example_engines.h"

namespace {
// What the designer of an example engine asked for: its dimensions that are requirements,
// and its valve travel and lead in forward full gear, the end of its range.
Requirements requirements_of(const ExampleEngine& e) {
    const DimensionSet& d = e.dimensions;
    NotchFigures full = calculate_notch(record_of(e.name), AXLE_LINE, e.range_to_deg);
    Requirements r;
    r.name = e.name + " designed";
    r.stroke = d.stroke;
    r.connecting_rod = d.connecting_rod_length;
    r.lap = d.steam_lap;
    r.exhaust_lap = d.exhaust_lap;
    r.port = d.port_width;
    r.lead = full.summary.lead_head_end;
    r.travel = full.gear.valve_travel;
    r.inside_admission = d.admission_sign == 1;
    r.die_in_slot = d.radius_rod_support == 1;
    r.valve_height = d.valve_spindle_height;
    r.link_x = d.link_pivot_x;
    r.back_deg = e.range_from_deg;
    r.forward_deg = e.range_to_deg;
    return r;
}

TEST(Synthesis, EachExampleEngineDesignedFromItsRequirementsCutsOffAsItDoesAndPassesTheRules) {
    for (const ExampleEngine& e : example_engines()) {
        SCOPED_TRACE(e.name);
        Requirements r = requirements_of(e);
        Design design = design_gear(r, 4);
        ASSERT_TRUE(design.made);
        EXPECT_TRUE(layout_holds(design.check));
        const EngineSheet& sheet = design.sheet;
        ASSERT_TRUE(sheet.reverser && sheet.valve && sheet.limits);
        EXPECT_EQ(*sheet.valve->lead, r.lead);
        // every dimension is set by a requirement or a rule (the suspension link's two
        // only with a suspension link)
        EXPECT_EQ(design.steps.size(), r.die_in_slot ? DIMENSION_COUNT - 2u : DIMENSION_COUNT + 0u);
        // full gear, where the travel asked is reached, and the notches half way to it, as
        // the example's within two points
        EngineRecord example = record_of(e.name);
        for (int gear : {1, -1}) {
            SCOPED_TRACE(gear == 1 ? "forward gear" : "back gear");
            double full = gear == 1 ? sheet.reverser->forward_deg : sheet.reverser->back_deg;
            RootProblem p{gear == 1 ? e.range_to_deg : e.range_from_deg, 1, 40, false, 1e-6};
            RootResult example_full = find_root(p, [&](double a) {
                return gear * a > 0
                           ? calculate_notch(example, AXLE_LINE, a).gear.valve_travel - r.travel
                           : NAN;
            });
            ASSERT_TRUE(example_full.found);
            for (double part : {1.0, 0.5})
                EXPECT_NEAR(
                    mean_cut_off(calculate_notch(sheet.engine, AXLE_LINE, part * full)),
                    mean_cut_off(calculate_notch(example, AXLE_LINE, part * example_full.x)), 2)
                    << "at " << part << " of full gear";
        }
    }
}

TEST(Synthesis, RequirementsThatConflictAreRefusedWithWhatWouldResolveThem) {
    Requirements base = requirements_of(example_engine("Atlantic")); // lap 1.375, lead ~0.16
    struct Case {
        const char* what;
        void (*change)(Requirements&);
        const char* conflict;   // in the message
        const char* resolution; // in what would resolve it
    } cases[] = {
        {"a travel under twice lap plus lead", [](Requirements& r) { r.travel = 3; },
         "no more than twice lap plus lead", "a travel above"},
        {"a cut-off the lap cannot give",
         [](Requirements& r) {
             r.travel = NAN;
             r.full_gear_cut_off = 3; // the least is about 5 %
         },
         "cannot be had with a lap of 1.375", "a full-gear cut-off in that range"},
        {"a travel and a cut-off that disagree", [](Requirements& r) { r.full_gear_cut_off = 50; },
         "gives a full-gear cut-off of about", "give only one of --travel and --full-gear-cutoff"},
        {"neither travel nor cut-off", [](Requirements& r) { r.travel = NAN; },
         "neither the full-gear travel nor the full-gear cut-off",
         "--travel T or --full-gear-cutoff"},
        {"lap and lead past half the crank", [](Requirements& r) { r.lap = 7; },
         "half the crank radius or more", "a smaller lap or lead"},
        {"no stroke", [](Requirements& r) { r.stroke = NAN; }, "--stroke is not given",
         "give --stroke above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Requirements r = base;
        c.change(r);
        Design design = design_gear(r, 1);
        EXPECT_FALSE(design.made);
        ASSERT_FALSE(design.conflicts.empty());
        EXPECT_NE(design.conflicts[0].conflict.find(c.conflict), std::string::npos)
            << design.conflicts[0].conflict;
        EXPECT_NE(design.conflicts[0].resolution.find(c.resolution), std::string::npos)
            << design.conflicts[0].resolution;
    }
}

TEST(Synthesis, HarmonicCutOffWorkedByHand) {
    // half travel 3: advance asin(1.2 / 3), cut-off at 180 - asin(1 / 3) - advance degrees
    EXPECT_NEAR(harmonic_cut_off(6, 1, 0.2), 86.538271322719, 1e-9);
    EXPECT_NEAR(harmonic_travel(86.538271322719, 1, 0.2), 6, 1e-9);
    EXPECT_TRUE(std::isnan(harmonic_cut_off(2.4, 1, 0.2))); // never opens past the lap
    // the least cut-off of a lap and lead: the travel just over twice their sum
    EXPECT_LT(harmonic_cut_off(2.4 * (1 + 1e-9), 1, 0.2), harmonic_cut_off(3, 1, 0.2));
}
} // namespace
