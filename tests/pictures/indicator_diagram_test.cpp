// Tests of the indicator cards' page: each notch's cards in its colour on the end's panel, the
// reference pressures, and the mean effective pressures in the legend.
#include <gtest/gtest.h>

#include "pictures/diagrams.h"
#include "pictures/indicator_diagram.h"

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
