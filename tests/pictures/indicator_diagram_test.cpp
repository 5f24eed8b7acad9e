// Tests of the indicator cards' page: each notch's cards in its colour on the end's panel, the
// reference pressures, and the mean effective pressures in the legend.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "pictures/diagrams.h"
#include "pictures/indicator_diagram.h"
#include "support/picture_compare.h"

TEST(IndicatorDiagram, CardsPanelsAndLegendFromTheNotches) {
    IndicatorDiagram d;
    d.engine = "Mogul";
    d.pressure_unit = "psi";
    d.chest_pressure = 180;
    d.back_pressure = 4;
    d.notches = {
        {"25 %", {{{0, 180}, {25, 180}, {100, 40}}, {{0, 170}, {100, 30}}}, {101.25, 90.5}},
        {"75 %", {{{0, 230}, {100, 120}}, {{0, 175}, {100, 100}}}, {150, 149.96}}};
    Chart chart = indicator_chart(d);
    ASSERT_EQ(chart.panels.size(), 2u);
    for (int end = 0; end < 2; ++end) {
        const ChartPanel& panel = chart.panels[static_cast<size_t>(end)];
        ASSERT_EQ(panel.series.size(), 2u);
        for (size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(panel.series[n].line.rgb, notch_rgb(n));
            ASSERT_EQ(panel.series[n].runs.size(), 1u);
            const std::vector<ChartPoint>& run = panel.series[n].runs[0];
            ASSERT_EQ(run.size(), d.notches[n].cards[end].size());
            EXPECT_EQ(run.back().y, d.notches[n].cards[end].back().y);
        }
        // the axis reaches the highest point of either end, 230, and 0
        EXPECT_GE(panel.left.high, 230);
        EXPECT_LE(panel.left.low, 0);
        ASSERT_EQ(panel.rules.size(), 2u);
        EXPECT_EQ(panel.rules[0].at, 180);
        EXPECT_EQ(panel.rules[1].at, 4);
    }
    std::vector<std::string> labels;
    for (const ChartLegendRow& row : chart.legend)
        for (const ChartLegendEntry& e : row.entries)
            labels.push_back(e.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"MEP head / crank end", "25 %: MEP 101.2 / 90.5 psi",
                                        "75 %: MEP 150.0 / 150.0 psi"}));
    EXPECT_EQ(chart.title, "Mogul: indicator cards");
}

// The admission rise stands at 0 % of stroke: drawn there, it must show clear of the box's
// frame, the column between them the page's own white and the rise's column the card's colour.
TEST(IndicatorDiagram, AdmissionRiseStandsClearOfTheFrame) {
    IndicatorDiagram d;
    d.engine = "Mogul";
    d.pressure_unit = "psi";
    d.chest_pressure = 180;
    d.back_pressure = 4;
    d.notches = {{"25 %",
                  {{{0, 4}, {0, 180}, {25, 180}, {100, 40}, {100, 4}, {0, 4}},
                   {{0, 4}, {0, 170}, {100, 30}, {100, 4}, {0, 4}}},
                  {101.25, 90.5}}};
    Chart chart = indicator_chart(d);
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(indicator_picture_bytes(PictureKind::PNG, d, bytes, error)) << error;
    std::string path = ::testing::TempDir() + "/indicator_rise.png";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    RgbPicture picture;
    ASSERT_TRUE(read_picture(path, picture));
    for (const ChartPanel& panel : chart.panels) {
        ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
        int rise = static_cast<int>(std::lround(x.at(0)));
        // between two grid lines, part way up the rise
        int row = static_cast<int>(std::lround(y.at(panel.left.low + 1.5 * panel.left.step)));
        ASSERT_GE(rise - panel.box.left, 6);
        EXPECT_EQ(pixel_at(picture, static_cast<int>(panel.box.left) + 3, row), 0xFFFFFFu);
        uint32_t drawn = pixel_at(picture, rise, row), card = notch_rgb(0);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(drawn >> shift & 0xFF, card >> shift & 0xFF, 64) << panel.heading;
        // and the fall at the stroke's far end stands clear of the right side likewise
        EXPECT_GE(panel.box.right - x.at(100), 6);
    }
}
