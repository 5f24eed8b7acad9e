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

// The one table of the dimensions against the record it describes: row k is the k-th double of
// the record as the data file lays it out, found again by its field and by its name, and
// numbered k in the review and on the schematic.
TEST(State, EachDimensionRowDescribesTheFieldAtItsPlaceInTheRecord) {
    DimensionSet set{};
    const auto* first = reinterpret_cast<const unsigned char*>(&set);
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        const DimensionRule& row = DIMENSIONS[k];
        const auto* field = reinterpret_cast<const unsigned char*>(&(set.*row.field));
        EXPECT_EQ(field - first, static_cast<long>(k) * 8) << row.name;
        EXPECT_EQ(dimension_of(row.field), k) << row.name;
        EXPECT_EQ(dimension_index(row.name), k) << row.name;
        EXPECT_EQ(row.item, k) << row.name;
        EXPECT_LT(row.group, DIMENSION_GROUP_COUNT) << row.name;
        // a switch is never a length that must be positive
        if (row.kind == DimensionKind::SWITCH) {
            EXPECT_EQ(row.need, DimensionNeed::ANY) << row.name;
        }
    }
    EXPECT_EQ(dimension_of(&DimensionSet::link_backset_angle), 8);
    EXPECT_EQ(DIMENSIONS[8].kind, DimensionKind::ANGLE);
}
