// Tests of the mechanism state's own operations.
#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"

// Sends the record's dimensions to the edit side and back and expects exactly equal values, then
// looks up dimension indices by name.
TEST(State, CopyDimensionsThereAndBackKeepsTheRecord) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    // Every dimension gets a different value (0, 1.5, 3 and so on), so two exchanged on the way
    // would show.
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(s.current_record.dimensions, k) = k * 1.5;
    EngineRecord before = s.current_record;
    copy_dimensions_to_edit(s);
    copy_dimensions_to_record(s);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        EXPECT_EQ(dimension(s.current_record.dimensions, k), dimension(before.dimensions, k));
    EXPECT_EQ(dimension_index("port_width"), 19);
    EXPECT_EQ(dimension_index("nonsense"), -1);
}
