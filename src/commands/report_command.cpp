// commands/report_command.cpp: reads the options and the engines, has the report's content
// built (design/report_builder.cpp) and its pages drawn by the picture module, and writes the
// PDF. Reads the data file only.
#include "commands/report_command.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "commands/command_support.h"
#include "commands/diagram_command.h"
#include "commands/indicator_command.h"
#include "commands/picture_access.h"
#include "commands/picture_output.h"
#include "commands/plot_sweep.h"
#include "commands/tolerance_command.h"
#include "design/report_builder.h"
#include "records/sheet_file.h"

namespace {
// [SECTION] Options

bool read_paper(const std::string& name, ReportPaper& paper) {
    // The match is exact, so "a4" is refused. On failure paper keeps what it held before.
    for (const ReportPaper& p : REPORT_PAPERS)
        if (name == p.name) {
            paper = p;
            return true;
        }
    std::fprintf(stderr, "valvegear: --paper takes A4, letter or A3, not '%s'\n", name.c_str());
    return false;
}

bool read_tolerance(const std::string& text, double& tolerance) {
    // NaN means that no tolerance study was asked for; run_report_command tests for it with
    // isfinite. An empty text therefore succeeds and leaves NaN behind.
    tolerance = NAN;
    if (text.empty()) return true;
    // Both tests are needed: the first turns away zero, negative lengths and NaN, the second the
    // infinity that would pass as above 0.
    if (parse_decimal(text, tolerance) && tolerance > 0 && std::isfinite(tolerance)) return true;
    std::fprintf(stderr, "valvegear: --tolerance must be a length above 0, not '%s'\n",
                 text.c_str());
    return false;
}

// The file a sheet argument reads ("FILE.json#NAME": FILE.json); empty for a stored engine.
std::string sheet_path_of(const std::string& argument) {
    if (!is_sheet_argument(argument)) return "";
    // The 5 keeps ".json" and drops the "#" and the name: for "a.json#B" hash is 1, so the first 6
    // characters, "a.json", remain.
    size_t hash = argument.find(".json#");
    return hash == std::string::npos ? argument : argument.substr(0, hash + 5);
}

std::string source_of(const std::string& argument, const std::string& data_path) {
    // An empty path is how sheet_path_of says that the engine is a stored one, which selects the
    // second wording.
    std::string sheet = sheet_path_of(argument);
    if (!sheet.empty()) return "the engine sheet " + sheet;
    return "the data file " + data_path + " (and its sections file, where it has one)";
}

// [SECTION] The engines

// One engine of the report read as events reads it: its sheet, notches, limits and valve,
// and the steam of its cards when its sheet has a chest pressure. Prints the error.
bool read_engine(const ReportOptions& options, const std::string& name, ReportEngine& engine,
                 std::vector<AskedCutOff>& cutoffs, FigureUnits& units) {
    // The sheet has to be loaded first, as the options, the cylinder line and the steam below are
    // read from it.
    if (!load_engine(engine.sheet, options.data_path, name)) return false;
    EventsOptions typed;
    typed.name = name;
    typed.data_path = options.data_path;
    typed.cutoffs = options.cutoffs;
    typed.figures = options.figures;
    // From here on the merged options count, not the typed ones: with_sheet combines what the
    // command line gave with what the sheet holds.
    const EventsOptions events = with_sheet(typed, engine.sheet);
    std::vector<double> angles;
    if (!read_notch_options(events, cutoffs, angles, engine.limits, units)) return false;
    engine.line = cylinder_line_of(engine.sheet);
    // The report has no options of its own for the gear's condition or the pins, so empty ones go
    // in beside the sheet. The cylinder line must be set before this call, and the pins are stored
    // inside the condition.
    if (!read_gear_condition_options({}, engine.sheet, engine.line, engine.condition) ||
        !read_pin_clearance_options({}, engine.sheet, engine.condition.pins))
        return false;
    engine.source = source_of(name, options.data_path);
    const EngineSheet& s = engine.sheet;
    // Without a steam section, or with one that gives no chest pressure, engine.steam stays unset
    // and this is no error.
    if (s.steam && s.steam->chest_pressure) {
        SteamOptions steam;
        steam.wire_drawing = "none"; // the report gives no speed to throttle the steam at
        IndicatorSetup setup;
        // The length unit passed here was filled by read_notch_options above, so the two calls
        // cannot change places.
        if (!read_indicator_options(steam, s, units.short_name, setup, engine.rpm)) return false;
        engine.steam = setup;
    }
    return true;
}

// The output must spare the data file and the sheets the engines come from.
bool output_spares_inputs(const ReportOptions& options) {
    if (!output_spares_data_file(options.output_path, options.data_path, "-o")) return false;
    // The compared engine's sheet is guarded like the main one's. Two arguments that name
    // different engines of one sheet file lead to the same path here.
    for (const std::string& name : {options.name, options.compare_name}) {
        std::string sheet = sheet_path_of(name);
        if (!sheet.empty() && !output_spares_data_file(options.output_path, sheet, "-o"))
            return false;
    }
    return true;
}

// [SECTION] Progress

// A line on standard error naming the part being worked on, on a terminal only, once the
// report has taken PROGRESS_AFTER_SECONDS.
struct ReportProgress {
    // The clock starts when the object is made, so the time spent reading options and engines
    // before that does not count.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool terminal = isatty(STDERR_FILENO) != 0;
    bool shown = false;
    void tell(const char* stage) {
        using seconds = std::chrono::duration<double>;
        const double taken = seconds(std::chrono::steady_clock::now() - start).count();
        // The time is looked at only when a stage is announced. A long stage announced before the
        // limit stays unnamed until the next call.
        if (!terminal || taken < PROGRESS_AFTER_SECONDS) return;
        // The carriage return without a newline makes each stage overwrite the one before; the
        // padding to 20 characters wipes the rest of a longer name.
        std::fprintf(stderr, "\rreport: %-20s %5.1f s", stage, taken);
        shown = true;
    }
    void clear() const {
        // Forty blanks cover the line tell writes: 8 for "report: ", 20 for the stage, 1 space, 5
        // for the seconds and 2 for " s" make 36. A stage name above 24 characters would leave a
        // remnant. Nothing is written when no stage was shown, which keeps redirected output free
        // of control characters.
        if (shown) std::fprintf(stderr, "\r%40s\r", "");
    }
};

// [SECTION] The document

IndicatorDiagram cards_page(const ReportContent& report) {
    IndicatorDiagram page;
    const IndicatorSetup& setup = report.steam;
    page.engine = report.engine;
    page.subtitle = indicator_steam_words(setup, report.steam_rpm);
    page.pressure_unit = setup.unit->name;
    // The setup holds absolute pressures in pascals and the page shows them above atmosphere in
    // the chosen unit. A chest at 1,100,000 with an atmosphere of 100,000 and a unit of 100,000
    // pascals gives 10.
    page.chest_pressure = (setup.steam.chest - setup.atmosphere) / setup.unit->pascals;
    page.back_pressure = (setup.steam.back - setup.atmosphere) / setup.unit->pascals;
    for (const ReportCards& c : report.cards)
        page.notches.push_back(indicator_diagram_notch(c.cards, setup, c.label));
    return page;
}

Chart sweep_page(const ReportContent& report) {
    // The engines point into report.sweep instead of copying it, so the report must stay alive
    // while the chart is built. The second sweep is touched only when there is a compared engine,
    // and both engines are plotted in the report's one unit.
    std::vector<PlotEngine> engines = {{report.engine, &report.sweep[0], report.units}};
    if (!report.compared_engine.empty())
        engines.push_back({report.compared_engine, &report.sweep[1], report.units});
    // The loops below rely on the order of the engines: in each panel the first PLOT_SERIES_COUNT
    // series belong to the main engine, and legend row 0 is its row. With one engine there is
    // nothing past these to make faint.
    Chart chart = sweep_plot_chart(engines);
    // the compared engine's curves faint, as its diagrams are
    for (ChartPanel& panel : chart.panels)
        for (size_t k = PLOT_SERIES_COUNT; k < panel.series.size(); ++k)
            panel.series[k].line.rgb = faint_rgb(panel.series[k].line.rgb);
    // and so are they in the legend's row of the compared engine
    for (size_t row = 1; row < chart.legend.size(); ++row)
        for (ChartLegendEntry& entry : chart.legend[row].entries)
            if (entry.kind == ChartLegendKind::LINE) entry.line.rgb = faint_rgb(entry.line.rgb);
    return chart;
}
} // namespace

bool report_date(const char* source_date_epoch, long long now, std::string& date, bool& fixed) {
    // A variable that is set but empty counts as not set.
    fixed = source_date_epoch != nullptr && *source_date_epoch != '\0';
    long long seconds = now;
    if (fixed) {
        char* end = nullptr;
        // strtoll reports overflow through errno alone and does not clear an old value, so it is
        // zeroed first. The test on end refuses trailing text such as "12x".
        errno = 0;
        seconds = std::strtoll(source_date_epoch, &end, 10);
        if (errno != 0 || *end != '\0' || seconds < 0) {
            std::fprintf(stderr,
                         "valvegear: SOURCE_DATE_EPOCH must be a whole number of seconds, not "
                         "'%s'\n",
                         source_date_epoch);
            return false;
        }
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32];
    // UTC makes one number of seconds give one date in whatever time zone the program runs: 86400
    // becomes 1970-01-02. gmtime_r fails when the year does not fit its field.
    if (!gmtime_r(&t, &utc) || std::strftime(text, sizeof text, "%Y-%m-%d", &utc) == 0) {
        std::fprintf(stderr, "valvegear: SOURCE_DATE_EPOCH %lld is no date\n", seconds);
        return false;
    }
    date = text;
    return true;
}

int run_report_command(const ReportOptions& options) {
    if (picture_kind_for_path(options.output_path) != PictureKind::PDF) {
        std::fprintf(stderr, "valvegear: the report file '%s' must end in .pdf\n",
                     options.output_path.c_str());
        return 1;
    }
    ReportDocument document;
    ReportRequest request;
    bool fixed_date = false;
    // The chain stops at the first option that fails, so one message is printed, before an engine
    // is loaded.
    if (!read_paper(options.paper, document.paper) ||
        !read_tolerance(options.tolerance, request.tolerance) ||
        !report_date(std::getenv("SOURCE_DATE_EPOCH"), static_cast<long long>(std::time(nullptr)),
                     request.date, fixed_date))
        return 1;
    FigureUnits units;
    if (!read_engine(options, options.name, request.engine, request.cutoffs, units)) return 1;
    if (!options.compare_name.empty()) {
        // The request has one list of cut-offs and one unit, those of the main engine. What the
        // second reading finds for the compared engine is dropped.
        std::vector<AskedCutOff> unused;
        FigureUnits other_units;
        request.compared.emplace();
        if (!read_engine(options, options.compare_name, *request.compared, unused, other_units))
            return 1;
    }
    // Checked before the calculation, so a bad output name costs no waiting.
    if (!output_spares_inputs(options)) return 1;
    request.units = units.short_name;
    request.version = VALVEGEAR_VERSION;
    if (std::isfinite(request.tolerance)) {
        if (!plan_tolerances(request.engine.sheet.engine.dimensions, request.tolerance, {},
                             request.tolerances))
            return 1;
        if (request.compared)
            plan_tolerances(request.compared->sheet.engine.dimensions, request.tolerance, {},
                            request.compared_tolerances);
        request.tolerance_samples = TOLERANCE_DEFAULT_SAMPLES;
    }
    ReportProgress progress;
    // The callback refers to the local progress object, which must outlive the call of
    // build_report.
    request.progress = [&progress](const char* stage) { progress.tell(stage); };

    const ReportContent content = build_report(request);
    progress.tell("pages");
    // The document keeps a pointer to the content, so content must live until report_bytes has
    // returned.
    document.content = &content;
    // A date taken from SOURCE_DATE_EPOCH switches the reproducible form on even when the option
    // was not given.
    document.reproducible = options.reproducible || fixed_date;
    document.author =
        options.author.empty() ? std::string("valvegear ") + VALVEGEAR_VERSION : options.author;
    document.sweep = sweep_page(content);
    if (!content.cards.empty()) document.cards = cards_page(content);
    std::vector<unsigned char> bytes;
    std::string error;
    const PictureModule* pictures = picture_module(error);
    // A null module skips the drawing and leaves its reason in error, which write_picture_file
    // receives along with made.
    bool made = pictures && pictures->report_bytes(document, bytes, error);
    // The progress line is wiped before anything else is printed, or a message would start in the
    // middle of it.
    progress.clear();
    return write_picture_file(options.output_path, made, bytes, error, "report") ? 0 : 1;
}
