// Tests of the indicator command: its figures against the cards worked in the core, its units,
// its speeds and the figures it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/angles.h"
#include "core/indicator.h"
#include "core/notch.h"
#include "core/state.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace {
// Given by its full path, because run_json starts the program in a fresh folder.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
// The Atlantic (inches): 20 in bore, 3.5 in rod, 8 and 9 % clearance, 80 in wheels.
const std::string ATLANTIC = "indicator Atlantic --data " + shell_quote(EXAMPLES) +
                             " --units in --bore 20 --piston-rod-diameter 3.5 --clearance-head 8"
                             " --clearance-crank 9 --wheel-diameter 80";

// Runs the command in JSON form and gives back the parsed output. The status is checked with
// EXPECT because gtest's ASSERT cannot be used in a function that returns a value. After a failed
// run with no output the parse throws, so the test stops there with the error text already
// reported.
nlohmann::json run_json(const std::string& arguments) {
    ProgramRun run = run_valvegear(make_temp_dir(), arguments + " --json");
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}
} // namespace

// The ideal card's figures as the core works them from calc's own events, in psi, bar and kPa
// alike, and the engine's work per turn over the wheel and the speed.
TEST(IndicatorCommand, IdealFiguresFromTheEventsInEveryPressureUnit) {
    // The expected figures start from the core's own events at 12 degrees, the angle the command
    // is given below, so the test compares the command's conversions and sums and not the gear
    // itself.
    NotchFigures notch = calculate_notch(record_of("Atlantic"), AXLE_LINE, 12.0);
    const double psi = 6894.757293168361, atmosphere = 101325;
    // The command takes pressures as a gauge shows them, the core takes absolute pascals: hence
    // the atmosphere added to the 200 and the 5 psi.
    SteamConditions steam{200 * psi + atmosphere, 5 * psi + atmosphere, 1.1, 1.3};
    // The clearances are fractions of the stroke volume here and per cent on the command line:
    // 0.08 and 0.09 against 8 and 9.
    double mep[2] = {
        ideal_mean_effective_pressure(end_events(notch.events, HEAD_END), 0.08, steam),
        ideal_mean_effective_pressure(end_events(notch.events, CRANK_END), 0.09, steam)};
    double bore = 20 * 0.0254, rod = 3.5 * 0.0254, stroke = 28 * 0.0254;
    // Work of one turn in joules: pressure times area times stroke for each end, doubled for two
    // cylinders. The rod takes its area away at the crank end alone, so bore * bore - rod * rod
    // stands just in the second term.
    double work =
        2 * (mep[0] * PI / 4 * bore * bore + mep[1] * PI / 4 * (bore * bore - rod * rod)) * stroke;
    struct Unit {
        const char* name;
        double pascals;
    };
    // The same steam is given three times in different units. The expected pressures in pascals
    // stay as they are and are divided by the unit.
    for (Unit u : {Unit{"psi", psi}, Unit{"bar", 1e5}, Unit{"kPa", 1e3}}) {
        SCOPED_TRACE(u.name);
        // The options take up to about 180 characters with both pressures at full length. snprintf
        // cuts off what does not fit without failing, so this needs more room if options are
        // added.
        char figures[200];
        // The %.17g writes enough digits for the program to read back the same double, which the
        // tolerance of one part in 1e9 below leaves room for.
        std::snprintf(figures, sizeof figures,
                      " --angle 12 --wire-drawing none --rpm 150 --pressure-units %s"
                      " --chest-pressure %.17g --back-pressure %.17g --expansion-index 1.1"
                      " --compression-index 1.3",
                      u.name, 200 * psi / u.pascals, 5 * psi / u.pascals);
        nlohmann::json out = run_json(ATLANTIC + figures);
        const nlohmann::json& n = out["notches"][0];
        EXPECT_NEAR(n["head_end"]["mean_effective_pressure"].get<double>(), mep[0] / u.pascals,
                    1e-9 * mep[0] / u.pascals);
        EXPECT_NEAR(n["crank_end"]["mean_effective_pressure"].get<double>(), mep[1] / u.pascals,
                    1e-9 * mep[1] / u.pascals);
        // The pressure unit also decides the units of the results: psi gives pounds-force and
        // horsepower, bar and kPa give kilonewtons and kilowatts.
        bool imperial = std::string(u.name) == "psi";
        // Work per turn over the distance the engine moves in that turn, the circumference of an
        // 80-inch wheel, gives the force in newtons. The last divisor turns it into lbf or kN.
        double force = work / (PI * 80 * 0.0254) / (imperial ? 4.4482216152605 : 1000);
        // 150 turns a minute are 2.5 a second, so the work per turn times 2.5 is the power in
        // watts, then divided into horsepower or kW.
        double power = work * 150 / 60 / (imperial ? 745.69987158227022 : 1000);
        EXPECT_NEAR(n["tractive_effort"].get<double>(), force, 1e-9 * force);
        EXPECT_NEAR(n["power"].get<double>(), power, 1e-9 * power);
        EXPECT_EQ(out["figure_units"]["force"], imperial ? "lbf" : "kN");
    }
}

// Throttled at a speed, the steam's pressure falls before cut-off; --speed is the rpm its
// wheels turn at; without a speed the cards are the ideal ones, and said to be.
TEST(IndicatorCommand, ThrottledAtASpeedAndIdealWithoutOne) {
    const std::string steam = ATLANTIC + " --angle 8 --chest-pressure 200";
    // A speed without --wire-drawing chooses the throttled cards, which the JSON calls "port".
    nlohmann::json fast = run_json(steam + " --rpm 250");
    EXPECT_EQ(fast["wire_drawing"], "port");
    for (const char* end : {"head_end", "crank_end"})
        EXPECT_LT(fast["notches"][0][end]["cut_off_pressure"].get<double>(), 180) << end;
    // 250 rpm of 80-inch wheels in miles an hour
    double mph = 250 * PI * 80 * 0.0254 / 60 / 0.44704;
    // std::to_string keeps six decimals, so the speed is slightly rounded. The rpm worked back
    // from it is therefore compared within 1e-4 and not exactly.
    nlohmann::json by_speed = run_json(steam + " --speed " + std::to_string(mph));
    EXPECT_NEAR(by_speed["rpm"].get<double>(), 250, 1e-4);
    // Read as text and not as JSON, since the remark about ideal cards is looked for in the
    // printed output.
    ProgramRun still = run_valvegear(make_temp_dir(), steam);
    EXPECT_EQ(still.status, 0) << still.err;
    EXPECT_NE(still.out.find("Ideal cards (no wire-drawing): no speed"), std::string::npos);
}

TEST(IndicatorCommand, BadFiguresAreRefusedByName) {
    struct Case {
        const char* options;
        const char* said;
    };
    // Complete but for the steam and cylinder figures. Each case adds options that are good except
    // for one wrong or absent figure, so the message can concern that one alone.
    const std::string plain = "indicator Atlantic --data " + shell_quote(EXAMPLES) + " --angle 8";
    for (Case c :
         {Case{" --units in --bore 20 --chest-pressure -5", "chest_pressure -5"},
          Case{" --units in --bore 20 --chest-pressure 200 --clearance-head 100",
               "clearance_head_pct 100"},
          Case{" --units in --bore 20 --chest-pressure 200 --expansion-index 0",
               "expansion_index 0"},
          Case{" --units in --bore 20 --chest-pressure 200 --back-pressure -1", "back_pressure -1"},
          Case{" --units in --bore 20 --chest-pressure 200 --pressure-units atm",
               "pressure_units atm"},
          Case{" --bore 20 --chest-pressure 200", "length units"},
          Case{" --units in --chest-pressure 200", "bore is needed"},
          Case{" --units in --bore 20", "chest_pressure is needed"},
          Case{" --units in --bore 20 --chest-pressure 200 --wire-drawing fast",
               "--wire-drawing must be port or none"},
          Case{" --units in --bore 20 --chest-pressure 200 --speed 40",
               "--speed needs the driving wheels' diameter"},
          Case{" --units in --bore 20 --chest-pressure 200 --range -20:20",
               "valvegear: --range bounds the search for cut-offs and full gear, and the angles "
               "of --angle are taken as asked: give --range or --angle\n"}}) {
        ProgramRun run = run_valvegear(make_temp_dir(), plain + c.options);
        EXPECT_EQ(run.status, 1) << c.options;
        // A part of the message is enough here: it must name the figure at fault, while the words
        // around it stay free.
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.options << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.options;
    }
}

// diagram --kind indicator draws the cards of the notches asked, with the steam's figures
// the indicator command takes, and refuses what it refuses without writing a file.
TEST(IndicatorCommand, DiagramOfTheCardsAndItsRefusals) {
    std::string dir = make_temp_dir();
    const std::string diagram = "diagram Atlantic --data " + shell_quote(EXAMPLES) +
                                " --kind indicator --cutoffs 25,-60 --units in --bore 20"
                                " --clearance-head 8 --clearance-crank 9";
    // The -o path is relative, and the file is looked for in dir afterwards: the program runs with
    // dir as its working folder.
    ProgramRun made = run_valvegear(dir, diagram + " --chest-pressure 200 --rpm 120 -o cards.png");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string png = read_file_bytes(dir + "/cards.png");
    // Makes sure that the eight bytes taken next are really there. substr would throw for a start
    // beyond the end.
    ASSERT_GT(png.size(), 24u);
    // the page is 800 by 600: the width and height of the header's IHDR chunk
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x03\x20\0\0\x02\x58", 8));
    // The same command without any steam figures.
    ProgramRun refused = run_valvegear(dir, diagram + " -o other.png");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("chest_pressure is needed"), std::string::npos) << refused.err;
    // An empty result here stands for a file that was not written.
    EXPECT_EQ(read_file_bytes(dir + "/other.png"), "");
}

// The sheet's cylinder and steam sections give the figures the options give, each option
// overrides its figure, and a pressure unit the sheet cannot have is refused by its place.
TEST(IndicatorCommand, SheetSectionsAndTheOptionsOverThem) {
    std::string dir = make_temp_dir();
    const ExampleEngine& atlantic = example_engine("Atlantic");
    // Filled from the table of dimension names, so that every dimension is given and the sheet
    // keeps the order of the table.
    nlohmann::ordered_json dims;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dims[DIMENSIONS[k].name] = dimension(atlantic.dimensions, k);
    nlohmann::ordered_json engine = {{"name", "Atlantic"},
                                     {"units", "in"},
                                     {"dimensions", dims},
                                     {"cylinder",
                                      {{"inclination_deg", 0},
                                       {"offset", 0},
                                       {"bore", 20},
                                       {"piston_rod_diameter", 3.5},
                                       {"clearance_head_pct", 8},
                                       {"clearance_crank_pct", 9},
                                       {"count", 2}}},
                                     {"steam",
                                      {{"chest_pressure", 14},
                                       {"back_pressure", 0.3},
                                       {"pressure_units", "bar"},
                                       {"wheel_diameter", 80}}}};
    // Writes a sheet with a single engine into the test's folder. The file is closed before the
    // program runs, as buffered text would otherwise not be on disk yet.
    auto write_sheet = [&](const char* file, const nlohmann::ordered_json& e) {
        nlohmann::ordered_json sheet = {{"version", 1}, {"engines", {e}}};
        std::FILE* f = std::fopen((dir + "/" + file).c_str(), "w");
        std::fputs(sheet.dump(2).c_str(), f);
        std::fclose(f);
    };
    write_sheet("atlantic.json", engine);
    // The same figures as the sheet's cylinder and steam sections, all typed as options. The angle
    // and the speed are given as options in both runs.
    const std::string typed = ATLANTIC + " --angle 10 --rpm 180 --pressure-units bar"
                                         " --chest-pressure 14 --back-pressure 0.3";
    nlohmann::json by_options = run_json(typed);
    ProgramRun run = run_valvegear(dir, "indicator atlantic.json --angle 10 --rpm 180 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json by_sheet = nlohmann::json::parse(run.out);
    // The notches are compared whole, so a sheet figure that was read wrongly or passed over shows
    // in some result.
    EXPECT_EQ(by_sheet["notches"], by_options["notches"]);
    // the typed chest pressure over the sheet's
    ProgramRun over = run_valvegear(
        dir, "indicator atlantic.json --angle 10 --rpm 180 --json --chest-pressure 10");
    ASSERT_EQ(over.status, 0) << over.err;
    // The back pressure and the unit still come from the sheet in the run before, so they are
    // typed here with the new chest pressure. Equal results show that the option replaced one
    // figure and left the others.
    nlohmann::json lower = run_json(ATLANTIC + " --angle 10 --rpm 180 --pressure-units bar"
                                               " --chest-pressure 10 --back-pressure 0.3");
    EXPECT_EQ(nlohmann::json::parse(over.out)["notches"], lower["notches"]);

    // Changes one field of the good sheet, so that the refusal can come from nothing else.
    engine["steam"]["pressure_units"] = "atm";
    write_sheet("bad.json", engine);
    ProgramRun bad = run_valvegear(dir, "indicator bad.json --angle 10");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("pressure_units"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("must be one of psi, bar, kPa"), std::string::npos) << bad.err;
}
