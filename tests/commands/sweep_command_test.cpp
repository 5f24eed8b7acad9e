// Tests of the notching-up sweep: its settings, its three outputs and its plot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands/plot_sweep.h"
#include "commands/sweep_command.h"
#include "core/state.h"
#include "platform/module_loader.h"
#include "platform/png_file.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/picture_compare.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Checks the notching-up sweep at two levels: by running the valvegear program and reading its
// standard output, standard error and plot files, and by calling the planning, calculating and
// charting functions in process. Figures that must agree are compared bit for bit, with NaN
// standing for a missing one, whether they come from CSV, JSON or a SweepRow. Tests of one engine
// mostly pass --data with the example file; those that compare engines write their own
// tor_data.dat into the folder where the program runs, and leave --data out. Pictures and the
// printed table are held against golden files.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
const std::string GOLDEN = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/commands/golden/";

// The result has no blank in front, so a caller must end its own text with one.
std::string data_option() {
    return "--data " + shell_quote(EXAMPLES);
}

void write_data_file(const std::string& path, const std::vector<EngineRecord>& records) {
    std::string error;
    // A failed ASSERT leaves this helper only; the calling test goes on and fails later for want
    // of the file.
    ASSERT_TRUE(write_records_atomically(path, records, error)) << error;
}

// Same figure, to the last bit; two missing figures are the same too.
void expect_same(double a, double b, const std::string& what) {
    // NaNs can differ in their bits, so a pair of them is accepted before the bytes are compared.
    // One NaN against a number still fails below.
    if (std::isnan(a) && std::isnan(b)) return;
    // Comparing bytes is stricter than ==: 0 and -0 count as different here.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": " << a << " vs " << b;
}

// Floating figures go through expect_same so that missing ones match; EXPECT_EQ would fail on two
// NaNs. Whole numbers and flags are compared directly.
void expect_same_rows(const SweepRow& a, const SweepRow& b) {
    expect_same(a.angle_deg, b.angle_deg, "angle");
    EXPECT_EQ(a.crank_direction, b.crank_direction);
    expect_same(a.die_deflection, b.die_deflection, "die deflection");
    for (int k = 0; k < EVENT_COUNT; ++k)
        expect_same(a.events[k], b.events[k], "event");
    expect_same(a.summary.lead_head_end, b.summary.lead_head_end, "lead");
    expect_same(a.summary.lead_crank_end, b.summary.lead_crank_end, "lead");
    expect_same(a.summary.max_opening_head_end, b.summary.max_opening_head_end, "opening");
    expect_same(a.summary.max_opening_crank_end, b.summary.max_opening_crank_end, "opening");
    expect_same(a.link_angle_min_deg, b.link_angle_min_deg, "link min");
    expect_same(a.link_angle_max_deg, b.link_angle_max_deg, "link max");
    EXPECT_EQ(a.failed, b.failed);
}

// The fields of a CSV line as numbers, the last one (the units) left out; an empty field is
// a missing figure.
std::vector<double> csv_fields(const std::string& line, std::string* units = nullptr) {
    std::vector<double> fields;
    // The units are text, so the line is cut at its last comma before the rest is turned into
    // numbers; std::stod would throw on them.
    size_t end = line.rfind(',');
    if (units) *units = line.substr(end + 1);
    std::istringstream in(line.substr(0, end));
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field.empty() ? NAN : std::stod(field));
    // getline gives no field after a closing comma, so an empty last figure has to be added by
    // hand. For "1,2,,mm" the part read is "1,2,", which yields 1 and 2; the comma before the cut
    // then adds the NaN.
    if (end > 0 && line[end - 1] == ',') fields.push_back(NAN);
    return fields;
}

// JSON has no NaN, so a missing figure arrives as null; as NaN it matches the empty CSV field.
double json_figure(const nlohmann::json& figure) {
    return figure.is_null() ? NAN : figure.get<double>();
}

// The figures of a calc or sweep JSON object in the order of the CSV columns after the angle.
std::vector<double> json_figures(const nlohmann::json& j) {
    std::vector<double> figures = {json_figure(j["crank_direction"]),
                                   json_figure(j["die_deflection"])};
    // The end is the outer loop: six head-end figures, then the same six for the crank end. With
    // the two before and the two link angles after, that makes sixteen, and expect_csv_line relies
    // on this order.
    for (const char* end : {"head_end", "crank_end"})
        for (const char* key :
             {"admission", "cut_off", "exhaust", "compression", "lead", "max_opening"})
            figures.push_back(json_figure(j[end][key]));
    figures.push_back(json_figure(j["link_angle_min_deg"]));
    figures.push_back(json_figure(j["link_angle_max_deg"]));
    return figures;
}

// A CSV line against the angle, the JSON figures and the failure mark.
void expect_csv_line(const std::string& line, double angle, const std::vector<double>& figures,
                     bool failed) {
    std::string units;
    std::vector<double> fields = csv_fields(line, &units);
    // Eighteen numbers: the angle, the sixteen figures of json_figures and the failure mark. The
    // units have already been taken off.
    ASSERT_EQ(fields.size(), 18u) << line;
    EXPECT_EQ(units, "engine units");
    expect_same(fields[0], angle, "angle");
    for (size_t k = 0; k < figures.size(); ++k)
        expect_same(fields[k + 1], figures[k], "column " + std::to_string(k + 1));
    // The failure mark is the last number, written as 1 or 0.
    EXPECT_EQ(fields[17], failed ? 1 : 0);
}
// The Atlantic with its link backset put out by three degrees: unequal cut-off at the two ends.
DimensionSet backset_out_atlantic() {
    // A copy, so the change below stays out of the example engine.
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.link_backset_angle += 3;
    return dims;
}

// A data file of the Atlantic as designed, the same with its backset put out, and the
// Pacific with and without a suspension link too short to be placed.
std::string write_compare_data(const std::string& dir) {
    // The name matters: the program, started in this folder without --data, reads tor_data.dat
    // there. The stored names differ in their first four characters, which are what choose an
    // engine: Atla, Back, Paci and Shor.
    std::string path = dir + "/tor_data.dat";
    write_data_file(path, {record_of("Atlantic", example_engine("Atlantic").dimensions),
                           record_of("Backset out", backset_out_atlantic()),
                           record_of("Pacific 5in", example_engine("Pacific 5in").dimensions),
                           record_of("Short link", short_link_pacific())});
    return path;
}

// The paints of the failed settings' bands: the first engine's, the compared engine's.
constexpr uint32_t FAILED_BAND_RGB = 0xffd0d0;
// It must differ from the first engine's paint, since the tests tell the two engines' failures
// apart by counting pixels of each colour.
constexpr uint32_t COMPARED_BAND_RGB = 0xb59ad9;

// How many files a folder holds besides the one named.
int other_files_than(const std::string& dir, const std::string& name) {
    int count = 0;
    // Adds 1 for an entry with another name and 0 for the one named.
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename() != name;
    return count;
}
} // namespace

TEST(SweepSettings, RangesAndSteps) {
    struct Case {
        double from, to, step;
        std::vector<double> settings;
    };
    const Case cases[] = {
        {-20, 25, 5, {-20, -15, -10, -5, 0, 5, 10, 15, 20, 25}},
        {0, 1, 0.1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}}, // exactly as typed
        {-0.3, 0.3, 0.1, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}},           // zero, not 5.55e-17
        {5, -5, -2.5, {5, 2.5, 0, -2.5, -5}},                             // downwards
        {0, 10, 3, {0, 3, 6, 9}},                                         // never past the end
        {7, 7, 1, {7}},
        {7, 7, -1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " by " << c.step);
        std::vector<double> settings;
        std::string error;
        ASSERT_TRUE(plan_sweep_settings(c.from, c.to, c.step, settings, error)) << error;
        // Exact equality is meant. Three times 0.1 in doubles is 0.30000000000000004, so settings
        // got by plain multiplying or adding would fail against the 0.3 written in the case.
        EXPECT_EQ(settings, c.settings);
    }
    std::vector<double> settings;
    std::string error;
    // From 0 up to one less than the limit, in steps of 1, is exactly the limit with both ends
    // counted: the largest sweep allowed.
    ASSERT_TRUE(plan_sweep_settings(0, SWEEP_MAX_SETTINGS - 1, 1, settings, error));
    EXPECT_EQ(settings.size(), static_cast<size_t>(SWEEP_MAX_SETTINGS));
}

TEST(SweepSettings, RefusesStepsAndRangesThatDoNotWork) {
    struct Case {
        double from, to, step;
        std::string error;
    };
    // The limit is tried from its other side here: 0 to 100000 by 1 has 100001 settings, one too
    // many. The last span, 2e308, is beyond the largest double, and the message must still be the
    // ordinary one.
    const Case cases[] = {
        {0, 10, 0, "the step must not be zero"},
        {0, 10, 1e-12, "the step must be at least 0.000000001 deg"},
        {0, 10, -1,
         "a step of -1 deg never gets from 0 to 10 deg (give the step the sign of the "
         "way to go)"},
        {10, 0, 1,
         "a step of 1 deg never gets from 10 to 0 deg (give the step the sign of the way "
         "to go)"},
        {0, SWEEP_MAX_SETTINGS, 1,
         "the range from 0 to 100000 deg by 1 has more than 100000 settings"},
        {-1e308, 1e308, 1e300,
         "the range from -1e+308 to 1e+308 deg by 1e+300 has more than "
         "100000 settings"}, // the span itself overflows
    };
    for (const Case& c : cases) {
        // The list starts with an element in it, so finding it empty afterwards proves that a
        // refusal clears it.
        std::vector<double> settings{1};
        std::string error;
        EXPECT_FALSE(plan_sweep_settings(c.from, c.to, c.step, settings, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(settings.empty());
    }
}

TEST(SweepCommand, TableIsTheGoldenCopy) {
    std::string dir = make_temp_dir();
    // From -20 to 25 by 5 is ten settings, the "10" that the warnings count against.
    ProgramRun run = run_valvegear(dir, "sweep Atla --from -20 --to 25 --step 5 " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    // in full gear the valve runs past the full opening of the port
    EXPECT_EQ(run.err, "warning: head end maximum valve opening 2.3589 exceeds port_width 2.0000: "
                       "the valve over-travels by 0.3589 (at 1 of 10 settings: -20 deg)\n"
                       "warning: crank end maximum valve opening 2.6377 exceeds port_width "
                       "2.0000: the valve over-travels by 0.6377 (the worst, at 2 of 10 "
                       "settings: -20, 25 deg)\n");
    // The warnings go to standard error, so the table on standard output stays byte for byte the
    // golden text.
    EXPECT_EQ(run.out, read_file_bytes(GOLDEN + "atlantic_sweep.txt"));
    // read-only: neither results.txt nor valve.bin, and nothing else either
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(SweepCommand, EverySettingIsWhatCalcGivesAtThatAngle) {
    std::string dir = make_temp_dir();
    for (const char* engine : {"Atlantic", "Mogul", "Pacific 5in"}) {
        SCOPED_TRACE(engine);
        // Five settings and the header make the six lines expected.
        ProgramRun sweep =
            run_valvegear(dir, std::string("sweep ") + shell_quote(engine) +
                                   " --from -15 --to 15 --step 7.5 --csv " + data_option());
        ASSERT_EQ(sweep.status, 0) << sweep.err;
        std::vector<std::string> lines = lines_of(sweep.out);
        ASSERT_EQ(lines.size(), 6u);
        // the names of calc --json, an end's figures prefixed by the end
        EXPECT_EQ(lines[0],
                  "lifting_arm_angle_deg,crank_direction,die_deflection,head_end_admission,"
                  "head_end_cut_off,head_end_exhaust,head_end_compression,head_end_lead,"
                  "head_end_max_opening,crank_end_admission,crank_end_cut_off,crank_end_exhaust,"
                  "crank_end_compression,crank_end_lead,crank_end_max_opening,link_angle_min_deg,"
                  "link_angle_max_deg,failed,units");
        // Kept as text so that calc gets the angle exactly as typed; std::stod turns the same text
        // into the number that the CSV must hold.
        const char* angles[] = {"-15", "-7.5", "0", "7.5", "15"};
        for (size_t n = 0; n < 5; ++n) {
            ProgramRun calc =
                run_valvegear(dir, std::string("calc ") + shell_quote(engine) + " --json --angle " +
                                       angles[n] + " " + data_option());
            ASSERT_EQ(calc.status, 0) << calc.err;
            // The comparison is to the last bit, so both outputs must print enough digits for a
            // double to be read back unchanged.
            expect_csv_line(lines[n + 1], std::stod(angles[n]),
                            json_figures(nlohmann::json::parse(calc.out)), false);
        }
    }
}

TEST(SweepCommand, JsonHoldsTheSameFiguresAsCsv) {
    std::string dir = make_temp_dir();
    // The range runs downwards, so the settings come as 10, 0 and -10 in both outputs.
    ProgramRun csv =
        run_valvegear(dir, "sweep Mogu --from 10 --to -10 --step -10 --csv " + data_option());
    ProgramRun json =
        run_valvegear(dir, "sweep Mogu --from 10 --to -10 --step -10 --json " + data_option());
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["engine"], "Mogul");
    ASSERT_EQ(j["settings"].size(), 3u);
    std::vector<std::string> lines = lines_of(csv.out);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t n = 0; n < 3; ++n) {
        const nlohmann::json& setting = j["settings"][n];
        // The angle and the failure mark are taken from the JSON as well, so a setting out of
        // order in either output would show.
        expect_csv_line(lines[n + 1], setting["lifting_arm_angle_deg"].get<double>(),
                        json_figures(setting), setting["failed"].get<bool>());
    }
    // The first setting is at 10 degrees and the last at -10, so the direction of the crank
    // changes sign between them.
    EXPECT_EQ(j["settings"][0]["crank_direction"], 1);
    EXPECT_EQ(j["settings"][2]["crank_direction"], -1);
}

TEST(SweepCommand, EachSettingIsIndependentOfTheOneBefore) {
    // with this link the constructions fail at -25 degrees, and the points they leave are
    // those of whatever was calculated before
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    dims.suspension_link_length = 20;
    const EngineRecord engine = record_of("Shorter link", dims);
    // The row to match is calculated first and must be a failed one, since those are the rows that
    // could carry leftover points.
    SweepRow alone = calculate_sweep_row(engine, AXLE_LINE, -25);
    ASSERT_TRUE(alone.failed);
    // The result is dropped; the call is here to leave other points behind before -25 is
    // calculated again.
    calculate_sweep_row(engine, AXLE_LINE, 0);
    expect_same_rows(calculate_sweep_row(engine, AXLE_LINE, -25), alone);
}

// The settings are shared out over threads: one thread or many, the output is the same to the
// byte, and every row is what a setting calculated alone on a fresh state gives.
TEST(SweepCommand, OneThreadAndManyGiveTheSameBytes) {
    // with this link the settings below 0 fail and leave whatever points their state held
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    dims.suspension_link_length = 40;
    const EngineRecord engine = record_of("Shorter link", dims);
    std::string dir = make_temp_dir();
    // One engine that fails at some settings and one that does not, so both exit statuses are
    // compared across thread counts.
    write_data_file(dir + "/tor_data.dat",
                    {engine, record_of("Mogul", example_engine("Mogul").dimensions)});
    for (const char* name : {"Shor", "Mogu"}) {
        for (const char* form : {"--csv", "--json", ""}) {
            std::string arguments =
                std::string("sweep ") + name + " --from -30 --to 30 --step 0.75 " + form;
            SCOPED_TRACE(arguments);
            // From -30 to 30 by 0.75 is 81 settings, which seven threads cannot share evenly.
            ProgramRun one = run_valvegear(dir, arguments + " --threads 1");
            ProgramRun many = run_valvegear(dir, arguments + " --threads 7");
            // Without --threads the program picks the number itself, and its output must still be
            // the same.
            ProgramRun every = run_valvegear(dir, arguments);
            // The name's first letter tells the engines apart: "Shor" has failed settings and ends
            // with 3, "Mogu" ends with 0.
            EXPECT_EQ(one.status, name[0] == 'S' ? 3 : 0) << one.err;
            EXPECT_EQ(many.status, one.status);
            EXPECT_EQ(many.out, one.out);
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(every.out, one.out);
        }
    }
    std::vector<double> settings;
    // Twenty-five settings from -30 to 30 degrees. Going through whole numbers keeps each one
    // exact, as 2.5 times a small integer has no rounding.
    for (int i = -12; i <= 12; ++i)
        settings.push_back(2.5 * i);
    // The same comparison without the program around it: the last argument is the number of
    // threads, and a row calculated alone is the measure for both lists.
    std::vector<SweepRow> one = calculate_sweep_rows(engine, AXLE_LINE, settings, {}, 1);
    std::vector<SweepRow> many = calculate_sweep_rows(engine, AXLE_LINE, settings, {}, 5);
    ASSERT_EQ(one.size(), settings.size());
    ASSERT_EQ(many.size(), settings.size());
    int failed = 0;
    for (size_t n = 0; n < settings.size(); ++n) {
        SCOPED_TRACE(settings[n]);
        SweepRow alone = calculate_sweep_row(engine, AXLE_LINE, settings[n]);
        expect_same_rows(one[n], alone);
        expect_same_rows(many[n], alone);
        failed += alone.failed;
    }
    // Both kinds of row must occur; with only one kind the test would say nothing about a failed
    // setting next to a good one.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, static_cast<int>(settings.size()));
}

TEST(SweepCommand, FailedSettingsAreMarkedAndEndWithStatusThree) {
    std::string dir = make_temp_dir();
    write_data_file(dir + "/tor_data.dat", {record_of("Short link", short_link_pacific())});
    // The folder's own tor_data.dat is read, since --data is left out. Three settings and the
    // header make four lines.
    ProgramRun run = run_valvegear(dir, "sweep Shor --from 0 --to 20 --step 10 --csv --plot p.png");
    EXPECT_EQ(run.status, 3);
    std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 4u);
    int failed = 0;
    for (size_t n = 1; n < lines.size(); ++n)
        failed += csv_fields(lines[n])[17] == 1;
    EXPECT_GT(failed, 0);
    EXPECT_NE(run.err.find("warning: the linkage could not be placed at some crank positions at "),
              std::string::npos)
        << run.err;
    RgbPicture plot;
    ASSERT_TRUE(read_picture(dir + "/p.png", plot));
    // The count of 1200 pixels is far more than a small sample of the same colour in a legend
    // would give.
    EXPECT_GT(pixels_of_colour(plot, FAILED_BAND_RGB), 4 * 300); // a band over the box's height
}

TEST(SweepCommand, BadInputIsRefusedWithAClearMessage) {
    struct Case {
        std::string arguments;
        std::string message; // what standard error must say
    };
    // Among the rows: -90 to 90 by 0.001 is 180001 settings. 0x1 and inf, which the C library's
    // number reading would accept, are refused as angles. A name that is nothing but the ending
    // .svg is refused too. A bad number gives two lines, the value first and then the option it
    // belongs to.
    const Case cases[] = {
        {"sweep Atla --from 0 --to 10 --step 0", "valvegear: the step must not be zero\n"},
        {"sweep Atla --from 0 --to 10 --step -1",
         "valvegear: a step of -1 deg never gets from 0 to 10 deg (give the step the sign of the "
         "way to go)\n"},
        {"sweep Atla --from -90 --to 90 --step 0.001",
         "valvegear: the range from -90 to 90 deg by 0.001 has more than 100000 settings\n"},
        {"sweep Atla --from -90.5 --to 10 --step 1",
         "valvegear: --from -90.5: the lifting arm turns at most 90 degrees either way from mid "
         "gear; give an angle from -90 to 90\n"},
        {"sweep Atla --from 0 --to 720 --step 1",
         "valvegear: --to 720: the lifting arm turns at most 90 degrees either way from mid "
         "gear; give an angle from -90 to 90\n"},
        {"sweep Atla --from 0 --to 10 --step 0x1",
         "valvegear: '0x1' is not an angle in degrees\nvalvegear: --step needs a number of "
         "degrees\n"},
        {"sweep Atla --from x --to 10 --step 1",
         "valvegear: 'x' is not an angle in degrees\nvalvegear: --from needs a number of "
         "degrees\n"},
        {"sweep Atla --from 0 --to inf --step 1",
         "valvegear: 'inf' is not an angle in degrees\nvalvegear: --to needs a number of "
         "degrees\n"},
        {"sweep Atla --from 0 --to 10 --step 1 --plot cut.eps",
         "valvegear: the plot file 'cut.eps' must end in .svg, .png or .pdf\n"},
        {"sweep Atla --from 0 --to 10 --step 1 --plot .svg",
         "valvegear: the plot file '.svg' must end in .svg, .png or .pdf\n"},
        {"sweep Atla --from 0 --to 10 --step 1 --threads 0x2",
         "valvegear: --threads must be 1 to 1024, not '0x2'\n"},
        {"sweep Atla --from 0 --to 10 --step 1 --threads 0",
         "valvegear: --threads must be 1 to 1024, not '0'\n"},
        {"sweep Atla --from 0 --to 10 --step 1 --threads 1025",
         "valvegear: --threads must be 1 to 1024, not '1025'\n"},
        {"sweep Nope --from 0 --to 10 --step 1",
         "valvegear: no engine in " + EXAMPLES +
             " matches 'Nope'; stored engines:\n  Atlantic\n"
             "  Mogul\n  Pacific 5in\n"},
    };
    // One folder serves all the rows, so the check at the end covers each of these runs.
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments + " " + data_option());
        EXPECT_EQ(run.status, 1);
        // The whole of standard error is compared, so a refusal may add no warning of its own.
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    // For these, with the step missing, two formats at once or no engine named, the wording is
    // left open: the run must fail and say something.
    for (const char* arguments :
         {"sweep Atla --from 0 --to 10", "sweep Atla --from 0 --to 1 --step 1 --csv --json",
          "sweep --from 0 --to 1 --step 1"}) {
        ProgramRun run = run_valvegear(dir, std::string(arguments) + " " + data_option());
        EXPECT_NE(run.status, 0) << arguments;
        EXPECT_NE(run.err, "") << arguments;
    }
    // Here --data is left out in an empty folder, so the message must name the file that was
    // looked for.
    ProgramRun run = run_valvegear(dir, "sweep Atla --from 0 --to 1 --step 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("tor_data.dat"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(SweepCommand, PlotThatCannotBeWrittenIsAnErrorAfterTheTable) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(
        dir, "sweep Atla --from 0 --to 10 --step 10 --csv --plot no/such/p.svg " + data_option());
    EXPECT_EQ(run.status, 1);
    // The header and two settings: the table is printed in full although the run ends with status
    // 1.
    EXPECT_EQ(lines_of(run.out).size(), 3u); // the figures are not lost
    EXPECT_NE(run.err.find("valvegear: cannot write the plot no/such/p.svg: "), std::string::npos)
        << run.err;
}

TEST(SweepPlot, EachKindOfFileHoldsThePlot) {
    std::string dir = make_temp_dir();
    // The capital ending checks that the kind of file is chosen without regard to case, while the
    // name is written as typed.
    for (const char* name : {"cut-off.SVG", "cut-off.pdf"}) {
        SCOPED_TRACE(name);
        ProgramRun run = run_valvegear(dir, std::string("sweep Atla --from -20 --to 25 --step 5 "
                                                        "--csv --plot ") +
                                                name + " " + data_option());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::string svg = read_file_bytes(dir + "/cut-off.SVG");
    EXPECT_NE(svg.find("width=\"800\" height=\"500\" viewBox=\"0 0 800 500\""), std::string::npos)
        << svg.substr(0, 300);
    EXPECT_NE(svg.find("<title>Atlantic: cut-off, release, compression and lead against the "
                       "lifting-arm setting</title>"),
              std::string::npos);
    std::string pdf = read_file_bytes(dir + "/cut-off.pdf");
    // rfind from position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    // The page is 800 by 500, the same size as the SVG's view box.
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 800 500 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Atlantic: cut-off, release, compression and lead against the "
                       "lifting-arm setting)"),
              std::string::npos);
}

TEST(SweepPlot, NameIsEscapedAndGapsBreakTheCurves) {
    // The braces set everything to zero first, so release and compression are real figures of 0
    // and only the cut-offs below have gaps.
    SweepRow row{};
    row.summary.lead_head_end = 0.1;
    std::vector<SweepRow> rows(4, row);
    // The gap is at the second of four settings, which leaves one point alone on its left and two
    // on its right.
    const double cut_off[] = {20, NAN, 40, 50};
    for (int n = 0; n < 4; ++n) {
        SweepRow& r = rows[static_cast<size_t>(n)];
        r.angle_deg = n;
        r.events[HEAD_CUT_OFF] = cut_off[n];
        r.events[CRANK_CUT_OFF] = NAN; // never reached at all: no curve
    }
    // The byte E9 is followed by 01 and so is not valid UTF-8; the pair C3 A9 at the end already
    // is and must pass unchanged.
    const std::string name = "A&B <\"x\"> \xE9\x01 \xC3\xA9";
    // a stored name's stray byte reads as Latin-1 and a control character as '?'
    EXPECT_EQ(picture_text(name), "A&B <\"x\"> \xC3\xA9? \xC3\xA9");
    std::string dir = make_temp_dir(), error;
    set_picture_module_path(VALVEGEAR_PICTURE_MODULE); // the tests' program is not valvegear
    ASSERT_TRUE(write_sweep_plot(dir + "/p.svg", PlotKind::SVG, {{name, &rows}}, error)) << error;
    EXPECT_NE(
        read_file_bytes(dir + "/p.svg")
            .find("<title>A&amp;B &lt;&quot;x&quot;&gt; \xC3\xA9? \xC3\xA9: cut-off, release, "),
        std::string::npos);

    Chart chart = sweep_plot_chart({{name, &rows}});
    ASSERT_EQ(chart.panels.size(), 1u);
    const ChartPanel& panel = chart.panels[0];
    // Three curves come before the events: the cut-offs of the two ends and the lead. The four of
    // release and compression follow.
    ASSERT_EQ(panel.series.size(), 7u); // cut-offs and lead, then release and compression
    // head-end cut-off: the point before the gap stands alone, the two after it make a line
    auto head = series_on_page(panel, panel.series[0]);
    ASSERT_EQ(head.size(), 2u);
    ASSERT_EQ(head[0].size(), 1u);
    // The four settings spread over 640 units from x = 80, so setting 2 lies at 80 + 640 * 2 / 3 =
    // 506.667. Upwards 1 % takes 6.4 units from a base at 380: a cut-off of 20 is at 380 - 128 =
    // 252, 40 at 124 and 50 at 60.
    EXPECT_NEAR(head[0][0].x, 80, 1e-9);
    EXPECT_NEAR(head[0][0].y, 252, 1e-9);
    ASSERT_EQ(head[1].size(), 2u);
    EXPECT_NEAR(head[1][0].x, 506.667, 1e-3);
    EXPECT_NEAR(head[1][0].y, 124, 1e-9);
    EXPECT_NEAR(head[1][1].x, 720, 1e-9);
    EXPECT_NEAR(head[1][1].y, 60, 1e-9);
    EXPECT_EQ(panel.series[0].markers, MarkerShape::DOT); // few settings: each one marked
    // The crank-end curve keeps its place in the list although it has no points, so the positions
    // of the later curves do not shift.
    EXPECT_TRUE(panel.series[1].runs.empty());
    EXPECT_TRUE(panel.bands.empty());
    // The first row of the legend is for the cut-offs and the lead, the second for release and
    // compression.
    ASSERT_EQ(chart.legend.size(), 2u);
    EXPECT_EQ(chart.legend[0].entries.size(), 3u); // no "Positions failed"
    EXPECT_EQ(chart.legend[1].entries.size(), 4u);
}

// Release and compression of both ends are curves of their own, each the events table's figure
// at each setting; the angle axis ends at the first and last settings, its ticks round inside
// it; back and forward gear are named on their sides of mid gear.
TEST(SweepPlot, ReleaseAndCompressionCurvesOnAnAxisThatEndsWithTheSettings) {
    // Neither end is a round number, so an axis widened to its ticks would show at once.
    const std::vector<SweepRow> rows = calculate_sweep_rows(
        record_of("Atlantic", example_engine("Atlantic").dimensions), AXLE_LINE, {-17, 0, 23});
    Chart chart = sweep_plot_chart({{"Atlantic", &rows}});
    const ChartPanel& panel = chart.panels.at(0);
    EXPECT_EQ(panel.x.low, -17);
    EXPECT_EQ(panel.x.high, 23);
    // Whole tens between -17 and 23; -20 and 30 would be round as well but lie outside the
    // settings.
    EXPECT_EQ(axis_ticks(panel.x), (std::vector<double>{-10, 0, 10, 20}));
    // The order must be that of PLOT_EVENT_SERIES, as the same k picks the label there and the
    // event here.
    const int events[4] = {HEAD_EXHAUST, CRANK_EXHAUST, HEAD_COMPRESSION, CRANK_COMPRESSION};
    ASSERT_EQ(panel.series.size(), 7u);
    for (int k = 0; k < 4; ++k) {
        // The first three curves are the cut-offs and the lead, so the events start at 3.
        const ChartSeries& series = panel.series[static_cast<size_t>(3 + k)];
        EXPECT_EQ(series.label, PLOT_EVENT_SERIES[k].label);
        ASSERT_EQ(series.runs.size(), 1u);
        ASSERT_EQ(series.runs[0].size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            // These are the chart's own values, not places on the page, so they can be compared
            // exactly with the rows.
            EXPECT_EQ(series.runs[0][i].x, rows[i].angle_deg);
            EXPECT_EQ(series.runs[0][i].y, rows[i].events[events[k]]);
        }
    }
    std::vector<std::string> texts;
    for (const ChartText& t : chart.texts)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"\u2190 back gear", "forward gear \u2192"}));
    // settings from mid gear to one side name that side only
    const std::vector<SweepRow> forward = calculate_sweep_rows(
        record_of("Atlantic", example_engine("Atlantic").dimensions), AXLE_LINE, {0, 25});
    Chart forward_only = sweep_plot_chart({{"Atlantic", &forward}});
    ASSERT_EQ(forward_only.texts.size(), 1u);
    EXPECT_EQ(forward_only.texts[0].text, "forward gear \u2192");
}
TEST(SweepPlot, AxesHaveRoundTicks) {
    struct Case {
        double low, high;
        PlotAxis axis;
    };
    // Each expected axis gives low end, high end, step and decimals. -20 to 25 grows to -20 to 30
    // by tens. 0.162 gets steps of 0.05 up to 0.2 and so two decimals. A single value has no span,
    // so 7 becomes 6 to 8.
    const Case cases[] = {
        {-20, 25, {-20, 30, 10, 0}},   {0, 86.72, {0, 100, 20, 0}}, {0, 0.162, {0, 0.2, 0.05, 2}},
        {0.1, 0.1, {-1, 1.5, 0.5, 1}}, // one setting: widened around it
        {-0.31, 0, {-0.4, 0, 0.1, 1}}, {7, 7, {6, 8, 0.5, 1}},      {0, 6e-4, {0, 6e-4, 1e-4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
        PlotAxis axis = nice_axis(c.low, c.high);
        // The ends are multiples of steps such as 0.1, which doubles cannot hold exactly, hence a
        // tolerance instead of equality; the decimals are whole numbers and must match.
        EXPECT_NEAR(axis.low, c.axis.low, 1e-12);
        EXPECT_NEAR(axis.high, c.axis.high, 1e-12);
        EXPECT_NEAR(axis.step, c.axis.step, 1e-12);
        EXPECT_EQ(axis.decimals, c.axis.decimals);
    }
}

TEST(SweepPlot, FileKindFollowsTheEnding) {
    // Case does not count, but the ending must be the whole one, so .svgz gives no kind. A bare
    // .png has no name before it and png has no dot, so neither counts as a picture file.
    const std::pair<const char*, PlotKind> cases[] = {
        {"a.svg", PlotKind::SVG}, {"dir/A.SVG", PlotKind::SVG}, {"a.png", PlotKind::PNG},
        {"a.Png", PlotKind::PNG}, {"a.svgz", PlotKind::NONE},   {".png", PlotKind::NONE},
        {"png", PlotKind::NONE},  {"", PlotKind::NONE},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(plot_kind_for_path(path), kind) << path;
}

TEST(SweepPlot, PngIsTheGoldenPicture) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(
        dir, "sweep Atla --from -20 --to 25 --step 5 --json --plot cut-off.png " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    RgbPicture plot;
    // The file must first read as a picture of the right size; that gives a plainer failure than
    // the comparison with the golden picture would.
    ASSERT_TRUE(read_picture(dir + "/cut-off.png", plot));
    EXPECT_EQ(plot.width, 800);
    EXPECT_EQ(plot.height, 500);
    EXPECT_TRUE(png_matches_golden(dir + "/cut-off.png", GOLDEN + "atlantic_sweep.png",
                                   "atlantic_sweep", ANTI_ALIASED));
    EXPECT_EQ(other_files_than(dir, "cut-off.png"), 0); // no copy left beside it
}

TEST(SweepCompare, LegendNamesBothEnginesAndTheirCurves) {
    // Both engines are calculated at the same three angles, since they share one angle axis.
    const std::vector<SweepRow> back = calculate_sweep_rows(
        record_of("Backset out", backset_out_atlantic()), AXLE_LINE, {-20, 0, 25});
    const std::vector<SweepRow> atlantic = calculate_sweep_rows(
        record_of("Atlantic", example_engine("Atlantic").dimensions), AXLE_LINE, {-20, 0, 25});
    // The order decides the roles: the first engine is the main one, the second the one it is
    // compared with.
    Chart chart = sweep_plot_chart({{"Backset out", &back}, {"Atlantic", &atlantic}});
    EXPECT_EQ(chart.title, "Backset out compared with Atlantic");
    ASSERT_EQ(chart.legend.size(), 2u); // no row of failed settings
    for (size_t e = 0; e < 2; ++e) {
        const std::vector<ChartLegendEntry>& entries = chart.legend[e].entries;
        // The engine's name heads its row, followed by its two cut-offs and its lead.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0].label, e == 0 ? "Backset out" : "Atlantic");
        EXPECT_EQ(entries[1].label, "Cut-off, head end");
        // the compared engine's curves are dashed, the first engine's cut-offs solid
        EXPECT_EQ(entries[1].line.dash.empty(), e == 0);
        EXPECT_EQ(entries[3].label, "Lead");
    }
    // Three curves for each engine, the two cut-offs and the lead. Release and compression, drawn
    // for a single engine, are left out, so number 3 is the compared engine's first curve.
    ASSERT_EQ(chart.panels[0].series.size(), 6u);
    EXPECT_EQ(chart.panels[0].series[3].markers, MarkerShape::RING);
}

TEST(SweepCompare, PngIsTheGoldenPicture) {
    std::string dir = make_temp_dir();
    write_compare_data(dir);
    // "Back" and "Atla" are looked up in the tor_data.dat just written, not in the examples.
    ProgramRun run =
        run_valvegear(dir, "sweep Back --from -20 --to 25 --step 5 --plot both.png --compare Atla");
    ASSERT_EQ(run.status, 0) << run.err;
    // the backset put out swings the link further
    EXPECT_NE(run.err.find("warning: link angle 25.15 deg: the link swings beyond the limit of "
                           "25 deg either way (the worst, at 10 of 10 settings: -20 to 25 deg)\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(png_matches_golden(dir + "/both.png", GOLDEN + "atlantic_compared_sweep.png",
                                   "atlantic_compared_sweep", ANTI_ALIASED));
}

TEST(SweepCompare, PrintsTheFirstEngineOnlyAndExactlyAsWithout) {
    std::string dir = make_temp_dir();
    write_compare_data(dir);
    // The table, CSV and JSON in turn; the empty string is the table.
    for (const char* format : {"", " --csv", " --json"}) {
        SCOPED_TRACE(format);
        std::string sweep = std::string("sweep Back --from -10 --to 10 --step 10") + format;
        ProgramRun alone = run_valvegear(dir, sweep);
        ProgramRun both = run_valvegear(dir, sweep + " --plot p.png --compare Atla");
        ASSERT_EQ(both.status, 0) << both.err;
        // Only standard output has to be the same; the compared engine may add warnings on
        // standard error.
        EXPECT_EQ(both.out, alone.out);
    }
}

TEST(SweepCompare, FailuresOfEitherEngineAreMarkedAndEndWithStatusThree) {
    struct Case {
        const char* arguments;
        bool first_fails, compared_fails;
    };
    // Each engine fails once in either role. The last row compares an engine with itself and
    // checks that nothing is marked when neither fails.
    const Case cases[] = {
        {"sweep Paci --compare Shor", false, true},
        {"sweep Shor --compare Paci", true, false},
        {"sweep Paci --compare Paci", false, false},
    };
    // The two texts part after "the linkage", so finding one never counts as finding the other.
    const std::string first_warning =
        "warning: the linkage could not be placed at some crank positions at ";
    const std::string compared_warning =
        "warning: the linkage of the compared engine 'Short link' could not be placed at some "
        "crank positions at ";
    std::string dir = make_temp_dir();
    write_compare_data(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, std::string(c.arguments) +
                                                " --from 0 --to 20 --step 10 --csv --plot p.png");
        // The || is worked out before the ?:, so a failure of either engine gives 3.
        EXPECT_EQ(run.status, c.first_fails || c.compared_fails ? 3 : 0);
        EXPECT_EQ(run.err.find(first_warning) != std::string::npos, c.first_fails) << run.err;
        EXPECT_EQ(run.err.find(compared_warning) != std::string::npos, c.compared_fails) << run.err;
        // the first engine's band over the box, the compared engine's strip along its top,
        // each with its sample in the legend
        RgbPicture plot;
        ASSERT_TRUE(read_picture(dir + "/p.png", plot));
        // The comparison with the flag works both ways: a band must be there when the first engine
        // fails, and its colour must stay at or under 1200 pixels when it does not.
        EXPECT_EQ(pixels_of_colour(plot, FAILED_BAND_RGB) > 4 * 300, c.first_fails);
        // The strip is much lower than the band, so 48 pixels are the mark here.
        EXPECT_EQ(pixels_of_colour(plot, COMPARED_BAND_RGB) > 4 * 12, c.compared_fails);
    }
    // the legend names the engine whose settings failed
    const std::vector<SweepRow> pacific = calculate_sweep_rows(
        record_of("Pacific 5in", example_engine("Pacific 5in").dimensions), AXLE_LINE, {0, 10, 20});
    const std::vector<SweepRow> short_link =
        calculate_sweep_rows(record_of("Short link", short_link_pacific()), AXLE_LINE, {0, 10, 20});
    Chart chart = sweep_plot_chart({{"Pacific 5in", &pacific}, {"Short link", &short_link}});
    // One row for each engine and a third that is there because some settings failed.
    ASSERT_EQ(chart.legend.size(), 3u);
    ASSERT_EQ(chart.legend[2].entries.size(), 1u);
    EXPECT_EQ(chart.legend[2].entries[0].label, "Positions failed, Short link");
    EXPECT_EQ(chart.legend[2].entries[0].rgb, COMPARED_BAND_RGB);
}

TEST(SweepCompare, BadInputIsRefusedAndNothingIsWritten) {
    struct Case {
        std::string arguments;
        std::string message; // what standard error must say
    };
    // Without --plot there is nothing to draw the second engine on, and asking for CSV does not
    // change that. In the other rows the plot is asked for, but the unknown name must be refused
    // before the file is made.
    const Case cases[] = {
        {"--compare Atla", "valvegear: --compare draws a second engine on the plot: give --plot "
                           "FILE.svg, FILE.png or "
                           "FILE.pdf too\n"},
        {"--compare Atla --csv", "valvegear: --compare draws a second engine on the plot: give "
                                 "--plot FILE.svg, FILE.png or "
                                 "FILE.pdf too\n"},
        {"--plot p.svg --compare Nope",
         "valvegear: no engine in tor_data.dat matches 'Nope'; stored engines:\n  Atlantic\n"
         "  Backset out\n  Pacific 5in\n  Short link\n"},
        {"--plot p.png --compare Nope --json",
         "valvegear: no engine in tor_data.dat matches 'Nope'; stored engines:\n  Atlantic\n"
         "  Backset out\n  Pacific 5in\n  Short link\n"},
    };
    std::string dir = make_temp_dir();
    write_compare_data(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, "sweep Back --from 0 --to 10 --step 5 " + c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
        // The folder already holds the data file, so the check counts what lies beside it instead
        // of asking for an empty folder.
        EXPECT_EQ(other_files_than(dir, "tor_data.dat"), 0);
    }
}

TEST(SweepCompare, ANameThatChoosesTheSameEngineIsNamedInAWarning) {
    std::string dir = make_temp_dir();
    write_compare_data(dir);
    // "Atlantic tuned" and "Atlantic" both begin with Atla, so they choose one and the same stored
    // engine. The run still succeeds and draws it against itself, as the title shows.
    ProgramRun run = run_valvegear(
        dir, "sweep Atlantic --from 0 --to 10 --step 5 --plot p.svg --compare 'Atlantic tuned'");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "warning: --compare 'Atlantic tuned' chooses the same engine as "
                       "'Atlantic', Atlantic (the first four characters choose); to compare a "
                       "tuned engine, store it under a name that begins differently\n");
    EXPECT_NE(read_file_bytes(dir + "/p.svg").find("<title>Atlantic compared with Atlantic: "),
              std::string::npos);
}

TEST(SweepCommand, UnitsLabelTheHeadingTheCsvAndTheLeadAxis) {
    std::string dir = make_temp_dir();
    ProgramRun run = run_valvegear(
        dir, "sweep Paci --from 0 --to 10 --step 10 --units mm --plot p.svg " + data_option());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("die deflection, lead and opening in millimetres\n"), std::string::npos)
        << run.out;
    // The description in the SVG names both axes, so it shows that the units reach the axis of the
    // lead while the cut-offs stay in % of the stroke.
    EXPECT_NE(
        read_file_bytes(dir + "/p.svg")
            .find("<desc>Cut-off, release, compression (% of stroke) on the left and Lead (mm) on "
                  "the right, "
                  "against the Lifting-arm angle relative to mid gear (deg)</desc>"),
        std::string::npos);
    run = run_valvegear(dir,
                        "sweep Paci --from 0 --to 10 --step 10 --units mm --csv " + data_option());
    std::string units;
    csv_fields(lines_of(run.out)[1], &units);
    EXPECT_EQ(units, "mm");
    run = run_valvegear(dir,
                        "sweep Paci --from 0 --to 10 --step 10 --units in --json " + data_option());
    EXPECT_EQ(nlohmann::json::parse(run.out)["units"], "in");
}

namespace {
// An empty line in the middle is kept; the newline that ends the text adds none.
std::vector<std::string> csv_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

// A range of the axle gives each setting at the fall, the drawn place and the rise, each block
// what a sweep at that one rise gives; the drawn block is today's sweep with the rise's column.
TEST(SweepCommand, TheAxleRangeIsTheSweepsAtItsFallDrawnPlaceAndRise) {
    std::string dir = make_temp_dir();
    // Three settings for each place of the axle; the options added below differ only in the rise.
    const std::string sweep = "sweep Atla --from 0 --to 20 --step 10 --csv " + data_option();
    ProgramRun range = run_valvegear(dir, sweep + " --axle-rise=-0.5:0.5");
    ASSERT_EQ(range.status, 0) << range.err;
    std::vector<std::string> lines = csv_lines(range.out);
    // One header and three blocks of three settings, with the header not repeated between them.
    ASSERT_EQ(lines.size(), 10u);
    // Each place gives the option for a sweep at that rise alone and what must be added to its
    // lines. A sweep at a given rise already ends with the rise's column; the plain one does not,
    // so it gets ",0".
    const struct {
        const char* option;
        const char* column;
    } places[] = {{" --axle-rise=-0.5", ""}, {"", ",0"}, {" --axle-rise 0.5", ""}};
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        std::vector<std::string> one = csv_lines(run_valvegear(dir, sweep + places[p].option).out);
        ASSERT_EQ(one.size(), 4u);
        // The star reads the first character of the added text, which is zero when there is none.
        // So only the plain sweep's header gets the extra column name.
        EXPECT_EQ(lines[0], *places[p].column ? one[0] + ",axle_rise" : one[0]);
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ(lines[p * 3 + k], one[k] + places[p].column);
    }
    // The printed table names the place of the axle in words above each block, and the setting of
    // the valve as well.
    ProgramRun text = run_valvegear(
        dir, "sweep Atla --from 0 --to 20 --step 10 --axle-rise=-1:1 --valve-set-at 5" +
                 (" " + data_option()));
    ASSERT_EQ(text.status, 0) << text.err;
    for (const char* said :
         {"  Valve set at 5 deg forward and kept at every notch",
          "  The crank axle 1 below its drawn place\n", "  The crank axle at its drawn place\n",
          "  The crank axle 1 above its drawn place\n"})
        EXPECT_NE(text.out.find(said), std::string::npos) << said;
    // The range starts at 0.5, above the drawn place, so it has no fall and is refused.
    ProgramRun bad = run_valvegear(dir, sweep + " --axle-rise 0.5:1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--axle-rise FALL:RISE runs from a fall (0 or below) to a rise"),
              std::string::npos)
        << bad.err;
}
