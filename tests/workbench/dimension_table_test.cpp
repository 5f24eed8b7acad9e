// Tests of how the workbench groups, labels and steps the 24 dimensions, and of where it
// keeps its layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/example_engines.h"
#include "workbench/dimension_table.h"
#include "workbench/layout_file.h"

namespace {

// Each group adds one to the count of its members, so a dimension left out shows as 0 and one
// listed twice as 2.
TEST(DimensionTableTest, EveryDimensionIsInExactlyOneGroup) {
    int seen[DIMENSION_COUNT] = {};
    for (const DimensionGroup& g : DIMENSION_GROUPS)
        for (int i = 0; i < g.count; ++i)
            ++seen[g.members[i]];
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        EXPECT_EQ(seen[k], 1) << DIMENSIONS[k].name;
}

TEST(DimensionTableTest, TabGoesThroughTheFieldsGroupByGroupPassingTheSwitches) {
    // -1 stands for no field yet: going forward from it gives the first field, 0, and going back
    // gives the last, 19.
    int k = -1;
    std::vector<int> order;
    // The two switches, 20 and 21, are passed over, so 24 dimensions leave 22 stops.
    for (int n = 0; n < DIMENSION_COUNT - 2; ++n)
        order.push_back(k = next_field(k, true));
    EXPECT_EQ(order, (std::vector<int>{0,  1,  2,  3,  4,  7,  8,  5,  6,  10, 9,
                                       22, 23, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_EQ(next_field(19, true), 0); // round again
    EXPECT_EQ(next_field(0, false), 19);
    EXPECT_EQ(next_field(-1, false), 19);
    // Field 9 ends its group, so the next stop is 22, the first of the following group, and not
    // 10.
    EXPECT_EQ(next_field(9, true), 22);
}

TEST(DimensionTableTest, KindsAndUnits) {
    EXPECT_STREQ(dimension_unit(9, LengthUnits::INCHES), "in");
    EXPECT_STREQ(dimension_unit(17, LengthUnits::MILLIMETRES), "mm");
    // no unit is named beside a length without one chosen; the headings say "engine units"
    EXPECT_STREQ(dimension_unit(0, LengthUnits::ENGINE), "");
    EXPECT_STREQ(length_unit_label(LengthUnits::ENGINE), "engine units");
    EXPECT_STREQ(length_unit_label(LengthUnits::MILLIMETRES), "mm");
    // a heading writes the unit out: "Lengths in inches", never "Lengths in in"
    EXPECT_STREQ(length_unit_name(LengthUnits::INCHES), "inches");
    EXPECT_STREQ(length_unit_name(LengthUnits::ENGINE), "engine units");
    // An angle is in degrees whatever the length unit, and a switch has no unit at all.
    EXPECT_STREQ(dimension_unit(8, LengthUnits::MILLIMETRES), "deg");
    EXPECT_STREQ(dimension_unit(20, LengthUnits::INCHES), "");
    EXPECT_EQ(DIMENSIONS[21].kind, DimensionKind::SWITCH);
    EXPECT_EQ(switch_choices(20)[1].value, -1);
    EXPECT_EQ(switch_choices(3), nullptr);
    LengthUnits units = LengthUnits::ENGINE;
    EXPECT_TRUE(parse_length_units("mm", units));
    EXPECT_EQ(units, LengthUnits::MILLIMETRES);
    EXPECT_FALSE(parse_length_units("cm", units));
}

TEST(DimensionTableTest, ArrowsStepByAUnitOfTheLastFigureShown) {
    struct Case {
        double value;
        int minimum;
        int decimals; // shown
        int units;
        double stepped;
    } cases[] = {
        {62, 3, 3, +1, 62.001},     {62, 3, 3, -10, 61.99},  {1.375, 3, 3, +1, 1.376},
        {1.0625, 3, 4, +1, 1.0626}, {0.3, 3, 3, +1, 0.301},  {5.5, 0, 1, +1, 5.6},
        {0.09, 0, 2, +1, 0.1},      {-0.5, 0, 1, -1, -0.6},  {3, 2, 2, -1, 2.99},
        {0, 3, 3, -1, -0.001},      {1e-12, 3, 9, +1, 1e-9}, {2.0000000001, 0, 9, +1, 2.000000001},
    };
    // shown_decimals starts at the minimum and grows as the value needs, up to 9 in these cases:
    // 1.0625 needs four, so its step is 0.0001. The results are compared exactly, so a step must
    // land on the double nearest the decimal, without the stray digits a plain addition can leave.
    for (const Case& c : cases) {
        int d = shown_decimals(c.value, c.minimum);
        EXPECT_EQ(d, c.decimals) << c.value;
        EXPECT_EQ(step_by_last_figure(c.value, d, c.units), c.stepped) << c.value;
    }
    EXPECT_EQ(minimum_decimals(8), 2);
    EXPECT_EQ(minimum_decimals(9), 3);
}

// The two folders are passed in as arguments, so the cases need not touch the real environment. An
// empty or relative first folder falls back to the home folder, and without an absolute home
// either the path is empty, meaning there is nowhere to keep the layout.
TEST(LayoutFileTest, TheLayoutLivesInTheUsersConfigFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* path;
    } cases[] = {
        {"/x/conf", "/home/d", "/x/conf/valvegear/workbench.ini"},
        {"/x/conf/", "/home/d", "/x/conf/valvegear/workbench.ini"},
        {nullptr, "/home/d", "/home/d/.config/valvegear/workbench.ini"},
        {"", "/home/d/", "/home/d/.config/valvegear/workbench.ini"},
        {"conf", "/home/d", "/home/d/.config/valvegear/workbench.ini"}, // relative: ignored
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
        {"/", nullptr, "/valvegear/workbench.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbench_layout_path(c.xdg, c.home), c.path)
            << (c.xdg ? c.xdg : "unset") << " " << (c.home ? c.home : "unset");
}

TEST(LayoutFileTest, ItsFoldersAreMadePrivate) {
    std::string dir = make_temp_dir();
    // The temporary folder stands in for the config folder, and neither conf nor valvegear exists
    // in it yet, so both must be made.
    std::string path = workbench_layout_path((dir + "/conf").c_str(), nullptr);
    std::string error;
    ASSERT_TRUE(make_layout_folder(path, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat((dir + "/conf/valvegear").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: all for the owner and none for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(make_layout_folder(path, error)); // already there
    // A plain file where a folder is needed makes the call fail, and the message must name that
    // file, not the deeper path that was asked for.
    std::FILE* f = std::fopen((dir + "/file").c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(make_layout_folder(dir + "/file/valvegear/workbench.ini", error));
    EXPECT_EQ(error, dir + "/file: Not a directory");
}

} // namespace
