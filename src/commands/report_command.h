// commands/report_command.h: the design report: one PDF of an engine's dimensions, events,
// diagrams, scale drawing, rules and studies, alone or side by side with another engine.
#pragma once

#include <string>

#include "commands/events_command.h"
#include "records/data_file.h"

struct ReportOptions {
    std::string name; // engine: a stored name or a sheet
    std::string data_path = ENGINE_DATA_FILE;
    std::string output_path;  // the PDF
    std::string compare_name; // the other engine; empty: none
    std::string cutoffs;      // the events' notches; empty: as events takes them
    std::string paper = "A4"; // A4, letter or A3, portrait
    std::string tolerance;    // plus or minus on every length; empty: no tolerance study
    std::string author;       // the PDF's author; empty: the program
    bool reproducible = false;
    FigureOptions figures; // --units
};

// The date of a report: SOURCE_DATE_EPOCH's when it is set (as a whole number of seconds),
// else today's, as YYYY-MM-DD in UTC; fixed tells which.
bool report_date(const char* source_date_epoch, long long now, std::string& date, bool& fixed);

// Runs the command; returns the exit status (0; 1 on bad input or when nothing was written).
int run_report_command(const ReportOptions& options);
