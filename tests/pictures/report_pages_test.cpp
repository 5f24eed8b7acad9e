// Tests of the report's pages: the scale a drawing takes to fit, text wrapped to a width, the
// compared engine's notches faint and under the engine's own.
#include <gtest/gtest.h>

#include "pictures/diagrams.h"
#include "pictures/report_pages.h"

TEST(ReportPages, DrawingTakesTheLargestUsualScaleThatFits) {
    struct Case {
        double span_units, room_pt, mm_per_unit;
        double ratio; // paper over engine
    };
    const double mm = 72 / 25.4; // points per millimetre
    const Case cases[] = {
        {100, 100 * mm, 1, 1},          // exactly at 1:1
        {100, 100 * mm - 0.01, 1, 0.5}, // a hair short: 1:2
        {140, 690, 25.4, 0.05},         // 140 in in 243 mm: 1:20 (178 mm), not 1:10
        {10, 690, 1, 5},                // small: 5:1 at most
        {100, 40 * mm, 1, 0.4},         // 1:2.5
        {1e9, 100, 1, REPORT_SMALLEST_SCALE},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(report_drawing_scale(c.span_units, c.room_pt, c.mm_per_unit), c.ratio)
            << c.span_units << " in " << c.room_pt;
}

TEST(ReportPages, TextWrapsAtWordsWithinTheWidth) {
    PictureDocument doc;
    std::string error;
    ASSERT_TRUE(begin_picture(doc, PictureKind::PNG, 10, 10, {}, "t", error)) << error;
    const std::string text = "the die block runs beyond the end of the slot";
    const double width = picture_text_width(doc.cr, "the die block runs", 10) + 0.01;
    std::vector<std::string> lines = wrap_text(doc.cr, text, 10, width);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "the die block runs");
    for (const std::string& line : lines)
        EXPECT_LE(picture_text_width(doc.cr, line, 10), width);
    // a word longer than the width stands alone; an empty text is one empty line
    EXPECT_EQ(wrap_text(doc.cr, "combination_lever_length x", 10, 5),
              (std::vector<std::string>{"combination_lever_length", "x"}));
    EXPECT_EQ(wrap_text(doc.cr, "", 10, 50), std::vector<std::string>{""});
}

TEST(ReportPages, ComparedNotchesAreFaintAndUnderTheEnginesOwn) {
    Chart chart;
    ChartPanel panel;
    for (size_t n = 0; n < 4; ++n) { // two notches of each engine
        ChartSeries series;
        series.line.rgb = notch_rgb(n);
        series.label = std::to_string(n);
        panel.series.push_back(series);
        panel.marks.push_back({{0, 0}, MarkerShape::DOT, notch_rgb(n)});
    }
    chart.panels.push_back(panel);
    chart.legend.push_back({0, {{ChartLegendKind::LINE, "B 0", {notch_rgb(2), 2, {}}}}});
    fade_compared_notches(chart, 2);
    const ChartPanel& faded = chart.panels[0];
    const std::vector<std::string> order = {"2", "3", "0", "1"};
    const uint32_t colours[] = {faint_rgb(notch_rgb(0)), faint_rgb(notch_rgb(1)), notch_rgb(0),
                                notch_rgb(1)};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(faded.series[k].label, order[k]);
        EXPECT_EQ(faded.series[k].line.rgb, colours[k]);
        EXPECT_EQ(faded.marks[k].rgb, colours[k]);
    }
    EXPECT_EQ(chart.legend[0].entries[0].line.rgb, faint_rgb(notch_rgb(0)));
    // washed towards white, its hue kept: each channel 3/5 of the way to 255 (0x1f: 255 - 224 * 2
    // / 5 = 166 = 0xa6)
    EXPECT_EQ(faint_rgb(0x1f4e9e), 0xa6b9d9u);
    EXPECT_EQ(faint_rgb(0xffffff), 0xffffffu);
}
