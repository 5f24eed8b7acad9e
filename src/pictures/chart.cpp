// pictures/chart.cpp: draws a page of plots with Cairo, the same calls for PNG, SVG and PDF.
// Needs the colours, lines and text of picture_file.cpp.
#include "pictures/chart.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// [SECTION] Sizes, in page units

constexpr double TICK = 5;
constexpr double MINOR_TICK = 3;
constexpr double TICK_TEXT = 10;
constexpr double LABEL_TEXT = 13;
constexpr double LEGEND_TEXT = 12;
constexpr double RULE_TEXT = 10;
constexpr double RULE_LABEL_GAP = 12; // least distance between two rule labels
// Both draw_entry_sample and entry_sample_width use this, so the drawn line and the space kept for
// it stay the same length.
constexpr double LEGEND_SAMPLE = 30;  // length of a line sample
constexpr double LEGEND_GAP = 28;     // after an entry's label
// It also sets the spacing in placed_marks, so larger markers are moved further apart without
// another change. DOT has its own radius in draw_marker.
constexpr double MARKER_RADIUS = 3;
constexpr uint32_t GRID_RGB = 0xdddddd;

std::string tick_text(double value, int decimals) {
    // snprintf cuts the text at 31 characters and the zero. With 2 decimals, 0.5 becomes "0.50",
    // so the labels of one axis all carry the same number of decimals.
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The minor ticks of an axis: every minor step that is not a labelled tick.
std::vector<double> minor_ticks(const PlotAxis& axis) {
    std::vector<double> values;
    // The comparisons are negated so that a not-a-number minor or step also gives no ticks. A
    // minor step as large as the labelled step gives none either.
    if (!(axis.minor > 0) || !(axis.step > axis.minor)) return values;
    for (int i = 0; i < 10000; ++i) {
        // Each value is computed from its index instead of by repeated adding, so rounding errors
        // do not build up along the axis. The loop bound ends the work on an axis with an
        // extremely small minor step.
        double v = axis.low + i * axis.minor;
        // The small allowance keeps a last tick that rounding has put just past the high end.
        if (v > axis.high + axis.minor * 1e-6) break;
        double in_steps = (v - axis.low) / axis.step;
        if (std::fabs(in_steps - std::round(in_steps)) > 1e-6) values.push_back(v);
    }
    return values;
}

// Uses the colour, width and dash already set on cr. cairo_stroke empties the path, so successive
// lines are never joined to each other.
void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

// Cairo can only narrow a clip, not widen it, so callers put this between cairo_save and
// cairo_restore to get the whole page back.
void clip_to(cairo_t* cr, const ChartBox& box) {
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
}

// [SECTION] The parts of a panel

void draw_bands(cairo_t* cr, const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel);
    for (const ChartBand& band : panel.bands) {
        double a = x.at(band.from), b = x.at(band.to);
        // The depth is in page units, not axis values: a depth of 8 on a box with its top at 60
        // ends the band at 68.
        double bottom = band.depth > 0 ? panel.box.top + band.depth : panel.box.bottom;
        set_rgb(cr, band.rgb);
        // The ends may come in either order, hence the minimum and the absolute width. Widening
        // acts on both sides: a band from 5 to 5 with widen 2 still shows as a strip 4 units wide.
        cairo_rectangle(cr, std::min(a, b) - band.widen, panel.box.top,
                        std::fabs(b - a) + 2 * band.widen, bottom - panel.box.top);
        cairo_fill(cr);
    }
}

// Outlines are read on the left axis. The clip cuts off what lies outside the box, and the restore
// at the end removes it before the grid and the outside ticks are drawn.
void draw_areas(cairo_t* cr, const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    cairo_save(cr);
    clip_to(cr, panel.box);
    for (const ChartArea& area : panel.areas) {
        // Fewer than three points enclose no area; the check also protects the access to the first
        // point below.
        if (area.outline.size() < 3) continue;
        set_rgb(cr, area.rgb);
        cairo_move_to(cr, x.at(area.outline[0].x), y.at(area.outline[0].y));
        for (size_t k = 1; k < area.outline.size(); ++k)
            cairo_line_to(cr, x.at(area.outline[k].x), y.at(area.outline[k].y));
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// The horizontal lines follow the left axis only; ticks of a right axis get no grid lines.
void draw_grid(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    set_cairo_line(cr, {GRID_RGB, 1, {}});
    for (double v : axis_ticks(panel.x))
        line(cr, x.at(v), b.top, x.at(v), b.bottom);
    for (double v : axis_ticks(panel.left))
        line(cr, b.left, y.at(v), b.right, y.at(v));
}

// Labels of the horizontal rules at the right of the box, pushed apart where they would meet.
void draw_rule_labels(cairo_t* cr, const ChartPanel& panel, const ChartScale& y) {
    // Each entry pairs a page height with a pointer into panel.rules, so the height can be moved
    // while the rule itself stays unchanged.
    std::vector<std::pair<double, const ChartRule*>> labels;
    for (const ChartRule& rule : panel.rules)
        if (rule.horizontal && !rule.label.empty()) labels.push_back({y.at(rule.at), &rule});
    // Page y grows downward, so this orders the labels from top to bottom. The pass below compares
    // neighbours only and depends on that order.
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Labels move only downward, and a moved label can push the next one. Heights 100, 104 and 108
    // become 100, 112 and 124; with 100, 104 and 130 the last stays where it is.
    for (size_t k = 1; k < labels.size(); ++k)
        labels[k].first = std::max(labels[k].first, labels[k - 1].first + RULE_LABEL_GAP);
    for (const auto& [at, rule] : labels) {
        set_rgb(cr, rule->line.rgb);
        draw_text(cr, panel.box.right + 6, at, rule->label, RULE_TEXT, 0);
    }
}

void draw_rules(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    for (const ChartRule& rule : panel.rules) {
        set_cairo_line(cr, rule.line);
        if (rule.horizontal) {
            line(cr, b.left, y.at(rule.at), b.right, y.at(rule.at));
        } else {
            line(cr, x.at(rule.at), b.top, x.at(rule.at), b.bottom);
        }
    }
    // A rule may be dashed; the dash is cleared so that it does not carry over into later strokes.
    cairo_set_dash(cr, nullptr, 0, 0);
    draw_rule_labels(cr, panel, y);
}

void draw_frame_and_ticks(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    ChartScale x = panel_x_scale(panel), left = panel_y_scale(panel, false);
    set_cairo_line(cr, {0x000000, 1, {}});
    cairo_rectangle(cr, b.left, b.top, b.right - b.left, b.bottom - b.top);
    cairo_stroke(cr);
    for (double v : axis_ticks(panel.x)) {
        line(cr, x.at(v), b.bottom, x.at(v), b.bottom + TICK);
        // Only the numbers are optional; the tick lines are drawn in either case.
        if (panel.x_tick_labels)
            draw_text(cr, x.at(v), b.bottom + TICK + 9, tick_text(v, panel.x.decimals), TICK_TEXT,
                      0.5);
    }
    for (double v : axis_ticks(panel.left)) {
        line(cr, b.left - TICK, left.at(v), b.left, left.at(v));
        draw_text(cr, b.left - TICK - 3, left.at(v), tick_text(v, panel.left.decimals), TICK_TEXT,
                  1);
    }
    for (double v : minor_ticks(panel.x))
        line(cr, x.at(v), b.bottom, x.at(v), b.bottom + MINOR_TICK);
    for (double v : minor_ticks(panel.left))
        line(cr, b.left - MINOR_TICK, left.at(v), b.left, left.at(v));
    // A panel without a right axis need not have filled panel.right, so its values must not be
    // read past this point.
    if (!panel.has_right) return;
    ChartScale right = panel_y_scale(panel, true);
    for (double v : axis_ticks(panel.right)) {
        line(cr, b.right, right.at(v), b.right + TICK, right.at(v));
        draw_text(cr, b.right + TICK + 3, right.at(v), tick_text(v, panel.right.decimals),
                  TICK_TEXT, 0);
    }
}

// An arrowhead pointing along (ux, uy) with its tip at (x, y), page units.
void draw_arrowhead(cairo_t* cr, double x, double y, double ux, double uy) {
    // (ux, uy) must have length 1 for these sizes to hold. Pointing right, (1, 0), the back
    // corners lie 9 units left of the tip and 3.5 units above and below it.
    const double length = 9, half = 3.5;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - length * ux - half * uy, y - length * uy + half * ux);
    cairo_line_to(cr, x - length * ux + half * uy, y - length * uy - half * ux);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void draw_arrows(cairo_t* cr, const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    for (const ChartArrow& arrow : panel.arrows) {
        double ax = x.at(arrow.at.x), ay = y.at(arrow.at.y);
        // The direction is taken after conversion to page units, because the two axes have
        // different scales and y is turned over; a direction in axis values would not follow the
        // drawn curve.
        double dx = x.at(arrow.toward.x) - ax, dy = y.at(arrow.toward.y) - ay;
        double length = std::hypot(dx, dy);
        // Skips an arrow whose two points coincide on the page, which has no direction and would
        // divide by zero below.
        if (!(length > 0)) continue;
        set_rgb(cr, arrow.rgb);
        // The tip goes 4 units past the point, so the head of length 9 reaches from 5 units behind
        // the point to 4 ahead of it.
        draw_arrowhead(cr, ax + 4 * dx / length, ay + 4 * dy / length, dx / length, dy / length);
    }
}

void draw_marks(cairo_t* cr, const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    // placed_marks returns one position for each mark in the same order, so index k refers to the
    // same mark in both lists.
    std::vector<ChartPoint> at = placed_marks(panel);
    for (size_t k = 0; k < panel.marks.size(); ++k) {
        const ChartMark& mark = panel.marks[k];
        double px = x.at(mark.at.x), py = y.at(mark.at.y);
        // Exact comparison works here because placed_marks computes an unmoved position with the
        // same scales and the same expression.
        if (at[k].x != px || at[k].y != py) { // the leader from the point to the moved mark
            set_cairo_line(cr, {mark.rgb, 0.8, {}});
            line(cr, px, py, at[k].x, at[k].y);
        }
    }
    // Markers get a second pass so that no leader runs across a marker drawn earlier.
    for (size_t k = 0; k < panel.marks.size(); ++k)
        draw_marker(cr, at[k].x, at[k].y, panel.marks[k].shape, panel.marks[k].rgb,
                    panel.marks[k].hollow);
}

void draw_series(cairo_t* cr, const ChartPanel& panel, const ChartSeries& series) {
    std::vector<std::vector<ChartPoint>> runs = series_on_page(panel, series);
    set_cairo_line(cr, series.line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const std::vector<ChartPoint>& run : runs) {
        // A run of one point has no line to stroke, but it still gets its marker below.
        if (run.size() < 2) continue;
        cairo_move_to(cr, run[0].x, run[0].y);
        for (size_t k = 1; k < run.size(); ++k)
            cairo_line_to(cr, run[k].x, run[k].y);
        cairo_stroke(cr);
    }
    // Clears the series' dash before the next strokes.
    cairo_set_dash(cr, nullptr, 0, 0);
    if (series.markers == MarkerShape::NONE) return;
    for (const std::vector<ChartPoint>& run : runs)
        for (const ChartPoint& p : run)
            draw_marker(cr, p.x, p.y, series.markers, series.line.rgb);
}

void draw_axis_labels(cairo_t* cr, const ChartPanel& panel) {
    const ChartBox& b = panel.box;
    double middle_x = (b.left + b.right) / 2, middle_y = (b.top + b.bottom) / 2;
    set_rgb(cr, 0x000000);
    if (!panel.heading.empty()) draw_text(cr, b.left, b.top - 10, panel.heading, 12, 0, TEXT_BOLD);
    if (!panel.x_label.empty())
        draw_text(cr, middle_x, b.bottom + 38, panel.x_label, LABEL_TEXT, 0.5);
    if (!panel.left_label.empty())
        draw_text(cr, b.left - 52, middle_y, panel.left_label, LABEL_TEXT, 0.5, TEXT_NORMAL, 90);
    if (panel.has_right && !panel.right_label.empty())
        draw_text(cr, b.right + 52, middle_y, panel.right_label, LABEL_TEXT, 0.5, TEXT_NORMAL, -90);
}

// Later parts cover earlier ones: bands, areas, grid, rules and frame lie under the curves, with
// arrows and marks on top. The clip holds for curves, arrows and marks only; it is lifted before
// the axis labels, which lie outside the box and would otherwise be cut away.
void draw_panel(cairo_t* cr, const ChartPanel& panel) {
    draw_bands(cr, panel);
    draw_areas(cr, panel);
    draw_grid(cr, panel);
    draw_rules(cr, panel);
    draw_frame_and_ticks(cr, panel);
    cairo_save(cr);
    clip_to(cr, panel.box);
    for (const ChartSeries& series : panel.series)
        draw_series(cr, panel, series);
    draw_arrows(cr, panel);
    draw_marks(cr, panel);
    cairo_restore(cr);
    draw_axis_labels(cr, panel);
}

// [SECTION] Legend

double entry_sample_width(const ChartLegendEntry& entry) {
    // These widths must match what draw_entry_sample draws, since draw_chart_legend places the
    // label after them.
    return entry.kind == ChartLegendKind::TEXT   ? 0
           : entry.kind == ChartLegendKind::MARK ? 10
                                                 : LEGEND_SAMPLE;
}

void draw_entry_sample(cairo_t* cr, double x, double y, const ChartLegendEntry& entry) {
    switch (entry.kind) {
    case ChartLegendKind::LINE:
        set_cairo_line(cr, entry.line);
        line(cr, x, y, x + LEGEND_SAMPLE, y);
        cairo_set_dash(cr, nullptr, 0, 0);
        if (entry.shape != MarkerShape::NONE)
            draw_marker(cr, x + LEGEND_SAMPLE / 2, y, entry.shape, entry.line.rgb);
        break;
    case ChartLegendKind::BAND:
        set_rgb(cr, entry.rgb);
        cairo_rectangle(cr, x, y - 5, LEGEND_SAMPLE, 10);
        cairo_fill(cr);
        break;
    case ChartLegendKind::MARK:
        // Half of the 10 units that entry_sample_width keeps for a mark, which centres it in its
        // space.
        draw_marker(cr, x + 5, y, entry.shape, entry.rgb);
        break;
    case ChartLegendKind::TEXT:
        break;
    }
}

// Width of the column of names that start rows.
double name_column_width(cairo_t* cr, const Chart& chart) {
    // Measured at the size draw_chart_legend draws with. The result is 0 when no row starts with a
    // TEXT entry.
    double width = 0;
    for (const ChartLegendRow& row : chart.legend)
        if (!row.entries.empty() && row.entries[0].kind == ChartLegendKind::TEXT)
            width = std::max(width, picture_text_width(cr, row.entries[0].label, LEGEND_TEXT));
    return width;
}
} // namespace

ChartScale panel_x_scale(const ChartPanel& panel) {
    // With a box from 80 to 780 and a pad of 10, the low end falls at 90 and the high end at 770.
    // The axis needs different low and high values, as ChartScale divides by their difference.
    return {panel.x, panel.box.left + panel.x_pad, panel.box.right - panel.x_pad};
}

ChartScale panel_y_scale(const ChartPanel& panel, bool right_axis) {
    // Running from bottom to top turns the downward page y over. With a box from 60 to 460 and an
    // axis from 0 to 10, the value 2.5 falls at 460 - 0.25 * 400 = 360.
    return {right_axis ? panel.right : panel.left, panel.box.bottom, panel.box.top};
}

std::vector<std::vector<ChartPoint>> series_on_page(const ChartPanel& panel,
                                                    const ChartSeries& series) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, series.right_axis);
    std::vector<std::vector<ChartPoint>> runs;
    for (const std::vector<ChartPoint>& run : series.runs) {
        // Every run gets its own output run, even an empty one, so gaps in a curve stay gaps.
        // Points outside the box are kept; the clip in draw_panel hides them.
        runs.emplace_back();
        for (const ChartPoint& p : run)
            runs.back().push_back({x.at(p.x), y.at(p.y)});
    }
    return runs;
}

std::vector<ChartPoint> placed_marks(const ChartPanel& panel) {
    ChartScale x = panel_x_scale(panel), y = panel_y_scale(panel, false);
    std::vector<ChartPoint> placed;
    // With a marker radius of 3 this is 8.2 page units.
    const double apart = 2.4 * MARKER_RADIUS + 1; // closer than this, one covers the other
    // Tests against the marks placed so far, so an earlier mark keeps its position and a later one
    // gives way. The order of panel.marks therefore affects the picture.
    auto clear = [&](ChartPoint p) {
        for (const ChartPoint& q : placed)
            if (std::hypot(p.x - q.x, p.y - q.y) < apart) return false;
        return true;
    };
    for (const ChartMark& mark : panel.marks) {
        ChartPoint p{x.at(mark.at.x), y.at(mark.at.y)};
        // around the point, nearest first: eight directions on widening rings
        for (int ring = 1; panel.spread_marks && !clear(p) && ring <= 4; ++ring)
            for (int k = 0; k < 8; ++k) {
                double angle = M_PI / 2 + k * M_PI / 4; // upward first
                // The sine is subtracted because page y grows downward. The first try on ring 1 is
                // 8.2 units straight above the point, the second about 5.8 left and 5.8 up; ring 2
                // starts 16.4 above.
                ChartPoint q{x.at(mark.at.x) + ring * apart * std::cos(angle),
                             y.at(mark.at.y) - ring * apart * std::sin(angle)};
                // The break leaves only the inner loop; the outer one then ends because p is
                // clear. If all 32 places are taken, p stays at its own point and overlaps.
                if (clear(q)) {
                    p = q;
                    break;
                }
            }
        placed.push_back(p);
    }
    return placed;
}

// The switch only builds the path, and the code after it paints that path in one of three ways.
// Save and restore keep the colour, width and dash changes from the caller. The path should be
// empty on entry, as cairo_arc would draw a line from an existing current point to its start.
void draw_marker(cairo_t* cr, double x, double y, MarkerShape shape, uint32_t rgb, bool hollow) {
    const double r = MARKER_RADIUS;
    cairo_save(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 1);
    switch (shape) {
    case MarkerShape::NONE:
        break;
    case MarkerShape::DOT:
    case MarkerShape::RING:
    case MarkerShape::CIRCLE:
        cairo_arc(cr, x, y, shape == MarkerShape::DOT ? 2.5 : r, 0, 2 * M_PI);
        break;
    case MarkerShape::SQUARE:
        cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
        break;
    case MarkerShape::TRIANGLE:
        // The tip is 3.6 units above the centre and the base 2.4 below it, 6.6 wide.
        cairo_move_to(cr, x, y - 1.2 * r);
        cairo_line_to(cr, x + 1.1 * r, y + 0.8 * r);
        cairo_line_to(cr, x - 1.1 * r, y + 0.8 * r);
        cairo_close_path(cr);
        break;
    case MarkerShape::DIAMOND:
        cairo_move_to(cr, x, y - 1.3 * r);
        cairo_line_to(cr, x + 1.3 * r, y);
        cairo_line_to(cr, x, y + 1.3 * r);
        cairo_line_to(cr, x - 1.3 * r, y);
        cairo_close_path(cr);
        break;
    }
    if (shape == MarkerShape::RING || (hollow && shape != MarkerShape::NONE)) {
        set_rgb(cr, 0xffffff);
        // The path must survive the fill, because the stroke below draws the edge along it; a
        // plain cairo_fill would empty it.
        cairo_fill_preserve(cr);
        set_rgb(cr, rgb);
        cairo_set_line_width(cr, hollow ? 1.3 : 1);
        cairo_stroke(cr);
    } else if (shape != MarkerShape::DOT && shape != MarkerShape::NONE) {
        set_rgb(cr, rgb); // filled, with a thin white edge so that marks on a line stand out
        cairo_fill_preserve(cr);
        set_rgb(cr, 0xffffff);
        cairo_set_line_width(cr, 0.6);
        cairo_stroke(cr);
    } else {
        // A dot is a plain disc without an edge. NONE also arrives here, with no path added by the
        // switch, so it gets no shape of its own.
        set_rgb(cr, rgb);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

void draw_chart_legend(cairo_t* cr, const Chart& chart) {
    const double names = name_column_width(cr, chart);
    for (const ChartLegendRow& row : chart.legend) {
        double x = chart.legend_left;
        for (size_t k = 0; k < row.entries.size(); ++k) {
            const ChartLegendEntry& entry = row.entries[k];
            draw_entry_sample(cr, x, row.y, entry);
            double sample = entry_sample_width(entry);
            // An entry with a sample has its label 6 units after it, so a LINE label starts 36
            // units from x; a TEXT label starts at x itself.
            double label_x = x + (sample > 0 ? sample + 6 : 0);
            set_rgb(cr, 0x000000);
            draw_text(cr, label_x, row.y, entry.label, LEGEND_TEXT, 0);
            // A leading TEXT entry advances by the common column width rather than its own, so the
            // entries after it line up from row to row. With names 60 wide and the legend at 80,
            // they start at 80 + 60 + 28 = 168.
            double width = entry.kind == ChartLegendKind::TEXT && k == 0
                               ? names
                               : picture_text_width(cr, entry.label, LEGEND_TEXT);
            x = label_x + width + LEGEND_GAP;
        }
    }
}

void draw_chart(cairo_t* cr, const Chart& chart) {
    set_rgb(cr, 0x000000);
    draw_text(cr, chart.width / 2, 24, chart.title, 18, 0.5, TEXT_BOLD);
    if (!chart.subtitle.empty()) draw_text(cr, chart.width / 2, 44, chart.subtitle, 12, 0.5);
    for (const ChartPanel& panel : chart.panels)
        draw_panel(cr, panel);
    draw_chart_legend(cr, chart);
    // The free texts come last and so lie over the panels and the legend.
    for (const ChartText& text : chart.texts) {
        set_rgb(cr, text.rgb);
        draw_text(cr, text.x, text.y, text.text, text.size, text.align, text.weight);
    }
}

bool chart_picture_bytes(PictureKind kind, const Chart& chart, const std::string& title,
                         const std::string& description, std::vector<unsigned char>& bytes,
                         std::string& error) {
    PictureDocument doc;
    // A failure here returns before anything is drawn, with error passed to begin_picture for the
    // message. The title given here belongs to the document; the heading on the page comes from
    // chart.title.
    if (!begin_picture(doc, kind, chart.width, chart.height, {}, title, error)) return false;
    describe_picture(doc, description);
    draw_chart(doc.cr, chart);
    return finish_picture_bytes(doc, bytes, error);
}
