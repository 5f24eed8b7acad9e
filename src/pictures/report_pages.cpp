// pictures/report_pages.cpp: lays the report's sections out on pages (tables run on over pages
// with their header again, figures scaled to the page's width) and then draws every page with
// its footer, once the number of pages is known. Needs the charts, diagrams and drawing.
#include "pictures/report_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "pictures/diagrams.h"
#include "pictures/gear_drawing.h"
#include "pictures/picture_file.h"

namespace {
// [SECTION] The page, in points

constexpr double MARGIN_X = 48;
constexpr double TOP = 54;
constexpr double BOTTOM_ROOM = 56; // under the text: the footer
constexpr double FOOTER_FROM_BOTTOM = 30;
// 72 points and 25.4 mm to the inch: 10 mm are about 28.3 points.
constexpr double MM_TO_PT = 72 / 25.4;
constexpr double DRAWING_PAD = 22;  // round the drawing inside its frame: the points' names
constexpr int DRAWING_DECIMALS = 2; // of the lengths written on the drawing

constexpr double TITLE_SIZE = 15;
constexpr double TABLE_TITLE_SIZE = 10.5;
constexpr double TEXT_SIZE = 9.5;
constexpr double NOTE_SIZE = 7.5;
constexpr double TABLE_MAX_SIZE = 8.5;
// Left free on each side of a cell's text; row heights include it too.
constexpr double CELL_PAD = 2.2;
constexpr double LINE_SPACING = 1.25; // of the text's size

constexpr uint32_t GROUP_RGB = 0xe6e6e6;
constexpr uint32_t CHANGED_RGB = 0xfff0a0;
constexpr uint32_t COMPARED_TEXT_RGB = 0x555555;
constexpr uint32_t DIFFERENCE_TEXT_RGB = 0x1f4e9e;
constexpr uint32_t RULE_RGB = 0x999999;

using Draw = std::function<void(cairo_t*)>;

// One page as laid out: its size and what it draws.
struct LaidPage {
    double width, height;
    // Run in the order they were added, so a later one paints over an earlier one.
    std::vector<Draw> draws;
};

// The pages as they are laid out: what each draws, and where the next thing goes. A page is
// the paper upright, or turned (for the scale drawing, which is long and low).
struct Layout {
    cairo_t* cr = nullptr; // for measuring text only
    ReportPaper paper{};
    // The edges of the text area on the current page, set anew by new_page.
    double left = 0, right = 0, top = 0, bottom = 0;
    // Top of the next thing to be placed, growing downward. Each add_ function moves it on by the
    // height it used.
    double y = 0;
    std::vector<LaidPage> pages;

    // Opens a page and puts y back at its top. Positions read before the call belong to the old
    // page, so callers read y, left and right after it, and after keep, which may call it.
    void new_page(bool turned = false) {
        const double w = turned ? paper.height_pt : paper.width_pt;
        const double h = turned ? paper.width_pt : paper.height_pt;
        pages.push_back({w, h, {}});
        left = MARGIN_X;
        right = w - MARGIN_X;
        top = TOP;
        bottom = h - BOTTOM_ROOM;
        y = top;
    }
    bool fits(double h) const { return y + h <= bottom; }
    // a new page unless h fits here or the page is still empty
    void keep(double h) {
        // The new page is turned if the current one is, so widths measured before the break still
        // hold. The test for an empty page stops something taller than a page from leaving a blank
        // one behind.
        if (!fits(h) && y > top) new_page(pages.back().width > pages.back().height);
    }
    // Needs a page: new_page must have been called before anything is added.
    void add(Draw draw) { pages.back().draws.push_back(std::move(draw)); }
    double room() const { return right - left; }
};

// [SECTION] Text

void add_wrapped(Layout& page, const std::string& text, double size, uint32_t rgb = 0x000000,
                 TextWeight weight = TEXT_NORMAL) {
    for (const std::string& line : wrap_text(page.cr, text, size, page.room(), weight)) {
        // Asked line by line, so a long paragraph may run on over a page break.
        page.keep(size * LINE_SPACING);
        const double y = page.y + size * 0.6, x = page.left;
        // Everything is captured by value: the drawing runs only after all pages are laid out,
        // when these locals are gone and page.y has long moved on.
        page.add([=](cairo_t* cr) {
            set_rgb(cr, rgb);
            draw_text(cr, x, y, line, size, 0, weight);
        });
        page.y += size * LINE_SPACING;
    }
}

void add_heading(Layout& page, const std::string& text, double size) {
    // Room for the heading and the start of what follows, so that a heading does not stand alone
    // at the foot of a page: at size 15 it asks for 45 points, of which a one-line heading and its
    // gap use about 25.
    page.keep(size * 3);
    add_wrapped(page, text, size, 0x000000, TEXT_BOLD);
    page.y += size * 0.4;
}

// [SECTION] Tables

bool looks_numeric(const std::string& text) {
    // Only the first character after an optional minus counts: "-5.2" and "12 mm" pass, "-" and
    // ".5" do not. An empty string is harmless, as text[0] is then the terminating null.
    size_t k = text[0] == '-' ? 1 : 0;
    return k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) != 0);
}

// A table as laid out: its text size and its columns' widths and sides.
struct TableShape {
    double size;
    std::vector<double> widths; // points
    std::vector<bool> right;    // figures to the right of their column
};

// Settles text size and columns once for the whole table, so that its continuation pages match the
// first. table.widths needs an entry for every column; they are in ems, widths relative to the
// text size.
TableShape shape_of(const Layout& page, const ReportTable& table) {
    TableShape shape;
    double ems = 0;
    for (double w : table.widths)
        ems += w;
    // The largest size at which the columns' ems fill the room, up to the cap: in 500 points, 80
    // ems give 6.25, while 50 would give 10 and are held to 8.5.
    shape.size = std::min(TABLE_MAX_SIZE, page.room() / std::max(ems, 1.0));
    for (size_t c = 0; c < table.columns.size(); ++c) {
        // Shares out the whole room in proportion, so the table spans the page even where the size
        // was capped.
        shape.widths.push_back(page.room() * table.widths[c] / ems);
        int numbers = 0, others = 0;
        for (const ReportRow& row : table.rows) {
            // A group's title is no column entry, and a row may have fewer cells than the table
            // has columns. Empty cells and "-" have no vote on the side either.
            if (row.kind == ReportRowKind::GROUP || c >= row.cells.size()) continue;
            const std::string& t = row.cells[c].text;
            if (t.empty() || t == "-") continue;
            (looks_numeric(t) ? numbers : others) += 1;
        }
        // The majority decides, and a tie or a column without votes goes to the left.
        shape.right.push_back(numbers > others);
    }
    return shape;
}

// The lines of each cell of a row, wrapped to its column.
std::vector<std::vector<std::string>> row_lines(const Layout& page, const TableShape& shape,
                                                const std::vector<std::string>& cells,
                                                TextWeight weight) {
    std::vector<std::vector<std::string>> lines;
    // Cells past the last column are dropped. The weight matters, since bold text is wider and may
    // wrap sooner.
    for (size_t c = 0; c < cells.size() && c < shape.widths.size(); ++c)
        lines.push_back(
            wrap_text(page.cr, cells[c], shape.size, shape.widths[c] - 2 * CELL_PAD, weight));
    return lines;
}

double lines_height(const std::vector<std::vector<std::string>>& lines, double size) {
    // Starts at 1 so that a row without text still takes the height of one line. Two lines at size
    // 8 take 2 * 8 * 1.25 + 2.2 = 22.2 points.
    size_t most = 1;
    for (const auto& cell : lines)
        most = std::max(most, cell.size());
    return static_cast<double>(most) * size * LINE_SPACING + CELL_PAD;
}

// Draws the lines of a row's cells from the top y, each on its column's side.
void draw_row_text(cairo_t* cr, const TableShape& shape, double left, double y,
                   const std::vector<std::vector<std::string>>& lines, TextWeight weight,
                   uint32_t rgb) {
    double x = left;
    set_rgb(cr, rgb);
    for (size_t c = 0; c < lines.size(); ++c) {
        for (size_t k = 0; k < lines[c].size(); ++k) {
            // The middle of line k, as draw_text centres capitals on its y. At size 8 the first
            // line lies 7.1 points below the row's top and each further one 10 points lower.
            double ty =
                y + CELL_PAD / 2 + (static_cast<double>(k) + 0.6) * shape.size * LINE_SPACING;
            if (shape.right[c])
                draw_text(cr, x + shape.widths[c] - CELL_PAD, ty, lines[c][k], shape.size, 1,
                          weight);
            else
                draw_text(cr, x + CELL_PAD, ty, lines[c][k], shape.size, 0, weight);
        }
        x += shape.widths[c];
    }
}

// Checks no room itself: add_table has made sure of it, or has just opened a page. The column
// heads are wrapped in bold because they are drawn in bold.
void add_table_header(Layout& page, const ReportTable& table, const TableShape& shape,
                      bool continued) {
    const std::string title = table.title + (continued ? " (continued)" : "");
    const double title_y = page.y + TABLE_TITLE_SIZE * 0.6, left = page.left, right = page.right;
    page.add([=](cairo_t* cr) {
        set_rgb(cr, 0x000000);
        draw_text(cr, left, title_y, title, TABLE_TITLE_SIZE, 0, TEXT_BOLD);
    });
    page.y += TABLE_TITLE_SIZE * 1.6;
    auto lines = row_lines(page, shape, table.columns, TEXT_BOLD);
    const double h = lines_height(lines, shape.size), y = page.y;
    page.add([=](cairo_t* cr) {
        draw_row_text(cr, shape, left, y, lines, TEXT_BOLD, 0x000000);
        set_cairo_line(cr, {0x000000, 0.6, {}});
        cairo_move_to(cr, left, y + h);
        cairo_line_to(cr, right, y + h);
        cairo_stroke(cr);
    });
    page.y += h + 1;
}

// The rows from first to the end of its block: a figures row with its compared and difference
// rows, or a group's title with the row after it, kept on one page.
size_t block_end(const ReportTable& table, size_t first) {
    // The end returned is one past the block and always beyond first, so add_table moves on with
    // every call. For rows GROUP, FIGURES, COMPARED, DIFFERENCE and FIGURES it goes from 0 to 4,
    // leaving the last row to a block of its own.
    size_t end = first + 1;
    if (table.rows[first].kind == ReportRowKind::GROUP && end < table.rows.size()) ++end;
    while (end < table.rows.size() && (table.rows[end].kind == ReportRowKind::COMPARED ||
                                       table.rows[end].kind == ReportRowKind::DIFFERENCE))
        ++end;
    return end;
}

// after_part: the row before was the second line of a row (its first cell empty), so a rule
// parts the two.
void add_row(Layout& page, const TableShape& shape, const ReportRow& row, bool compared_table,
             bool after_part) {
    // Never breaks the page: add_table has already found room for the whole block.
    const double left = page.left, right = page.right, y = page.y;
    if (row.kind == ReportRowKind::GROUP) {
        const std::string title = row.cells.empty() ? "" : row.cells[0].text;
        // Must stay equal to the height add_table reckons for a group row, or blocks will no
        // longer end where it expects.
        const double h = shape.size * LINE_SPACING + CELL_PAD * 2, size = shape.size;
        page.add([=](cairo_t* cr) {
            set_rgb(cr, GROUP_RGB);
            cairo_rectangle(cr, left, y + 1, right - left, h - 1);
            cairo_fill(cr);
            set_rgb(cr, 0x000000);
            draw_text(cr, left + CELL_PAD, y + h / 2 + 0.5, title, size, 0, TEXT_BOLD);
        });
        page.y += h;
        return;
    }
    std::vector<std::string> texts;
    std::vector<bool> changed;
    for (const ReportCell& cell : row.cells) {
        texts.push_back(cell.text);
        changed.push_back(cell.changed);
    }
    auto lines = row_lines(page, shape, texts, TEXT_NORMAL);
    const double h = lines_height(lines, shape.size);
    const uint32_t rgb = row.kind == ReportRowKind::COMPARED     ? COMPARED_TEXT_RGB
                         : row.kind == ReportRowKind::DIFFERENCE ? DIFFERENCE_TEXT_RGB
                                                                 : 0x000000;
    // In a table of two engines every figures row opens a new block and gets a rule; otherwise
    // only the row after a two-line one does.
    const bool rule_above = row.kind == ReportRowKind::FIGURES && (compared_table || after_part);
    // The order counts: the fill of a changed cell is opaque, so the rule and the text have to
    // come after it.
    page.add([=](cairo_t* cr) {
        double x = left;
        for (size_t c = 0; c < changed.size() && c < shape.widths.size(); ++c) {
            if (changed[c]) {
                set_rgb(cr, CHANGED_RGB);
                cairo_rectangle(cr, x, y, shape.widths[c], h);
                cairo_fill(cr);
            }
            x += shape.widths[c];
        }
        if (rule_above) {
            set_cairo_line(cr, {RULE_RGB, 0.3, {}});
            cairo_move_to(cr, left, y);
            cairo_line_to(cr, right, y);
            cairo_stroke(cr);
        }
        draw_row_text(cr, shape, left, y, lines, TEXT_NORMAL, rgb);
    });
    page.y += h;
}

void add_table(Layout& page, const ReportTable& table, bool compared) {
    const TableShape shape = shape_of(page, table);
    const double first_row = shape.size * LINE_SPACING * 3;
    // Keeps the title off the foot of a page unless there is room for it and two rows of three
    // lines each: at size 8 that is 16.8 + 2 * 30 = 76.8 points.
    page.keep(TABLE_TITLE_SIZE * 1.6 + first_row * 2);
    add_table_header(page, table, shape, false);
    for (size_t k = 0; k < table.rows.size();) {
        size_t end = block_end(table, k);
        double h = 0;
        // Measures the block with the same wrapping and formulas as add_row before anything is
        // placed, because the decision to break must cover all its rows at once.
        for (size_t j = k; j < end; ++j) {
            std::vector<std::string> texts;
            for (const ReportCell& cell : table.rows[j].cells)
                texts.push_back(cell.text);
            h += table.rows[j].kind == ReportRowKind::GROUP
                     ? shape.size * LINE_SPACING + CELL_PAD * 2
                     : lines_height(row_lines(page, shape, texts, TEXT_NORMAL), shape.size);
        }
        // Not left to keep, since the header has to be repeated on the new page. The page keeps
        // its orientation, so the shape still fits.
        if (!page.fits(h)) {
            page.new_page(page.pages.back().width > page.pages.back().height);
            add_table_header(page, table, shape, true);
        }
        // Carries k on to the block's end; that is why the outer loop has no step of its own.
        for (; k < end; ++k) {
            // With first cells "Lead", "" and "Cut-off", the third row follows the second line of
            // the first and gets the rule; the second row, itself without a first cell, does not.
            const bool after_part =
                k > 0 && table.rows[k - 1].kind == ReportRowKind::FIGURES &&
                !table.rows[k - 1].cells.empty() && table.rows[k - 1].cells[0].text.empty() &&
                !table.rows[k].cells.empty() && !table.rows[k].cells[0].text.empty();
            add_row(page, shape, table.rows[k], compared, after_part);
        }
    }
    const double y = page.y, left = page.left, right = page.right;
    page.add([=](cairo_t* cr) {
        set_cairo_line(cr, {0x000000, 0.6, {}});
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, right, y);
        cairo_stroke(cr);
    });
    page.y += 4;
    if (!table.note.empty()) add_wrapped(page, table.note, NOTE_SIZE, 0x333333);
    page.y += TEXT_SIZE;
}

// [SECTION] Figures

// A chart scaled to the page's width (or to the room of a page), centred.
// The height a chart's page takes: its own, or more where its legend or notes run below it.
double chart_extent(const Chart& chart) {
    double bottom = chart.height;
    // Allows 14 units below a row's position for its text. An indicator chart of 3 notches has its
    // last legend row at 588, so its extent is 602 instead of 600.
    for (const ChartLegendRow& row : chart.legend)
        bottom = std::max(bottom, row.y + 14);
    for (const ChartText& text : chart.texts)
        bottom = std::max(bottom, text.y + text.size);
    return bottom;
}

void add_chart(Layout& page, const Chart& chart, const Draw& over = {}) {
    // Measured over a whole page and not what is left of this one, so the scale does not depend on
    // where the chart falls; keep then moves it to a new page if need be.
    const double most_height = page.bottom - page.top - TEXT_SIZE * 2;
    const double height = chart_extent(chart);
    // The tighter direction decides. On upright A4 a chart of 800 x 602 units is held by its
    // width: 499 / 800 gives about 0.62, and a height near 376 points.
    const double scale = std::min(page.room() / chart.width, most_height / height);
    const double h = height * scale;
    page.keep(h);
    // Read after keep, which may have opened a new page.
    const double x = page.left + (page.room() - chart.width * scale) / 2, y = page.y;
    page.add([=](cairo_t* cr) {
        // Saved and restored so that the shift, the scale and the clip do not reach the page's
        // later drawings.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        // nothing of a figure reaches past its page: a circle larger than the rings stops there
        cairo_rectangle(cr, 0, 0, chart.width, height);
        cairo_clip(cr);
        draw_chart(cr, chart);
        // Runs inside the same scale and clip, so it draws in the chart's own units.
        if (over) over(cr);
        cairo_restore(cr);
    });
    page.y += h + TEXT_SIZE;
}

std::string degrees_words(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string scale_words(double ratio) {
    char text[32];
    // Ratios below 1 are written turned over: 0.4 becomes "1:2.5", while 2 becomes "2:1".
    if (ratio >= 1)
        std::snprintf(text, sizeof text, "%g:1", ratio);
    else
        std::snprintf(text, sizeof text, "1:%g", 1 / ratio);
    return text;
}

void add_drawing(Layout& page, const ReportContent& report) {
    const RunTables& run = report.drawing;
    const bool inches = report.units == "in";
    // Any unit but "in" counts as one millimetre; the caption written below says so when the unit
    // is neither inches nor millimetres.
    const double mm_per_unit = inches ? 25.4 : 1;
    // What is left below the section's heading, less eight text sizes (76 points) for the captions
    // above the frame and the key of the paths beneath it.
    const double room_h = page.bottom - page.y - TEXT_SIZE * 8;
    // the names and figures keep their paper size: at a smaller scale they take more of the
    // engine's room, so the drawing is made again at each scale until one fits
    double ratio = REPORT_LARGEST_SCALE;
    GearDrawing d;
    // Each pass draws at the current ratio and asks which scale the resulting extent would need.
    // If a drawing made at 0.5 needs 0.4, it is made again at 0.4 and measured anew. The ratio
    // falls with every repeat, so the loop ends, at the latest at the smallest scale, which is
    // taken even if it does not fit. A larger fit never raises the ratio, so the starting value is
    // the upper limit.
    while (true) {
        d = gear_drawing(run, report.drawing_position, true, mm_per_unit * ratio, DRAWING_DECIMALS);
        const double fits = std::min(
            report_drawing_scale(d.high.x - d.low.x, page.room() - 2 * DRAWING_PAD, mm_per_unit),
            report_drawing_scale(d.high.y - d.low.y, room_h - 2 * DRAWING_PAD, mm_per_unit));
        if (fits >= ratio || ratio <= REPORT_SMALLEST_SCALE) break;
        ratio = fits;
    }
    const double span_x = d.high.x - d.low.x, span_y = d.high.y - d.low.y;
    const double paper = mm_per_unit * ratio; // millimetres of paper per engine unit
    const std::string units = report.units == "in" || report.units == "mm"
                                  ? std::string(inches ? "inches" : "millimetres")
                                  : "engine units drawn as millimetres";
    add_wrapped(page,
                "At " + degrees_words(run.lifting_arm_deg) +
                    " deg from mid gear (the 25 % forward notch), crank position " +
                    std::to_string(report.drawing_position) +
                    " of 180, with the paths of the "
                    "die block, the radius-rod joint and the lever foot over a revolution.",
                TEXT_SIZE);
    add_wrapped(page, "Scale " + scale_words(ratio) + " on this page, lengths in " + units + ".",
                TEXT_SIZE, 0x000000, TEXT_BOLD);
    page.y += 4;
    const double w_pt = span_x * paper * MM_TO_PT, h_pt = span_y * paper * MM_TO_PT;
    // The frame closes round the drawing with its pad, but never grows beyond the room set aside.
    const double frame_h = std::min(room_h, h_pt + 2 * DRAWING_PAD);
    const double left = page.left, top = page.y, room = page.room();
    // In millimetres, because the context is scaled by MM_TO_PT before the drawing is made. The
    // lowest x lands at the left of the centred drawing; the engine's y points up and the page's
    // down, so the highest y marks its top.
    const double origin_x = (left + (room - w_pt) / 2) / MM_TO_PT - d.low.x * paper;
    const double origin_y = (top + (frame_h - h_pt) / 2) / MM_TO_PT + d.high.y * paper;
    page.add([=](cairo_t* cr) {
        set_cairo_line(cr, {0x606060, 0.5, {}});
        cairo_rectangle(cr, left, top, room, frame_h);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_scale(cr, MM_TO_PT, MM_TO_PT);
        draw_gear_in_mm(cr, d, origin_x, origin_y, paper);
        cairo_restore(cr);
    });
    page.y += frame_h + 8;
    for (const DrawingPath& path : d.paths) {
        const double y = page.y + TEXT_SIZE * 0.6, x = page.left;
        const uint32_t rgb = path.rgb;
        const std::string name = "path of the " + path.name;
        page.add([=](cairo_t* cr) {
            set_cairo_line(cr, {rgb, 1.2, {}});
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 20, y);
            cairo_stroke(cr);
            set_rgb(cr, 0x000000);
            draw_text(cr, x + 26, y, name, TEXT_SIZE, 0);
        });
        page.y += TEXT_SIZE * LINE_SPACING;
    }
}

// The notches of the diagrams as the diagrams take them, the engine's first, and how many
// are the engine's.
size_t diagram_notches(const ReportContent& report, std::vector<DiagramNotch>& notches) {
    size_t own = 0;
    for (const ReportNotchRun& n : report.running_notches) {
        // Holds a pointer to the run inside the report, which must therefore stay alive and
        // unmoved until the last page is drawn.
        notches.push_back({&n.run, n.label});
        own += n.compared ? 0 : 1;
    }
    return own;
}

void add_figure(Layout& page, const ReportDocument& document, ReportFigureKind kind) {
    const ReportContent& report = *document.content;
    std::vector<DiagramNotch> notches;
    const size_t own = diagram_notches(report, notches);
    DiagramUnits units;
    units.name = report.units;
    // True when the report also holds notches of a compared engine.
    const bool faint = own < notches.size();
    switch (kind) {
    case ReportFigureKind::PORT_OPENING:
    case ReportFigureKind::OVAL:
    case ReportFigureKind::ZEUNER: {
        if (notches.empty()) {
            add_wrapped(page, "No running notch could be found for the diagrams.", TEXT_SIZE);
            return;
        }
        const DiagramKind diagram = kind == ReportFigureKind::PORT_OPENING
                                        ? DiagramKind::PORT_OPENING
                                    : kind == ReportFigureKind::OVAL ? DiagramKind::OVAL
                                                                     : DiagramKind::ZEUNER;
        Chart chart = diagram_chart(diagram, notches, units);
        // Goes by the index of the notches, so it relies on the engine's own coming before the
        // compared ones.
        if (faint) fade_compared_notches(chart, own);
        Draw over;
        if (diagram == DiagramKind::ZEUNER)
            over = [notches, units, own](cairo_t* cr) {
                draw_zeuner_plot(cr, notches, units, own);
            };
        add_chart(page, chart, over);
        return;
    }
    case ReportFigureKind::SWEEP:
        add_chart(page, document.sweep);
        return;
    case ReportFigureKind::INDICATOR: {
        Chart chart = indicator_chart(document.cards);
        // Counted from report.cards but applied to the chart of document.cards, so both must list
        // the notches in the same order, the engine's own first.
        size_t own_cards = 0;
        for (const ReportCards& c : report.cards)
            own_cards += c.compared ? 0 : 1;
        if (own_cards < report.cards.size()) fade_compared_notches(chart, own_cards);
        add_chart(page, chart);
        return;
    }
    case ReportFigureKind::DRAWING:
        add_drawing(page, report);
        return;
    }
}

// [SECTION] Cover and footer

void add_cover(Layout& page, const ReportContent& report,
               const std::shared_ptr<std::vector<int>>& section_pages) {
    page.y += 40;
    add_wrapped(page, "Valve gear design report", 24, 0x000000, TEXT_BOLD);
    page.y += 8;
    add_wrapped(page, report.engine, 18, 0x000000, TEXT_BOLD);
    if (!report.compared_engine.empty())
        add_wrapped(page, "compared with " + report.compared_engine, 14, COMPARED_TEXT_RGB);
    page.y += 16;
    for (const std::string& line : report.cover_lines)
        add_wrapped(page, line, 10.5);
    page.y += 18;
    add_heading(page, "Verdict", 13);
    add_wrapped(page, report.verdict, 10.5);
    page.y += 18;
    add_heading(page, "Contents", 13);
    for (size_t k = 0; k < report.sections.size(); ++k) {
        const double y = page.y + 10.5 * 0.6, left = page.left, right = page.right;
        const std::string title = report.sections[k].title;
        // Section pages are not known yet while the cover is laid out. The closure shares the
        // list, which report_pdf_bytes fills as it lays out the sections, and reads it only when
        // the cover is drawn.
        page.add([=](cairo_t* cr) {
            set_rgb(cr, 0x000000);
            draw_text(cr, left, y, title, 10.5, 0);
            if (k < section_pages->size())
                draw_text(cr, right, y, std::to_string((*section_pages)[k]), 10.5, 1);
        });
        page.y += 10.5 * 1.5;
    }
}

// Can run only once the layout is complete, as it prints the total number of pages. The page index
// counts from 0, the printed number from 1.
void draw_footer(cairo_t* cr, const Layout& layout, const ReportContent& report, size_t page) {
    const LaidPage& laid = layout.pages[page];
    const double y = laid.height - FOOTER_FROM_BOTTOM;
    // From the width of this very page, since a turned page is wider than the others.
    const double left = MARGIN_X, right = laid.width - MARGIN_X;
    set_cairo_line(cr, {RULE_RGB, 0.4, {}});
    cairo_move_to(cr, left, y - 9);
    cairo_line_to(cr, right, y - 9);
    cairo_stroke(cr);
    set_rgb(cr, 0x444444);
    std::string engine = report.engine;
    if (!report.compared_engine.empty()) engine += " compared with " + report.compared_engine;
    draw_text(cr, left, y, engine, 8, 0);
    draw_text(cr, (left + right) / 2, y, report.date, 8, 0.5);
    draw_text(cr, right, y,
              "page " + std::to_string(page + 1) + " of " + std::to_string(layout.pages.size()), 8,
              1);
}

void set_metadata(PictureDocument& doc, const ReportDocument& document) {
    cairo_pdf_surface_set_metadata(doc.surface, CAIRO_PDF_METADATA_AUTHOR,
                                   picture_text(document.author).c_str());
    cairo_pdf_surface_set_metadata(doc.surface, CAIRO_PDF_METADATA_SUBJECT,
                                   "Valve events, diagrams, scale drawing and layout rules");
    // NOTE: Cairo dates every PDF when its surface is made; a text that is no date takes the
    // date out, so that the same report is the same bytes.
    if (document.reproducible)
        cairo_pdf_surface_set_metadata(doc.surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
}

} // namespace

// Recognises the compared notches by colour alone. With first = 2, anything in the colour of notch
// 2 takes the faint colour of notch 0, its counterpart, and notch 3 that of notch 1. Colours of
// the engine's own notches, and those of no notch at all, stay as they are.
void fade_compared_notches(Chart& chart, size_t first) {
    auto faded = [first](uint32_t& rgb) {
        for (size_t n = first; n < DIAGRAM_MAX_NOTCHES; ++n)
            if (rgb == notch_rgb(n)) {
                rgb = faint_rgb(notch_rgb(n - first));
                // Leaves at the first match, so a colour just replaced is not compared again.
                return true;
            }
        return false;
    };
    for (ChartPanel& panel : chart.panels) {
        // faded recolours the entry in place before it is copied, and its answer picks the list.
        // The faint ones go in front of the engine's own, each group keeping its order.
        std::vector<ChartSeries> faint, own;
        for (ChartSeries& s : panel.series)
            (faded(s.line.rgb) ? faint : own).push_back(s);
        panel.series = faint;
        panel.series.insert(panel.series.end(), own.begin(), own.end());
        std::vector<ChartMark> faint_marks, own_marks;
        for (ChartMark& m : panel.marks)
            (faded(m.rgb) ? faint_marks : own_marks).push_back(m);
        panel.marks = faint_marks;
        panel.marks.insert(panel.marks.end(), own_marks.begin(), own_marks.end());
    }
    for (ChartLegendRow& row : chart.legend)
        for (ChartLegendEntry& entry : row.entries)
            if (entry.kind == ChartLegendKind::LINE) faded(entry.line.rgb);
}

// Fills each line with as many words as fit and breaks only at spaces. A single word wider than
// the width gets a line to itself and runs over, so a column must be wide enough for its longest
// word.
std::vector<std::string> wrap_text(cairo_t* cr, const std::string& text, double size, double width,
                                   TextWeight weight) {
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        std::string longer = line.empty() ? word : line + " " + word;
        // An empty line takes its word without measuring, or a word too wide would push out empty
        // lines.
        if (!line.empty() && picture_text_width(cr, longer, size, weight) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    // Empty text still gives one empty line, so callers may count on at least one.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

double report_drawing_scale(double span_units, double room_pt, double mm_per_unit) {
    // Tried from large to small, so the first that fits is the largest. The next power repeats 0.5
    // and 0.2, which have been refused by then. A span of 800 mm in 500 points needs 907 at 0.4
    // but 454 at 0.2, so 0.2 is returned.
    const double steps[] = {5, 2, 1, 0.5, 0.4, 0.2};
    for (double power = 1; power >= REPORT_SMALLEST_SCALE; power /= 10)
        for (double step : steps) {
            double ratio = step * power;
            if (span_units * mm_per_unit * ratio * MM_TO_PT <= room_pt) return ratio;
        }
    // Returned even though the span may not fit; add_drawing ends its search there.
    return REPORT_SMALLEST_SCALE;
}

// Works in two passes: the first lays everything out and only records drawings, the second draws
// them, because the contents list and the footers need page numbers that are known only at the
// end.
bool report_pdf_bytes(const ReportDocument& document, std::vector<unsigned char>& bytes,
                      std::string& error) {
    const ReportContent& report = *document.content;
    const ReportPaper& paper = document.paper;
    PictureDocument doc;
    // Opens the first page upright, the size new_page gives the cover; that is why the drawing
    // loop asks for a new page only from the second on.
    if (!begin_picture(doc, PictureKind::PDF, paper.width_pt, paper.height_pt, {},
                       report_title(report), error))
        return false;
    set_metadata(doc, document);
    Layout layout;
    // Measuring on the context that will draw makes the wrapped widths agree with the drawn ones.
    layout.cr = doc.cr;
    layout.paper = paper;
    auto section_pages = std::make_shared<std::vector<int>>();
    // Must come before the cover, which adds to the current page.
    layout.new_page();
    add_cover(layout, report, section_pages);
    const bool compared = !report.compared_engine.empty();
    for (const ReportSection& section : report.sections) {
        // the scale drawing's section on the paper turned: the gear is long and low
        bool turned = std::find(section.figures.begin(), section.figures.end(),
                                ReportFigureKind::DRAWING) != section.figures.end();
        layout.new_page(turned);
        // Taken right after the section's page is opened, so the count is its number from 1:
        // behind a cover of one page the first section is on page 2.
        section_pages->push_back(static_cast<int>(layout.pages.size()));
        add_heading(layout, section.title, TITLE_SIZE);
        for (const std::string& paragraph : section.paragraphs)
            add_wrapped(layout, paragraph, TEXT_SIZE);
        if (!section.paragraphs.empty()) layout.y += TEXT_SIZE;
        for (const ReportTable& table : section.tables)
            add_table(layout, table, compared);
        for (ReportFigureKind figure : section.figures)
            add_figure(layout, document, figure);
    }
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        if (p > 0) next_pdf_page(doc, layout.pages[p].width, layout.pages[p].height);
        for (const Draw& draw : layout.pages[p].draws)
            draw(doc.cr);
        draw_footer(doc.cr, layout, report, p);
    }
    // The outline links count pages from 1, as section_pages does, and it holds one entry for each
    // section. They are added once all the pages they point to exist.
    for (size_t k = 0; k < report.sections.size(); ++k)
        cairo_pdf_surface_add_outline(doc.surface, CAIRO_PDF_OUTLINE_ROOT,
                                      picture_text(report.sections[k].title).c_str(),
                                      ("page=" + std::to_string((*section_pages)[k])).c_str(),
                                      static_cast<cairo_pdf_outline_flags_t>(0));
    return finish_picture_bytes(doc, bytes, error);
}
