// Tests of the tuning of both cylinder ends: the optimisation itself on the example engines,
// and the tune command as its users run it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "commands/tune_command.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Built from the source folder the build passes in, so the path holds whatever folder the tests
// are started from. Tests read this file only to copy it or compare copies; the commands work on
// the copy.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
constexpr double EQUAL_CUT_OFF = 0.05; // % of stroke: what counts as equal cut-off at both ends

// Looked up by name while the program starts, before any test runs, so the tests do not depend on
// where a dimension stands in the table.
const int BACKSET = dimension_index("link_backset_angle");
const int LEVER = dimension_index("combination_lever_length");
const int WEIGHSHAFT_X = dimension_index("weighshaft_x");

// The record starts zeroed and at most ENGINE_NAME_SIZE - 1 characters are copied, so the last
// byte of the name stays 0 and ends the string. A longer name is cut without a word.
EngineRecord engine_record(const std::string& name, const DimensionSet& dims) {
    EngineRecord record{};
    std::strncpy(record.name, name.c_str(), ENGINE_NAME_SIZE - 1);
    record.dimensions = dims;
    return record;
}

// The Atlantic in forward gear, 10 to 20 degrees by 5, for equal cut-off.
TuneProblem forward_atlantic(const DimensionSet& dims, std::vector<TuneVariable> variables) {
    // Each variable is given as index, start, low, high. The limit of 150 does not count the
    // evaluation of the start itself, which is why the tests below allow 151.
    return {engine_record("Atlantic", dims), {10, 15, 20}, GOAL_CUT_OFF, variables, 150, false};
}

// The result is in % of stroke, and 0 for no rows. A row whose cut-off is NaN is passed over,
// because std::max keeps its first argument when the comparison with NaN is false. A small result
// alone therefore does not show that each setting worked; that has to be read from the rows'
// failed flag.
double largest_cut_off_difference(const std::vector<SweepRow>& rows) {
    double most = 0;
    for (const SweepRow& row : rows)
        most = std::max(most, std::fabs(row.events[HEAD_CUT_OFF] - row.events[CRANK_CUT_OFF]));
    return most;
}

// The Atlantic with backset, combination lever and weighshaft tuned for equal forward cut-off:
// the balanced engine that the other tests put out of balance.
const TuneResult& balanced_atlantic() {
    // The tuning runs on the first call and its result is kept for the later ones, so tests can
    // run alone or in any order and pay for it once per process. The result is const and shared: a
    // test that wants to alter the dimensions copies them first.
    static const TuneResult result = [] {
        const DimensionSet& dims = example_engine("Atlantic").dimensions;
        return tune_engine(forward_atlantic(dims, {{BACKSET, dims.link_backset_angle, -5, 15},
                                                   {LEVER, dims.combination_lever_length, 30, 45},
                                                   {WEIGHSHAFT_X, dims.weighshaft_x, 60, 90}}));
    }();
    return result;
}

// A copy of the example data file in a fresh folder.
std::string copy_examples(const std::string& dir) {
    // copy_file throws when the target exists, so each folder takes one copy. The name is fixed
    // because the command lines below say --data engines.dat, relative to the folder they are run
    // in.
    std::string path = dir + "/engines.dat";
    fs::copy_file(EXAMPLES, path);
    return path;
}

// ASSERT_TRUE returns from the function it stands in, hence the void return type. A failed write
// marks the test as failed but does not stop the calling test, which goes on to run the command.
void write_records(const std::string& path, const std::vector<EngineRecord>& records) {
    std::string error;
    ASSERT_TRUE(write_records_atomically(path, records, error)) << error;
}

// The names are sorted because a directory iterator promises no order. Comparing the whole list,
// rather than asking for one file, also shows a temporary file that a command left behind.
std::vector<std::string> folder_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// [SECTION] The optimisation

TEST(TuneEngine, BalancesTheAtlanticsForwardCutOff) {
    const TuneResult& result = balanced_atlantic();
    // The lower limit on the start proves there was something to correct; without it an engine
    // already in balance would pass the checks that follow with nothing done.
    EXPECT_GT(largest_cut_off_difference(result.before), 2.5); // 2.61 % as designed
    EXPECT_LE(largest_cut_off_difference(result.after), EQUAL_CUT_OFF);
    EXPECT_LT(result.objective, result.start_objective);
    // 150 trials under the limit and one evaluation of the start.
    EXPECT_LE(result.evaluations, 151);
    for (const SweepRow& row : result.after)
        EXPECT_FALSE(row.failed);
}

// Starts from a known answer: the balanced engine is disturbed in one dimension only, so the
// tuning has to find the old backset again and not merely some other setting with equal cut-off.
TEST(TuneEngine, BringsBackABacksetPutOut) {
    const DimensionSet balanced = balanced_atlantic().dimensions;
    struct Case {
        double put_out; // degrees added to the balanced backset
    };
    // One disturbance to each side, of different size, so that a search which only moves one way,
    // or by a fixed amount, would fail.
    for (Case c : {Case{1.5}, Case{-2.0}}) {
        DimensionSet dims = balanced;
        dims.link_backset_angle += c.put_out;
        // The bounds lie 4 degrees either side of the balanced value, not of the disturbed one.
        // Both starts, 1.5 above and 2.0 below, are inside them, and the answer lies in the
        // middle, where no bound can help the search to it.
        TuneResult result = tune_engine(forward_atlantic(
            dims, {{BACKSET, dims.link_backset_angle, balanced.link_backset_angle - 4,
                    balanced.link_backset_angle + 4}}));
        // Confirms that the disturbance shows in the cut-off: 0.3 is six times what counts as
        // equal.
        EXPECT_GT(largest_cut_off_difference(result.before), 0.3) << c.put_out;
        EXPECT_LE(largest_cut_off_difference(result.after), EQUAL_CUT_OFF) << c.put_out;
        EXPECT_NEAR(result.dimensions.link_backset_angle, balanced.link_backset_angle, 0.02)
            << c.put_out;
        EXPECT_LE(result.evaluations, 151);
    }
}

TEST(TuneEngine, LeavesABalancedEngineWhereItWas) {
    const DimensionSet balanced = balanced_atlantic().dimensions;
    // The bounds are 10 % either side of the start. Taking them as 0.9 and 1.1 times the value
    // needs a backset above zero: a negative one would swap low and high, and zero would leave no
    // interval.
    TuneProblem problem = forward_atlantic(
        balanced,
        {{BACKSET, balanced.link_backset_angle, balanced.link_backset_angle * 0.9,
          balanced.link_backset_angle * 1.1},
         {LEVER, balanced.combination_lever_length, balanced.combination_lever_length * 0.9,
          balanced.combination_lever_length * 1.1}});
    TuneResult result = tune_engine(problem);
    EXPECT_NEAR(result.dimensions.link_backset_angle, balanced.link_backset_angle, 0.005);
    EXPECT_NEAR(result.dimensions.combination_lever_length, balanced.combination_lever_length,
                0.005);
    // Not a strict less-than as in the other tests: the start is already the best or close to it,
    // so finding nothing better is a correct result.
    EXPECT_LE(result.objective, result.start_objective);
    EXPECT_LE(largest_cut_off_difference(result.after), EQUAL_CUT_OFF);
    // The dimensions that were not named as variables must come back exactly equal, with no
    // tolerance, since the tuning has no reason to recalculate them.
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        if (k == BACKSET || k == LEVER) continue;
        EXPECT_EQ(dimension(result.dimensions, k), dimension(balanced, k)) << DIMENSIONS[k].name;
    }
}

TEST(TuneEngine, SameProblemSameResultAndTheLimitHolds) {
    const DimensionSet& dims = example_engine("Mogul").dimensions;
    // The starts 24 and 34 are the Mogul's own figures and the bounds lie 10 % either side, for
    // example 24 - 2.4 = 21.6 and 24 + 2.4 = 26.4. The limit of 9 is small on purpose, so that the
    // search is cut off by it before it can settle.
    TuneProblem problem{
        engine_record("Mogul", dims),
        {-10, 0, 10},
        GOAL_ALL,
        {{dimension_index("valve_spindle_height"), 24, 21.6, 26.4}, {LEVER, 34, 30.6, 37.4}},
        9,
        false};
    TuneResult first = tune_engine(problem);
    TuneResult second = tune_engine(problem);
    EXPECT_EQ(first.evaluations, 10); // the start and the nine the limit allows
    EXPECT_EQ(first.stop_reason, "the evaluation limit was reached");
    // memcmp compares the stored bits, which is stricter than ==: 0.0 and -0.0 would count as
    // different. Together with the equal objective it shows that the search draws on nothing that
    // changes from run to run.
    EXPECT_EQ(std::memcmp(&first.dimensions, &second.dimensions, sizeof(DimensionSet)), 0);
    EXPECT_EQ(first.objective, second.objective);
    EXPECT_LT(first.objective, first.start_objective);
    // the settings of an evaluation on one thread or several: the same search, bit for bit
    for (int threads : {1, 3}) {
        // Only the thread count changes between these runs. The problem has three angles, so 3
        // threads can work on all of them at once and finish in any order; a sum taken in order of
        // finishing could differ in its last bits and fail here.
        problem.threads = threads;
        TuneResult again = tune_engine(problem);
        EXPECT_EQ(again.evaluations, first.evaluations) << threads;
        EXPECT_EQ(std::memcmp(&again.dimensions, &first.dimensions, sizeof(DimensionSet)), 0)
            << threads;
        EXPECT_EQ(std::memcmp(&again.objective, &first.objective, sizeof(double)), 0) << threads;
    }
}

// The differences are squared, in % of stroke. Cut-off: 60 - 57 = 3, squared 9. Lead: 0.05 / 25 is
// 0.2 %, squared 0.04. Release: 90 - 89 = 1, squared 1. The goal of all three is their plain sum,
// 9 + 0.04 + 1 = 10.04. Lead is a length, so it has to be divided by the stroke before it can be
// added to the others.
TEST(TuneEngine, EachGoalWeighsItsOwnDifferences) {
    SweepRow row{};
    row.events[HEAD_CUT_OFF] = 60;
    row.events[CRANK_CUT_OFF] = 57;
    row.events[HEAD_EXHAUST] = 90;
    row.events[CRANK_EXHAUST] = 89;
    row.summary.lead_head_end = 0.25;
    row.summary.lead_crank_end = 0.20; // 0.05 of a stroke of 25: 0.2 %
    struct Case {
        int goal;
        double expected;
    };
    for (Case c : {Case{GOAL_CUT_OFF, 9}, Case{GOAL_LEAD, 0.04}, Case{GOAL_RELEASE, 1},
                   Case{GOAL_ALL, 10.04}})
        EXPECT_NEAR(tune_setting_difference(row, c.goal, 25), c.expected, 1e-12) << c.goal;

    // A missing event spoils only the goals that use it. NaN carries through to the cut-off goal
    // and to the sum of all, while release, which does not read the cut-off, still gives its 1.
    SweepRow no_cut_off = row;
    no_cut_off.events[CRANK_CUT_OFF] = NAN;
    EXPECT_TRUE(std::isnan(tune_setting_difference(no_cut_off, GOAL_CUT_OFF, 25)));
    EXPECT_TRUE(std::isnan(tune_setting_difference(no_cut_off, GOAL_ALL, 25)));
    EXPECT_NEAR(tune_setting_difference(no_cut_off, GOAL_RELEASE, 25), 1, 1e-12); // not needed
    // The failed row keeps the good figures copied from the first one, so the NaN can only come
    // from the flag. One such row makes the whole objective NaN; leaving it out would let a search
    // gain by making settings fail.
    SweepRow failed = row;
    failed.failed = true;
    EXPECT_TRUE(std::isnan(tune_setting_difference(failed, GOAL_RELEASE, 25)));
    EXPECT_TRUE(std::isnan(tune_objective({row, failed}, GOAL_RELEASE, 25)));
    // Two equal rows give 9 and not 18: the objective is the mean over the settings, so its size
    // does not grow with their number.
    EXPECT_NEAR(tune_objective({row, row}, GOAL_CUT_OFF, 25), 9, 1e-12);

    // The goal must match in full and in lower case: 0 is the answer for a wrong capital, an added
    // hyphen, an empty text and the mere beginning of a name.
    for (const char* text : {"Cutoff", "cut-off", "", "al"})
        EXPECT_EQ(parse_tune_goal(text), 0) << text;
    EXPECT_EQ(parse_tune_goal("release"), GOAL_RELEASE);
}

// [SECTION] The command

TEST(TuneCommand, PrintsTheChangesTheTableAndTheLargestDifferences) {
    std::string dir = make_temp_dir();
    std::string data = copy_examples(dir);
    std::string before = read_file_bytes(data);
    // Mogu picks the Mogul by its first four characters. From -10 to 10 by 10 gives three
    // settings, and the limit of 40 keeps the run short, which matters as the test runs the
    // command three times.
    std::string arguments =
        "tune Mogu --data engines.dat --vary valve_spindle_height,combination_lever_length"
        " --from -10 --to 10 --step 10 --max-evaluations 40";
    ProgramRun run = run_valvegear(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, ""); // no progress when standard error is not a terminal
    // The fragments include the blanks of the layout, so a changed column width fails here as well
    // as a changed figure. For the two dimensions only the value before tuning is fixed, not the
    // result of the search.
    for (const char* text :
         {"  ENGINE: Mogul\n", "Tuned for equal cut-off at 3 settings from -10 to 10 deg",
          "    valve_spindle_height            24.000000 ->",
          "    combination_lever_length        34.000000 ->",
          "cut-off H cut-off C    lead H    lead C release H release C",
          "\n       -10     77.89     72.61", "Largest difference between the ends"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    EXPECT_EQ(read_file_bytes(data), before);              // read-only without --store
    EXPECT_EQ(run_valvegear(dir, arguments).out, run.out); // same input, same output
    // The quotes make the shell pass the list as one argument, with a blank after the comma and
    // another at the end.
    std::string blanks =
        "tune Mogu --data engines.dat --vary 'valve_spindle_height, combination_lever_length '"
        " --from -10 --to 10 --step 10 --max-evaluations 40";
    EXPECT_EQ(run_valvegear(dir, blanks).out, run.out); // blanks around the names do not count
}

// Compared at equal mean cut-off, the tuned Atlantic reaches its outer cut-offs beyond the
// lifting arm's range: those angles are marked, the tuned engine is shown at the range's own
// angles too, and no warning names an angle outside the range.
TEST(TuneCommand, TheTunedEngineIsShownAndWarnedOfWithinTheRange) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    const std::string trial =
        "tune Atlantic --data engines.dat --vary return_crank_radius,link_pivot_to_eccentric_rod,"
        "link_backset_angle --from -25 --to 25 --step 5";
    // The tuned engine is stored so that calc can be asked about it below. JSON is read first
    // because it gives the figures unrounded, to hold the printed text against.
    ProgramRun json = run_valvegear(dir, trial + " --json --store 'Atlantic even'");
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json settings = nlohmann::json::parse(json.out)["settings"];
    // From -25 to 25 by 5 is 50 / 5 + 1 = 11 settings, indexes 0 to 10.
    ASSERT_EQ(settings.size(), 11u);
    size_t beyond = 0;
    for (const nlohmann::json& at : settings) {
        double after = at["after_angle_deg"].get<double>();
        // The ends of the range belong to it: an angle of exactly 25 is not marked, one just above
        // it is.
        EXPECT_EQ(at["after_angle_beyond_range"].get<bool>(), after < -25 || after > 25) << after;
        beyond += at["after_angle_beyond_range"].get<bool>();
    }
    EXPECT_GT(beyond, 0u); // the case this test is about
    // the figures at the range's angles are the stored engine's, as calc gives them
    for (size_t i : {size_t(0), size_t(10)}) {
        double angle = settings[i]["lifting_arm_angle_deg"].get<double>();
        ProgramRun calc = run_valvegear(
            dir, "calc 'Atlantic even' --data engines.dat --json --angle " + std::to_string(angle));
        const nlohmann::json figures = nlohmann::json::parse(calc.out);
        for (const char* end : {"head_end", "crank_end"})
            EXPECT_NEAR(settings[i]["after_at_angle"][end]["cut_off"].get<double>(),
                        figures[end]["cut_off"].get<double>(), 1e-9)
                << angle << end;
    }

    // The same trial without --store, since that name is now taken. Atlantic is typed in full for
    // the same reason as above: the first four characters would now fit two records.
    ProgramRun text = run_valvegear(dir, trial);
    ASSERT_EQ(text.status, 0) << text.err;
    // The position of the second table's heading is kept, so that the search for the cells starts
    // there and cannot be satisfied by the same figures in the first table.
    const size_t same = text.out.find("\n  The same at the lifting-arm angles of the range\n");
    ASSERT_NE(same, std::string::npos);
    const nlohmann::json& full = settings[0]["after_at_angle"];
    char cells[32];
    // Two columns of ten characters with two decimals, the head end first, as the text table
    // prints them. Searching for both as one string also checks that they stand side by side.
    std::snprintf(cells, sizeof cells, "%10.2f%10.2f", full["head_end"]["cut_off"].get<double>(),
                  full["crank_end"]["cut_off"].get<double>());
    EXPECT_NE(text.out.find(cells, same), std::string::npos) << cells << "\n" << text.out;
    // A marked row ends in a star, so the number of such lines must equal the number of angles the
    // JSON flagged as beyond the range.
    size_t stars = 0;
    for (const std::string& line : lines_of(text.out))
        stars += !line.empty() && line.back() == '*';
    EXPECT_EQ(stars, beyond);
    // every angle a warning names lies within the range
    for (const std::string& line : lines_of(text.err)) {
        size_t at = line.find("settings: ");
        if (at == std::string::npos) continue;
        // Skips the ten characters of "settings: " to reach the list of angles.
        std::string angles = line.substr(at + 10);
        // Reads the angles one after another: stod reports in used how many characters it took,
        // then commas, blanks and the letters of "to" are skipped. From "-25 to -15 deg" it reads
        // -25, steps over " to ", reads -15, steps over the blank and stops at "deg". Any other
        // word in the list makes stod throw, which fails the test.
        for (size_t k = 0; k < angles.size();) {
            size_t used = 0;
            double angle = std::stod(angles.substr(k), &used);
            EXPECT_LE(std::fabs(angle), 25.0) << line;
            k += used;
            while (k < angles.size() &&
                   (angles[k] == ',' || angles[k] == ' ' || angles[k] == 't' || angles[k] == 'o'))
                ++k;
            if (angles.compare(k, 3, "deg") == 0) break;
        }
    }
}

TEST(TuneCommand, JsonHasTheSameFigures) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    // No --bounds and no --store are given, so this run also shows the defaults: the interval of
    // 10 % either side, checked as 21.6 to 26.4 around 24, and null under stored_as.
    ProgramRun run = run_valvegear(dir, "tune Mogu --data engines.dat --vary valve_spindle_height "
                                        "--from -10 --to 10 --step 10 --goal all --json");
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["engine"], "Mogul");
    EXPECT_EQ(j["goal"], "all");
    EXPECT_EQ(j["method"], "BOBYQA");
    ASSERT_EQ(j["dimensions"].size(), 1u);
    EXPECT_EQ(j["dimensions"][0]["name"], "valve_spindle_height");
    EXPECT_DOUBLE_EQ(j["dimensions"][0]["before"].get<double>(), 24.0);
    EXPECT_DOUBLE_EQ(j["dimensions"][0]["low"].get<double>(), 21.6); // -10 % by default
    EXPECT_DOUBLE_EQ(j["dimensions"][0]["high"].get<double>(), 26.4);
    ASSERT_EQ(j["settings"].size(), 3u);
    EXPECT_DOUBLE_EQ(j["settings"][0]["lifting_arm_angle_deg"].get<double>(), -10.0);
    // Index 2 is the last of the three settings, 10 degrees. is_number matters because a figure
    // that could not be calculated would be no number in JSON, where NaN has no form.
    for (const char* when : {"before", "after"}) {
        for (const char* end : {"head_end", "crank_end"})
            for (const char* key : {"cut_off", "lead", "release"})
                EXPECT_TRUE(j["settings"][2][when][end][key].is_number()) << when << end << key;
        EXPECT_TRUE(j["largest_difference"][when]["cut_off"].is_number());
    }
    EXPECT_LT(j["objective_after"].get<double>(), j["objective_before"].get<double>());
    EXPECT_TRUE(j["stored_as"].is_null());
}

// --goal work weighs the ideal cards of the sheet's steam, the typed figures over it, and says
// so; without a chest pressure it cannot start. The engine as it stands has the imbalances the
// indicator command gives its ideal cards at the same angles. Only that goal reports the work.
TEST(TuneCommand, WorkGoalWeighsTheIdealCardsOfTheTypedSteam) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    // The same engine text goes to tune and to indicator, so both calculate with the same bore and
    // units and their imbalances can be compared to 1e-9.
    const std::string engine = "Atlantic --data engines.dat --units in --bore 20";
    const std::string tune = "tune " + engine +
                             " --vary link_backset_angle,combination_lever_length --from 10 "
                             "--to 20 --step 5 --max-evaluations 30 --goal work";
    ProgramRun bare = run_valvegear(dir, tune);
    EXPECT_EQ(bare.status, 1);
    // The whole of standard error is compared, so the missing pressure must be the one thing
    // reported, before any table is printed.
    EXPECT_EQ(bare.err, "valvegear: chest_pressure is needed for the indicator cards\n");
    EXPECT_EQ(bare.out, "");

    const std::string steam = " --chest-pressure 200 --back-pressure 5 --piston-rod-diameter 3.5";
    // 10:20:5 are the angles the tune command gets as --from, --to and --step. Without
    // wire-drawing these are the ideal cards, the ones the work goal is measured on.
    ProgramRun cards = run_valvegear(dir, "indicator " + engine + steam +
                                              " --angles 10:20:5 --wire-drawing none --json");
    ASSERT_EQ(cards.status, 0) << cards.err;
    const nlohmann::json notches = nlohmann::json::parse(cards.out)["notches"];
    ASSERT_EQ(notches.size(), 3u);
    // Works out from the indicator's figures what tune should report: the largest imbalance
    // without its sign, and the mean of the squares over the 3 notches, which is the objective.
    double largest = 0, squares = 0;
    for (const nlohmann::json& notch : notches) {
        double imbalance = notch["imbalance_pct"].get<double>();
        largest = std::max(largest, std::fabs(imbalance));
        squares += imbalance * imbalance / 3;
    }
    // Makes sure the engine starts clearly out of balance, so that the drop in the largest
    // imbalance checked below means something.
    ASSERT_GT(largest, 3);

    ProgramRun json = run_valvegear(dir, tune + steam + " --json");
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["goal"], "work");
    EXPECT_EQ(j["compared_at"], "equal_mean_cut_off");
    const nlohmann::json& work = j["largest_work_imbalance_pct"];
    EXPECT_NEAR(work["before"].get<double>(), largest, 1e-9);
    const double after = work["after"].get<double>();
    EXPECT_LT(after, largest);
    EXPECT_NEAR(j["objective_before"].get<double>(), squares, 1e-9);

    // the text says the same: the largest imbalance before and after, and the goal's rms
    ProgramRun text = run_valvegear(dir, tune + steam);
    ASSERT_EQ(text.status, 0) << text.err;
    char work_line[96], goal_line[96];
    // The expected lines are printed with the widths of the report, so they match only if the
    // columns do too. The goal line shows the root of the mean square, in %, whereas the JSON
    // objective is the mean square itself.
    std::snprintf(work_line, sizeof work_line,
                  "    work, ideal cards (%% of mean)   %12.4f %10.4f\n", largest, after);
    std::snprintf(goal_line, sizeof goal_line, "    goal: rms work imbalance (%%)%16s%10.4f ", "",
                  std::sqrt(squares));
    for (std::string line : {std::string("Tuned for equal indicated work on the ideal cards at 3 "
                                         "settings"),
                             std::string(work_line), std::string(goal_line)})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

    std::string cut_off_tune = tune;
    // 11 is the length of "--goal work". The steam is still typed in this run, so the figure is
    // absent because of the goal and not for want of pressures.
    cut_off_tune.replace(cut_off_tune.find("--goal work"), 11, "--goal cutoff");
    ProgramRun cut_off = run_valvegear(dir, cut_off_tune + steam + " --json");
    ASSERT_EQ(cut_off.status, 0) << cut_off.err;
    EXPECT_FALSE(nlohmann::json::parse(cut_off.out).contains("largest_work_imbalance_pct"));
}

TEST(TuneCommand, BadInputIsRefusedAndNothingIsWritten) {
    // The arguments go through a shell, which is why some of them carry quotes or a printf that
    // makes a tab. The message is a fragment, enough to tell which check refused the input and not
    // merely that one did.
    struct Case {
        std::string arguments;
        std::string message; // part of what standard error must say
    };
    // Added to the cases that are not about the range. Those that test the angles write their own
    // --from, --to and --step instead.
    const std::string range = " --from -10 --to 10 --step 10";
    const std::string mogul = "tune Mogu --data engines.dat";
    // Several values are ones a plain number reader would accept: nan, 0x10 and a leading blank.
    // Others go to the ends of a double: -1e308 to 1e308 are both valid, but their distance
    // overflows to infinity, as 1e999 does by itself, and 5e-324 is the smallest step above zero.
    // The name of 30 letters is one too long. From 30 to -5 by -10 the settings are 30, 20, 10 and
    // 0, so the last is mid gear though -5 is not.
    const Case cases[] = {
        {mogul + " --vary valve_height" + range, "'valve_height' is not a dimension"},
        {mogul + " --vary admission_sign" + range, "admission_sign is a switch"},
        {mogul + " --vary stroke,radius_rod_support" + range, "radius_rod_support is a switch"},
        {mogul + " --vary stroke,stroke" + range, "names stroke twice"},
        {mogul + " --vary stroke --bounds stroke=25:30" + range,
         "leaves out the engine's value 24"},
        {mogul + " --vary stroke --bounds stroke=24:24" + range, "is empty"},
        {mogul + " --vary stroke --bounds stroke=30:20" + range, "is empty"},
        {mogul + " --vary stroke --bounds stroke=20" + range, "is not DIM=LO:HI"},
        {mogul + " --vary stroke --bounds stroke=20:nan" + range, "is not DIM=LO:HI"},
        {mogul + " --vary stroke --bounds steam_lap=0:2" + range,
         "not a dimension named by --vary"},
        {mogul + " --vary stroke,steam_lap --bounds steam_lap=-1e308:1e308" + range,
         "--bounds steam_lap: the interval -1e+308 to 1e+308 is too wide to search"},
        {mogul + " --vary stroke --bounds stroke=20:30 --bounds stroke=22:26" + range,
         "--bounds names stroke twice"},
        {mogul + " --vary stroke --bounds 'stroke= 20:30'" + range, "is not DIM=LO:HI"},
        {mogul + " --vary stroke --bounds stroke=0x10:30" + range, "is not DIM=LO:HI"},
        {mogul + " --vary stroke --from -10 --to 100 --step 10", "--to 100: the lifting arm turns"},
        {mogul + " --vary stroke --max-evaluations 0x10" + range,
         "must be 1 to 100000, not '0x10'"},
        {mogul + " --vary stroke --max-evaluations ' 5'" + range, "must be 1 to 100000, not ' 5'"},
        {mogul + " --vary stroke --data ''" + range, "--data: needs a file name"},
        {mogul + " --vary stroke --from -10 --to 10 --step 0", "the step must not be zero"},
        {mogul + " --vary stroke --from -10 --to 10 --step -5", "never gets from -10 to 10"},
        {mogul + " --vary stroke --from x --to 10 --step 5", "'x' is not an angle"},
        {mogul + " --vary stroke --goal speed" + range,
         "--goal must be cutoff, lead, release or all"},
        {mogul + " --vary stroke --max-evaluations 0" + range, "--max-evaluations must be 1 to"},
        {mogul + " --vary stroke --threads 2x" + range, "--threads must be 1 to 1024, not '2x'"},
        {mogul + " --vary stroke --store Mogul" + range, "'Mogul' is stored already"},
        {mogul + " --vary stroke --store ''" + range, "1 to 29 characters"},
        {mogul + " --vary stroke --store " + std::string(30, 'M') + range, "1 to 29 characters"},
        {mogul + " --vary stroke --store \"$(printf 'Mo\\tgul')\"" + range, "control characters"},
        {"tune Nope --data engines.dat --vary stroke" + range,
         "no engine in engines.dat matches 'Nope'"},
        {"tune Mogu --data missing.dat --vary stroke" + range, "missing.dat"},
        {mogul + range, "--vary"},
        {mogul + " --vary stroke --min-full-gear-cutoff 100" + range, "less than 100 % of stroke"},
        {mogul + " --vary stroke --max-link-swing -1" + range,
         "--max-link-swing needs a number of 0 or more, not '-1'"},
        {mogul + " --vary stroke --max-die-slip x" + range, "--max-die-slip needs a number"},
        {mogul + " --vary stroke --max-valve-travel 1e999" + range, "--max-valve-travel needs"},
        {mogul + " --vary stroke --lead-band 0.2:0.1" + range, "'0.2:0.1' is not LO:HI"},
        {mogul + " --vary stroke --lead-band 0.1" + range, "'0.1' is not LO:HI"},
        {mogul + " --vary stroke --round -0.001" + range, "--round needs a number of 0 or more"},
        {mogul + " --vary steam_lap --round 10" + range,
         "--round 10: no multiple of 10 lies within the bounds of steam_lap"},
        {mogul + " --vary steam_lap --round 5e-324" + range,
         "--round 5e-324 is too fine: the values of steam_lap, 0.9 to 1.1, are more steps"},
        {mogul + " --vary stroke --min-full-gear-cutoff 70 --from 0 --to 30 --step 10",
         "--min-full-gear-cutoff holds at the range's first and last settings, but --from 0 is "
         "mid gear"},
        {mogul + " --vary stroke --min-full-gear-cutoff 70 --from -0.0 --to 30 --step 10",
         "but --from -0.0 is mid gear"},
        {mogul + " --vary stroke --min-full-gear-cutoff 70 --from 30 --to -5 --step -10",
         "but the last setting, 0 deg, is mid gear"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so that a file changed or left by one cannot be put down
        // to another.
        std::string dir = make_temp_dir();
        std::string data = copy_examples(dir);
        std::string before = read_file_bytes(data);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_NE(run.status, 0) << c.arguments;
        // Nothing may reach standard output on a refusal, so a script reading it cannot take half
        // a report for a result. The last check, on the folder, would also catch a new file beside
        // the untouched data.
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(read_file_bytes(data), before) << c.arguments;
        EXPECT_EQ(folder_names(dir), std::vector<std::string>{"engines.dat"}) << c.arguments;
    }
}

TEST(TuneCommand, AStartThatFailsNamesItsSettings) {
    // a steam lap the valve never travels past near mid gear: no cut-off there
    DimensionSet dims = example_engine("Atlantic").dimensions;
    dims.steam_lap = 3.0;
    std::string dir = make_temp_dir();
    write_records(dir + "/engines.dat", {engine_record("Lapped", dims)});
    std::string before = read_file_bytes(dir + "/engines.dat");
    // From -10 to 30 by 10 is five settings, of which only 30 degrees gives a cut-off. --store is
    // there to show that a start which fails ends the run before anything is written.
    ProgramRun run = run_valvegear(dir, "tune Lapp --data engines.dat --vary steam_lap --from -10 "
                                        "--to 30 --step 10 --store Lapped2");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("fails at 4 of 5 settings (-10, 0, 10, 20 deg)"), std::string::npos)
        << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/engines.dat"), before);
}

TEST(TuneCommand, StoreAppendsOneRecordAndRefusesTheSameNameAgain) {
    std::string dir = make_temp_dir();
    std::string data = copy_examples(dir);
    std::string before = read_file_bytes(data);
    std::string arguments =
        "tune Mogu --data engines.dat --vary valve_spindle_height,combination_lever_length"
        " --from -10 --to 10 --step 10 --max-evaluations 30 --json --store 'Mogul even'";
    ProgramRun run = run_valvegear(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["stored_as"], "Mogul even");
    // the interactive program's four characters still choose the Mogul, and the user is told
    // so before the tuning begins
    EXPECT_EQ(run.err.find("warning: --store 'Mogul even': its first four characters choose "
                           "'Mogul', an earlier record, so the interactive program can never "
                           "choose it"),
              0u)
        << run.err;

    std::string after = read_file_bytes(data);
    // Exactly one record longer, and the old part unchanged, so the new record begins at the old
    // size. It is decoded from there below.
    ASSERT_EQ(after.size(), before.size() + ENGINE_RECORD_SIZE);
    EXPECT_EQ(after.substr(0, before.size()), before); // the old records, byte for byte
    EngineRecord stored;
    decode_record(reinterpret_cast<const unsigned char*>(after.data() + before.size()), stored);
    EXPECT_STREQ(stored.name, "Mogul even");
    // The expected record is the Mogul with the two figures the JSON gives under "after".
    // Comparing bits proves two things: the stored values are the tuned ones, with no other
    // dimension touched, and the JSON prints them with enough digits to be read back exactly.
    DimensionSet expected = example_engine("Mogul").dimensions;
    expected.valve_spindle_height = j["dimensions"][0]["after"].get<double>();
    expected.combination_lever_length = j["dimensions"][1]["after"].get<double>();
    // Guards against a tuning that moved nothing, which would pass the comparison that follows.
    EXPECT_NE(expected.valve_spindle_height, 24.0);
    EXPECT_EQ(std::memcmp(&stored.dimensions, &expected, sizeof(DimensionSet)), 0);

    // now two names agree in "Mogu": the batch commands refuse to guess and list them
    ProgramRun again = run_valvegear(dir, arguments);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err,
              "valvegear: 'Mogu' is no stored name, and 2 stored engines agree with its "
              "first four characters; give one of them in full:\n  Mogul\n  Mogul even\n");
    std::string by_full_name = arguments;
    // The blank after Mogu is part of the search, so only the engine's name is replaced, and the
    // name given to --store stays as it is. With the full name the engine is found, and the run
    // gets as far as the check on the stored name.
    by_full_name.replace(by_full_name.find("Mogu "), 5, "Mogul ");
    again = run_valvegear(dir, by_full_name);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("'Mogul even' is stored already"), std::string::npos) << again.err;
    EXPECT_EQ(read_file_bytes(data), after);
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"engines.dat"});
}

TEST(TuneCommand, AnEngineThatCannotBeBuiltIsRefused) {
    DimensionSet dims = example_engine("Atlantic").dimensions;
    // The message gives the difference as -1, so the whole lever is 40. The engine is refused as
    // it stands, before the search, although the dimension to be varied is another one.
    dims.combination_lever_top = 41; // longer than the whole lever
    std::string dir = make_temp_dir();
    write_records(dir + "/engines.dat", {engine_record("Long top", dims)});
    ProgramRun run = run_valvegear(dir, "tune Long --data engines.dat --vary steam_lap --from 10 "
                                        "--to 20 --step 10");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "valvegear: the engine as it stands: combination_lever_length - "
                       "combination_lever_top is -1: it must be greater than 0\n");
}

TEST(TuneCommand, UnitsLabelTheLead) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    // From 10 to 10 is a single setting, and one evaluation is enough here: the test is about the
    // labels, not the result.
    ProgramRun run =
        run_valvegear(dir, "tune Mogu --data engines.dat --vary valve_spindle_height "
                           "--from 10 --to 10 --step 1 --max-evaluations 1 --units in");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("lead in inches; H head end"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n    lead (in)                            0.000000   0.000000\n"),
              std::string::npos)
        << run.out;
}

// [SECTION] Limits, bounds and rounding

namespace {
// Without --bounds both variables may move 10 % either way. Atla fits one engine only as long as
// no second Atlantic is stored in the same folder; a test that stores one has to type the full
// name afterwards.
const std::string TRIAL = "tune Atla --data engines.dat --vary link_backset_angle,link_pivot_y "
                          "--from -25 --to 25 --step 5";
}

// The trial that showed full-gear cut-off falling unseen: with the limit the report gives it
// before, after and rounded, and it holds; the backset, driven to its bound, is named.
TEST(TuneCommand, TheLimitHoldsAndAVariableOnItsBoundIsNamed) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    ProgramRun text = run_valvegear(dir, TRIAL + " --min-full-gear-cutoff 78");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err.find("breaks a limit"), std::string::npos) << text.err;
    // The bound of 2.7 is the designed backset of 3 less 10 %. The suggested interval moves only
    // the end that was reached, by another 0.3 to 2.4, and leaves the upper one at 3.3. The
    // full-gear line fixes the figure before tuning and leaves the results open.
    for (const char* line :
         {"  Tuned for equal cut-off at 11 settings from -25 to 25 deg, the ends compared at equal "
          "mean cut-off\n",
          "  COBYLA: ",
          "  link_backset_angle ends on its lower bound, 2.7: the best may lie beyond it; widen "
          "it, e.g. --bounds link_backset_angle=2.4:3.3\n",
          "  Goal and limits                          limit    before     after   rounded\n",
          "    full-gear cut-off, least (%)     at least 78    78.758    "})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    EXPECT_EQ(text.out.find("link_pivot_y ends on"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("broken"), std::string::npos) << text.out;

    ProgramRun json = run_valvegear(dir, TRIAL + " --min-full-gear-cutoff 78 --json");
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json j = nlohmann::json::parse(json.out);
    // A limit on a calculated figure needs a method that takes constraints. COBYLA does, while
    // BOBYQA, reported for the run without limits above, knows only bounds on the variables.
    EXPECT_EQ(j["method"], "COBYLA");
    EXPECT_EQ(j["compared_at"], "equal_mean_cut_off");
    EXPECT_EQ(j["dimensions"][0]["on_bound"], "low");
    EXPECT_TRUE(j["dimensions"][1]["on_bound"].is_null());
    const nlohmann::json& limit = j["limits"][0];
    EXPECT_EQ(limit["name"], "min_full_gear_cutoff");
    EXPECT_NEAR(limit["before"].get<double>(), 78.758, 0.001);
    // No tolerance is allowed: the tuned engine must be at 78 or above, not just near it.
    EXPECT_GE(limit["after"].get<double>(), 78.0);
    EXPECT_TRUE(limit["kept_after"].get<bool>());
    // the rounded dimensions lie on their steps, and were calculated again
    double pivot = j["dimensions"][1]["rounded"];
    // A multiple of 0.001 has no exact form in binary, so the value is scaled by 1000 and compared
    // with the nearest whole number within 1e-6. The next two checks show that rounding did change
    // the value and that the objective was worked out afresh for it.
    EXPECT_NEAR(pivot * 1000, std::round(pivot * 1000), 1e-6);
    EXPECT_NE(pivot, j["dimensions"][1]["after"].get<double>());
    EXPECT_TRUE(j["objective_rounded"].is_number());
    EXPECT_NE(j["objective_rounded"], j["objective_after"]);
}

// A limit the engine breaks as it stands is named with how far; one no trial can keep ends the
// run with status 3, and the engine that breaks it is not stored.
TEST(TuneCommand, ABrokenLimitIsNamedAndAnUnkeptOneIsNotStored) {
    std::string dir = make_temp_dir();
    std::string data = copy_examples(dir);
    std::string before = read_file_bytes(data);
    ProgramRun reached =
        run_valvegear(dir, TRIAL + " --goal cutoff-at-angle "
                                   "--min-full-gear-cutoff 79 --max-evaluations 60");
    // The shortfall is the limit less the figure, 79 - 78.7578 = 0.2422. The warning is about the
    // start only and does not end the run, so a tuning may begin outside its limits.
    EXPECT_NE(reached.err.find("warning: the engine as it stands breaks a limit: full-gear "
                               "cut-off 78.7578 %, at least 79 % asked: 0.2422 short\n"),
              std::string::npos)
        << reached.err;
    // the tune reaches 79 % exactly; the nearest steps fall short of it by 0.0003, so the steps
    // next to them are taken instead
    EXPECT_EQ(reached.status, 0) << reached.err;
    EXPECT_NE(reached.out.find("  The nearest steps break a limit: rounded to the neighbouring "
                               "steps that keep them all\n"),
              std::string::npos)
        << reached.out;
    EXPECT_EQ(reached.out.find("broken"), std::string::npos) << reached.out;
    // The travel starts at 9.72321, which is 2.723 over the 7 asked. The 10 % bounds and 20
    // evaluations do not bring it down that far.
    ProgramRun never = run_valvegear(dir, TRIAL + " --max-valve-travel 7 --max-evaluations 20 "
                                                  "--store 'Atlantic short'");
    // Status 3 sets this apart from the refusals, which give 1: the tuning ran and its report is
    // still printed, with the broken limit marked, but the record is not written.
    EXPECT_EQ(never.status, 3);
    for (const char* line :
         {"warning: the engine as it stands breaks a limit: valve travel 9.72321, at most 7 asked: "
          "2.723 over\n",
          "warning: the tuned engine breaks a limit: valve travel ",
          "warning: the tuned engine breaks a limit: it is not stored\n"})
        EXPECT_NE(never.err.find(line), std::string::npos) << line << "\n" << never.err;
    EXPECT_NE(never.out.find("broken by"), std::string::npos) << never.out;
    // Holds for both runs: the first was given no --store and the second was denied it.
    EXPECT_EQ(read_file_bytes(data), before);
}

// Without --round a tuned length is rounded to 0.001 of the engine's unit: the Mogul's valve
// spindle, tuned to 22.6539, is built at 22.654.
TEST(TuneCommand, TheMachiningStepIsAThousandthByDefault) {
    std::string dir = make_temp_dir();
    copy_examples(dir);
    ProgramRun run = run_valvegear(dir, "tune Mogu --data engines.dat --vary "
                                        "valve_spindle_height,combination_lever_length --from -10 "
                                        "--to 10 --step 10 --max-evaluations 40 --json");
    ASSERT_EQ(run.status, 0) << run.err;
    nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["round"], 0.001);
    const nlohmann::json& spindle = j["dimensions"][0];
    ASSERT_EQ(spindle["name"], "valve_spindle_height");
    // Fixes the tuned value to four decimals, so that the rounding has something to do: 22.6539 is
    // 22653.9 steps of 0.001, and the nearest whole step is 22654. A change to the search that
    // moves this figure will fail here first.
    EXPECT_NEAR(spindle["after"].get<double>(), 22.6539, 5e-5);
    EXPECT_NEAR(spindle["rounded"].get<double>(), 22.654, 1e-12);
}
