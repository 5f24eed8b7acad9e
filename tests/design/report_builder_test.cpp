// Tests of the report's content: figures to their decimals, an engine compared with itself
// changing nothing, one changed dimension highlighted alone, and the verdict naming failures.
#include <gtest/gtest.h>

#include <cmath>

#include "design/layout_rules.h"
#include "design/report_builder.h"
#include "records/sheet_file.h"

namespace {
// INCLINED is built from SOURCE during static initialisation, which runs in order of definition
// within one file, so SOURCE must stay above it.
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
const std::string INCLINED = SOURCE + "/examples/inclined_cylinders.json";

// Turns the example sheet into one side of a report. The sheet must have a reverser and a link
// section, because both are dereferenced here to fill the limits with the range and the slot
// length.
ReportEngine inclined_engine() {
    ReportEngine e;
    std::vector<std::string> errors;
    EXPECT_TRUE(load_sheet_argument(INCLINED, e.sheet, errors));
    e.limits.range_given = true;
    e.limits.back_deg = e.sheet.reverser->back_deg;
    e.limits.forward_deg = e.sheet.reverser->forward_deg;
    e.limits.checks.link_slot_half_length = e.sheet.link->slot_half_length;
    e.source = "the example sheet";
    return e;
}

// Leaves `compared` unset, so a test that wants a comparison fills it in itself. The two cut-offs
// are the "two notches" that the row counts below rely on; adding one here changes those counts.
// Date and version are fixed text, so the content does not vary from day to day.
ReportRequest request_of(const ReportEngine& e) {
    ReportRequest r;
    r.engine = e;
    r.cutoffs = {{false, 25, "25"}, {true, 0, "full"}};
    r.units = "in";
    r.date = "2027-01-04";
    r.version = "test";
    r.threads = 1;
    return r;
}

// Every cell of every table that is highlighted, as "table: first cell of its row".
std::vector<std::string> changed_cells(const ReportContent& report) {
    // Only FIGURES rows are searched, so the compared and difference rows beneath them add no
    // entries. The label comes from cells[1], and a row with two highlighted cells gives two
    // entries.
    std::vector<std::string> changed;
    for (const ReportSection& section : report.sections)
        for (const ReportTable& table : section.tables)
            for (const ReportRow& row : table.rows)
                for (const ReportCell& cell : row.cells)
                    if (cell.changed && row.kind == ReportRowKind::FIGURES)
                        changed.push_back(table.title + ": " + row.cells[1].text);
    return changed;
}

// The pointer leads into the report passed in, so it must be looked up again once that report is
// assigned anew. It is null when no table has the title, which callers assert on before reading
// rows.
const ReportTable* table_named(const ReportContent& report, const std::string& title) {
    for (const ReportSection& section : report.sections)
        for (const ReportTable& table : section.tables)
            if (table.title == title) return &table;
    return nullptr;
}
} // namespace

TEST(ReportBuilder, FiguresAreWrittenToTheirDecimals) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // NAN and INFINITY become a dash whatever the decimals, while -2.5 keeps its sign and is
    // padded to two places.
    const Case cases[] = {
        {1.23456, 4, "1.2346"}, {-2.5, 2, "-2.50"}, {-0.00001, 2, "0.00"}, // no "-0.00"
        {NAN, 3, "-"},          {INFINITY, 2, "-"}, {72.625, 0, "73"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report_number(c.value, c.decimals), c.text) << c.value;
}

TEST(ReportBuilder, AnEngineComparedWithItselfChangesNothing) {
    ReportRequest r = request_of(inclined_engine());
    r.compared = r.engine;
    ReportContent report = build_report(r);
    EXPECT_TRUE(changed_cells(report).empty());
    // every compared table writes each figures row, the compared row and a zero difference
    const ReportTable* events = table_named(report, "Valve events by cut-off");
    ASSERT_NE(events, nullptr);
    // The loop below reads rows k + 1 and k + 2 unchecked, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(events->rows.size(), 2u * 2 * 2 * 3); // two notches, two gears, two ends
    for (size_t k = 0; k < events->rows.size(); k += 3) {
        EXPECT_EQ(events->rows[k].kind, ReportRowKind::FIGURES);
        EXPECT_EQ(events->rows[k + 1].kind, ReportRowKind::COMPARED);
        ASSERT_EQ(events->rows[k + 2].kind, ReportRowKind::DIFFERENCE);
        const std::string lead = events->rows[k + 2].cells[6].text; // after the A/B column
        EXPECT_EQ(lead, "0.0000");
    }
    // the compared engine's running notches come after the engine's own
    ASSERT_EQ(report.running_notches.size(), 8u);
    // Two cut-offs in two gears make four notches for each engine: 0 to 3 are the engine's own, 4
    // to 7 the compared one's.
    for (size_t n = 0; n < 8; ++n)
        EXPECT_EQ(report.running_notches[n].compared, n >= 4);
}

TEST(ReportBuilder, OneChangedDimensionIsHighlightedAloneWithItsDifference) {
    ReportRequest r = request_of(inclined_engine());
    r.compared = r.engine;
    // Only the compared copy is altered. The difference is compared less own: 1.5000 - 1.3750 =
    // 0.1250.
    r.compared->sheet.engine.dimensions.steam_lap += 0.125;
    ReportContent report = build_report(r);
    const ReportTable* dims = table_named(report, "Dimensions");
    ASSERT_NE(dims, nullptr);
    int changed_rows = 0;
    // Indexed rather than ranged over, because the compared and difference rows are found by their
    // place after the figures row.
    for (size_t k = 0; k < dims->rows.size(); ++k) {
        const ReportRow& row = dims->rows[k];
        if (row.kind != ReportRowKind::FIGURES || !row.cells[3].changed) continue;
        ++changed_rows;
        EXPECT_EQ(row.cells[2].text, "steam_lap");
        EXPECT_EQ(row.cells[3].text, "1.3750");
        EXPECT_EQ(dims->rows[k + 1].cells[3].text, "1.5000");
        EXPECT_EQ(dims->rows[k + 2].cells[3].text, "0.1250");
    }
    // Without this count the loop would also pass if no row were highlighted at all.
    EXPECT_EQ(changed_rows, 1);
    // a figure given on one sheet only is a change too
    const ReportTable* sheet = table_named(report, "The engine sheet");
    ASSERT_NE(sheet, nullptr);
    for (const ReportRow& row : sheet->rows)
        if (row.kind == ReportRowKind::FIGURES) {
            EXPECT_FALSE(row.cells[2].changed) << row.cells[1].text;
        }
    // The lap change made above is still in force, so from here on the two engines differ in two
    // figures.
    r.compared->sheet.valve->set_at_deg = 8;
    report = build_report(r);
    // The earlier pointer led into the report just replaced, so the table is looked up again.
    sheet = table_named(report, "The engine sheet");
    bool set_at_changed = false;
    for (const ReportRow& row : sheet->rows)
        if (row.kind == ReportRowKind::FIGURES && row.cells[1].text == "Set at")
            set_at_changed = row.cells[2].changed && row.cells[2].text == "not given";
    EXPECT_TRUE(set_at_changed);
    // the events move with it: the compared events table shows changed cut-offs
    bool events_changed = false;
    // Each entry starts with its table's title, so rfind from position 0 works as a test of the
    // prefix.
    for (const std::string& cell : changed_cells(report))
        events_changed = events_changed || cell.rfind("Valve events", 0) == 0;
    EXPECT_TRUE(events_changed);
}

TEST(ReportBuilder, VerdictNamesEveryFailingRuleFirst) {
    ReportRequest r = request_of(inclined_engine());
    ReportContent report = build_report(r);
    // The rules are measured here directly from the same sheet, so the expected titles come from
    // the check and not from the report's own text.
    LayoutCheck check = check_layout(layout_input_of(r.engine.sheet), 1);
    std::vector<std::string> failing;
    for (const RuleFinding& f : check.findings)
        if (f.verdict == RuleVerdict::FAILS) failing.push_back(f.title);
    ASSERT_FALSE(failing.empty()); // the example breaks some rules
    // `failing` keeps the order of the findings, so the verdict must open with the first failure
    // in that order; the others may stand anywhere after it.
    EXPECT_EQ(report.verdict.rfind("Fails: " + failing.front() + " fails", 0), 0u)
        << report.verdict;
    for (const std::string& title : failing)
        EXPECT_NE(report.verdict.find(title), std::string::npos) << title;
    // with no steam in its sheet there are no cards; with no valve section, no as-set leads
    EXPECT_TRUE(report.cards.empty());
    for (const ReportSection& s : report.sections) {
        EXPECT_NE(s.title, "Indicator cards");
    }
}

TEST(ReportBuilder, VerdictSaysAllRulesHoldOnlyWhenNothingFails) {
    LayoutCheck check;
    check.placed = true;
    RuleFinding holds, fails, unchecked;
    holds.title = "rule one";
    holds.verdict = RuleVerdict::HOLDS;
    fails.title = "rule two";
    fails.verdict = RuleVerdict::FAILS;
    unchecked.title = "rule three";
    // The unchecked rule keeps its default verdict, which must not count as a failure.
    check.findings = {holds, unchecked};
    EXPECT_EQ(report_verdict(check, {}).rfind("All rules hold", 0), 0u);
    // A warning alone is enough to turn the verdict to "Fails", though no rule is broken.
    EXPECT_EQ(report_verdict(check, {"a warning"}), "Fails: a warning.");
    check.findings.push_back(fails);
    // Broken rules come before warnings, whatever order they were found in.
    EXPECT_EQ(report_verdict(check, {"a warning"}), "Fails: rule two fails; a warning.");
    // When the gear could not be placed there are no findings to name, so the verdict gives the
    // check's failure text in brackets.
    check.placed = false;
    check.failure = "no gear";
    check.findings.clear();
    EXPECT_EQ(report_verdict(check, {}), "Fails: the rules could not be measured (no gear).");
}

TEST(ReportBuilder, WornPinsSpreadEveryLeadAndCutOffAboutTheGearAsNew) {
    ReportRequest r = request_of(inclined_engine());
    // Binding the loop to a data member of the returned temporary keeps the whole report alive
    // until the loop ends; a function returning a reference to the sections would not do so before
    // C++23.
    for (const ReportSection& s : build_report(r).sections)
        EXPECT_NE(s.title, "The gear with worn pins"); // a new gear has no such section
    // Every pin gets the same radial figure, and no engine is compared, so the table has one row
    // per notch, gear and end: 2 x 2 x 2 = 8.
    for (double& c : r.engine.condition.pins.radial)
        c = 0.004;
    ReportContent report = build_report(r);
    const ReportTable* worn = table_named(report, "Leads and cut-offs, new and worn");
    ASSERT_NE(worn, nullptr);
    ASSERT_EQ(worn->rows.size(), 2u * 2 * 2); // two notches, two gears, two ends
    for (const ReportRow& row : worn->rows)
        for (size_t first : {3u, 6u}) { // the leads, then the cut-offs: new, upper, lower
            // The figures are read back from the printed text, so each must be a number: std::stod
            // throws on the dash written for a missing one.
            const double n = std::stod(row.cells[first].text);
            const double upper = std::stod(row.cells[first + 1].text);
            const double lower = std::stod(row.cells[first + 2].text);
            // Upper and lower may fall on either side of the new figure, hence the min and max.
            // The comparisons are strict, so the spread must be wide enough to survive rounding to
            // the printed decimals.
            EXPECT_LT(std::min(upper, lower), n);
            EXPECT_GT(std::max(upper, lower), n);
        }
}
