// Tests of the program-wide tables.
#include <gtest/gtest.h>

#include "core/state.h"

TEST(State, CopyDimensionsThereAndBackKeepsTheRecord) {
    reset_program_state();
    for (int k = 0; k < DIMENSION_COUNT; ++k) dimension(current_record.dimensions, k) = k * 1.5;
    EngineRecord before = current_record;
    copy_dimensions(1);
    copy_dimensions(0);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        EXPECT_EQ(dimension(current_record.dimensions, k), dimension(before.dimensions, k));
    EXPECT_EQ(dimension_index("port_width"), 19);
    EXPECT_EQ(dimension_index("nonsense"), -1);
}
