// design/report_builder.h: the design report's content for one engine, or for two side by
// side: which tables and figures it holds, each calculated and written out as plain records.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cut_off_search.h"
#include "core/engine_sheet.h"
#include "core/gear_condition.h"
#include "core/notch_indicator.h"
#include "core/report_content.h"
#include "design/layout_rules.h"

// One engine of the report and what was read for it.
struct ReportEngine {
    EngineSheet sheet;
    std::string source;                  // where its figures came from, in words
    NotchingLimits limits;               // its reverser's range and the checks' limits
    CylinderLine line{0, 0};             // its line of stroke, for the scale drawing
    GearCondition condition;             // the valve as set, when its sheet says so
    std::optional<IndicatorSetup> steam; // the cards' steam, when its sheet gives one
    double rpm = 0;                      // of the throttled cards; 0 for ideal ones
};

struct ReportRequest {
    ReportEngine engine;
    std::optional<ReportEngine> compared;
    std::vector<AskedCutOff> cutoffs; // the events table's notches
    std::string units = "engine units";
    std::string date;    // "2027-01-04"
    std::string version; // of the program
    // the tolerance study: plus or minus per dimension (NaN: none asked), its gears and seed
    double tolerance = NAN;
    double tolerances[DIMENSION_COUNT] = {};
    double compared_tolerances[DIMENSION_COUNT] = {}; // the compared engine's
    int tolerance_samples = 0;
    int threads = 0;
    std::function<void(const char* stage)> progress; // told as each part begins; may be empty
};

// The content of the report.
ReportContent build_report(const ReportRequest& request);

// [SECTION] Parts, for the tests

// The notches of the diagrams: these cut-offs forward and back.
constexpr double REPORT_RUNNING_CUT_OFFS[] = {15, 25};
constexpr int REPORT_SENSITIVITY_ROWS = 5;  // the dimensions that move cut-off most
constexpr double REPORT_SWEEP_STEP_DEG = 1; // between the settings of the sweep's figure

// A figure to decimals places, "-" for one that is not a number.
std::string report_number(double value, int decimals);

// The events table as events gives it: one row per notch and cylinder end (with a compared
// engine, its row and the difference after each).
ReportTable events_table(const std::vector<EventsRow>& rows, const std::vector<EventsRow>* compared,
                         const std::string& units);

// The cover's verdict: the rules that fail and then the warnings, else that all rules hold.
std::string report_verdict(const LayoutCheck& check, const std::vector<std::string>& warnings);
