// core/report_content.h: what the design report of one engine (or of two side by side) holds,
// as plain records: sections of words, tables and figures, with the calculations drawn from.
#pragma once

#include <string>
#include <vector>

#include "core/notch.h"
#include "core/notch_indicator.h"
#include "core/run_tables.h"

// [SECTION] Tables

// How a row of a table reads: the engine's figures, a group's title across the table, or,
// when two engines are compared, the other engine's figures and the difference between them.
enum class ReportRowKind { FIGURES, GROUP, COMPARED, DIFFERENCE };

struct ReportCell {
    std::string text;
    bool changed = false; // differs between the two engines: drawn highlighted
};

struct ReportRow {
    ReportRowKind kind = ReportRowKind::FIGURES;
    std::vector<ReportCell> cells; // a GROUP row: its title only
};

struct ReportTable {
    std::string title;
    std::vector<std::string> columns;
    std::vector<double> widths; // of the columns, in ems of the table's text
    std::vector<ReportRow> rows;
    std::string note; // beneath the table, when not empty
};

// [SECTION] Figures

enum class ReportFigureKind { PORT_OPENING, OVAL, ZEUNER, SWEEP, DRAWING, INDICATOR };

// One calculated notch a diagram draws.
struct ReportNotchRun {
    RunTables run;
    std::string label;
    bool compared; // the other engine's: drawn faint
};

// The indicator cards of one notch.
struct ReportCards {
    std::string label;
    NotchIndicator cards;
    bool compared;
};

// [SECTION] The report

struct ReportSection {
    std::string title;
    std::vector<std::string> paragraphs; // before the tables
    std::vector<ReportTable> tables;
    std::vector<ReportFigureKind> figures; // after the tables, each from the report's records
};

struct ReportContent {
    std::string engine;                   // the engine reported on
    std::string compared_engine;          // the other engine of a comparison; empty when none
    std::string units;                    // of the lengths: "in", "mm" or "engine units"
    std::string date;                     // in every footer, "2027-01-04"
    std::vector<std::string> cover_lines; // what the figures are and where they came from
    std::string verdict;                  // one paragraph: what fails first, else that all holds
    std::vector<ReportSection> sections;
    // what the figures are drawn from
    std::vector<ReportNotchRun> running_notches; // the diagrams' notches, the engine's first
    std::vector<NotchFigures> sweep[2];          // the reverser's range: engine, compared one
    RunTables drawing;                           // the scale drawing's notch
    int drawing_position = 0;
    std::vector<ReportCards> cards; // the indicator's notches; empty when no steam is known
    IndicatorSetup steam{};         // the cards' steam, for their page's words
    double steam_rpm = 0;
};

// The title of the report as its metadata and its cover have it.
inline std::string report_title(const ReportContent& report) {
    std::string title = "Valve gear report: " + report.engine;
    if (!report.compared_engine.empty()) title += " compared with " + report.compared_engine;
    return title;
}
