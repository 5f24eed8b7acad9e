// The settings of a sweep past a limit as spans to shade: each span ends halfway between the last
// setting within the limit and the first past it, and the gravest limit names a setting.
#include <gtest/gtest.h>

#include <cmath>

#include "core/cut_off_search.h"
#include "support/example_engines.h"
#include "workbench/limit_spans.h"

namespace {

std::vector<NotchFigures> sweep_of(const DimensionSet& dims, const CheckLimits& limits) {
    std::vector<NotchFigures> rows;
    for (int angle = -20; angle <= 20; ++angle)
        rows.push_back(calculate_notch(record_of("sweep", dims), AXLE_LINE, angle, limits));
    return rows;
}

TEST(LimitSpansTest, TheDiePastAShortSlotIsShadedFromHalfwayPastFullGearToTheSweepsEnds) {
    const DimensionSet mogul = example_engine("Mogul").dimensions;
    EXPECT_TRUE(limit_spans(sweep_of(mogul, {})).empty()); // no slot: nothing passes a limit
    NotchingLimits limits;
    limits.checks.link_slot_half_length = 3;
    const EngineRecord engine = record_of("Mogul", mogul);
    // full gear is where the die reaches the slot's end: the first whole degree past it is
    // the first setting shaded
    const double forward =
        find_full_gear(engine, AXLE_LINE,
                       scan_gear(engine, AXLE_LINE, FORWARD_GEAR, 0, true, limits), limits)
            .notch.angle_deg;
    const double back =
        find_full_gear(engine, AXLE_LINE, scan_gear(engine, AXLE_LINE, BACK_GEAR, 0, true, limits),
                       limits)
            .notch.angle_deg;
    const std::vector<LimitSpan> spans = limit_spans(sweep_of(mogul, limits.checks));
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].limit, BeyondLimit::LINK_SLOT);
    EXPECT_EQ(spans[0].from_deg, -20);
    EXPECT_EQ(spans[0].to_deg, std::floor(back) + 0.5);
    EXPECT_EQ(spans[1].limit, BeyondLimit::LINK_SLOT);
    EXPECT_EQ(spans[1].from_deg, std::ceil(forward) - 0.5);
    EXPECT_EQ(spans[1].to_deg, 20);
}

TEST(LimitSpansTest, AFailedSettingIsTheGravestAndSplitsASpanOfAnotherLimit) {
    NotchFigures slot{};
    slot.checks.push_back({CHECK_LINK_SLOT, true, "die", 3.2, 3});
    NotchFigures toggle{};
    toggle.gear.toggle_margin_deg = -0.5;
    NotchFigures failed = slot;
    failed.failed = true;
    NotchFigures swing{};
    swing.checks.push_back({CHECK_LINK_SWING, false, "link", 27, 25});
    struct Case {
        const NotchFigures* notch;
        BeyondLimit limit;
    } cases[] = {{&slot, BeyondLimit::LINK_SLOT},
                 {&toggle, BeyondLimit::TOGGLE},
                 {&failed, BeyondLimit::FAILED},
                 {&swing, BeyondLimit::NONE}}; // a warning, not a limit of the gear
    for (const Case& c : cases)
        EXPECT_EQ(limit_passed(*c.notch), c.limit);
    // settings 0, 2, 4, 6, 8 deg: within, slot, failed, slot, toggle
    NotchFigures within{};
    std::vector<NotchFigures> rows = {within, slot, failed, slot, toggle};
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k].angle_deg = 2.0 * static_cast<double>(k);
    const std::vector<LimitSpan> spans = limit_spans(rows);
    ASSERT_EQ(spans.size(), 4u);
    const LimitSpan expected[] = {{1, 3, BeyondLimit::LINK_SLOT},
                                  {3, 5, BeyondLimit::FAILED},
                                  {5, 7, BeyondLimit::LINK_SLOT},
                                  {7, 8, BeyondLimit::TOGGLE}};
    for (size_t k = 0; k < spans.size(); ++k) {
        EXPECT_EQ(spans[k].from_deg, expected[k].from_deg) << k;
        EXPECT_EQ(spans[k].to_deg, expected[k].to_deg) << k;
        EXPECT_EQ(spans[k].limit, expected[k].limit) << k;
    }
}

} // namespace
