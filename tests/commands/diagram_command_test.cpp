// Tests of the diagram command: a golden picture per kind, the SVG and PDF around the same
// drawing, notches found by cut-off, failed positions, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "commands/diagram_command.h"
#include "core/run_tables.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/picture_compare.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
// GOLDEN is built from SOURCE and so has to stay below it: these objects are initialised in the
// order of their definitions.
const std::string GOLDEN = SOURCE + "/tests/pictures/golden/";

// Files in a folder besides the data file.
int pictures_in(const std::string& dir) {
    // Counts every entry but tor_data.dat, whatever its kind, so a working file left behind counts
    // as much as a picture. A folder counts as one entry and is not entered.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        count += entry.path().filename() != "tor_data.dat";
    return count;
}
} // namespace

TEST(DiagramCommand, EachKindIsItsGoldenPicture) {
    std::string dir = examples_dir();
    for (const char* kind : {"port-opening", "valve-travel", "oval", "zeuner"}) {
        SCOPED_TRACE(kind);
        std::string name = std::string("diagram_") + kind;
        ProgramRun run = run_valvegear(dir, std::string("diagram Atla --kind ") + kind +
                                                " --angles 8,25 -o " + name + ".png");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        RgbPicture picture;
        ASSERT_TRUE(read_picture(dir + "/" + name + ".png", picture));
        EXPECT_EQ(picture.width, 800);
        EXPECT_EQ(picture.height, 560);
        EXPECT_TRUE(png_matches_golden(dir + "/" + name + ".png", GOLDEN + name + ".png", name,
                                       ANTI_ALIASED));
    }
}

TEST(DiagramCommand, SvgAndPdfHoldThePageAndTheEnginesName) {
    std::string dir = examples_dir();
    // The capital ending checks that the format is recognised whatever the case of its letters.
    for (const char* file : {"d.svg", "d.PDF"}) {
        ProgramRun run = run_valvegear(dir, std::string("diagram Mogu --kind oval --angles -15 "
                                                        "--units in -o ") +
                                                file);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    std::string svg = read_file_bytes(dir + "/d.svg");
    EXPECT_NE(svg.find("width=\"800\" height=\"560\" viewBox=\"0 0 800 560\""), std::string::npos);
    EXPECT_NE(svg.find("<title>Mogul: valve against piston</title>"), std::string::npos);
    std::string pdf = read_file_bytes(dir + "/d.PDF");
    // rfind from position 0 can match at the start alone, so this asks that the file begins with
    // the signature, not that it holds it somewhere.
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 800 560 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Mogul: valve against piston)"), std::string::npos);
}

TEST(DiagramCommand, CutOffsAreFoundByTheirAngles) {
    const EngineRecord atlantic = record_of("Atlantic", example_engine("Atlantic").dimensions);
    DiagramOptions options;
    // These texts and the numbers passed below are the same list in two forms, in the same order.
    // A minus asks for back gear, but the cut-off measured on the notch is positive, so -40 has
    // the target 40.
    options.cutoffs = {"25", "50", "-40"};
    std::vector<std::unique_ptr<RunTables>> runs;
    std::vector<DiagramNotch> notches;
    ASSERT_TRUE(
        calculate_diagram_notches(options, atlantic, AXLE_LINE, {25, 50, -40}, {}, runs, notches));
    ASSERT_EQ(notches.size(), 3u);
    const double targets[] = {25, 50, 40};
    for (size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(mean_cut_off(*notches[n].run), targets[n], 1e-6);
        // forward gear at or below mid gear, back gear for the cut-off with a minus sign
        EXPECT_EQ(notches[n].run->lifting_arm_deg < 0, n == 2);
        // The label gives the cut-off without its sign, so the third notch's begins with 40 and
        // not -40. The angle that follows depends on the search and is not compared.
        EXPECT_EQ(
            notches[n].label.rfind("cut-off " + std::to_string(int(targets[n])) + " % at ", 0), 0u)
            << notches[n].label;
    }
    // Both lists are emptied before each further call, so that the counts and places checked
    // afterwards belong to that call.
    runs.clear();
    notches.clear();
    EXPECT_FALSE(
        calculate_diagram_notches(options, atlantic, AXLE_LINE, {99.5}, {}, runs, notches));

    // full gear, forward and back, at the range's ends
    NotchingLimits range;
    // Full gear is no cut-off to search for but an end of this range: DIAGRAM_FULL_GEAR stands for
    // it in the list of cut-offs, and its negative for full back gear. The two become 22 and -18,
    // taken over as given, which is why they are compared exactly and the searched cut-offs above
    // within 1e-6.
    range.range_given = true;
    range.back_deg = -18;
    range.forward_deg = 22;
    runs.clear();
    notches.clear();
    ASSERT_TRUE(calculate_diagram_notches(options, atlantic, AXLE_LINE,
                                          {DIAGRAM_FULL_GEAR, -DIAGRAM_FULL_GEAR}, range, runs,
                                          notches));
    ASSERT_EQ(notches.size(), 2u);
    EXPECT_EQ(notches[0].run->lifting_arm_deg, 22);
    EXPECT_EQ(notches[0].label, "full gear at 22 deg");
    EXPECT_EQ(notches[1].run->lifting_arm_deg, -18);
    EXPECT_EQ(notches[1].label, "full back gear at -18 deg");

    std::string dir = examples_dir();
    // Here full gets its angle from --link-slot in place of a range; with neither, the command is
    // refused, as BadInputIsRefusedAndNothingIsWritten checks.
    ProgramRun by_cut_off =
        run_valvegear(dir, "diagram Atla --kind oval --cutoffs 50,-50,full --link-slot 4 -o a.svg");
    ASSERT_EQ(by_cut_off.status, 0) << by_cut_off.err;
}

TEST(DiagramCommand, FailedPositionsAreMarkedAndEndWithStatusThree) {
    std::string dir = make_temp_dir(), error;
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    dims.suspension_link_length = 20; // too short to hold the radius rod at some positions
    ASSERT_TRUE(
        write_records_atomically(dir + "/tor_data.dat", {record_of("Short link", dims)}, error));
    ProgramRun run = run_valvegear(dir, "diagram Shor --kind valve-travel --angles -25,0 -o f.png");
    // Status 3 means that the picture was written although some positions failed, unlike a
    // refusal, which writes none.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("warning: at -25 deg: "), std::string::npos) << run.err;
    RgbPicture picture;
    ASSERT_TRUE(read_picture(dir + "/f.png", picture));
    EXPECT_GT(pixels_of_colour(picture, 0xffd0d0), 200); // the failed crank angles' bands
}

TEST(DiagramCommand, BadInputIsRefusedAndNothingIsWritten) {
    std::string dir = examples_dir(), error;
    DimensionSet odd = example_engine("Atlantic").dimensions;
    odd.admission_sign = 0.5;
    std::vector<EngineRecord> records;
    // The odd engine is added to the examples, not put in their place, since the cases below still
    // choose Atla.
    ASSERT_TRUE(read_all_records(dir + "/tor_data.dat", records, error)) << error;
    records.push_back(record_of("Odd switch", odd));
    ASSERT_TRUE(write_records_atomically(dir + "/tor_data.dat", records, error)) << error;
    struct Case {
        std::string arguments;
        std::string message;
    };
    // An axle range draws each notch three times, which fits the limit of 8 notches: 2 of them
    // make 6 and 3 would make 9. The case with three angles is thus the smallest number that must
    // be refused.
    const Case cases[] = {
        {"--kind ovals --angles 5 -o x.png",
         "--kind takes port-opening, valve-travel, oval, zeuner or indicator, not 'ovals'"},
        {"--kind oval --angles 5 -o x.jpg",
         "the diagram file 'x.jpg' must end in .png, .svg or .pdf"},
        {"--kind oval --angles 5 -o x.dxf", "must end in .png, .svg or .pdf"},
        {"--kind oval -o x.png", "either as --angles or as --cutoffs"},
        {"--kind oval --angles 5 --cutoffs 50 -o x.png", "either as --angles or as --cutoffs"},
        {"--kind oval --angles 1,2,3,4,5,6,7,8,9 -o x.png", "at most 8 notches"},
        {"--kind oval --angles 5,x -o x.png", "'x' is not an angle in degrees"},
        {"--kind oval --angles 5,120 -o x.png", "--angles 120: the lifting arm turns at most 90"},
        {"--kind oval --cutoffs half -o x.png", "'half' is not a cut-off in % of stroke"},
        {"--kind oval --cutoffs 25,-full -o x.png",
         "--cutoffs: full gear needs --range BACK:FORWARD or --link-slot HALF_LENGTH"},
        {"--kind oval --cutoffs 99.5 -o x.png",
         "--cutoffs: no notch in forward gear gives a cut-off of 99.5 % of stroke: "},
        {"--kind oval --angles 5 --units cm -o x.png", "--units must be in or mm, not 'cm'"},
        {"--kind oval --angles 5 -o no/such/x.png", "cannot write the diagram no/such/x.png: "},
        {"--kind oval --angles 5,10,15 --axle-rise=-0.5:0.5 -o x.png",
         "each notch is drawn three times, so give at most 2 notches"},
        {"--kind oval --angles 5 --axle-rise 200 -o x.png",
         "--axle-rise: axle rise 200: the crank cannot reach the cylinder's dead centres"},
        {"--kind indicator --angles 5 --axle-rise 1 -o x.png",
         "the indicator cards are of the gear as drawn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, "diagram Atla " + c.arguments);
        EXPECT_NE(run.status, 0);
        // Status 3 is kept for a picture drawn with failed positions, so a refusal must not end
        // with it. Which other failing status it has is left open here.
        EXPECT_NE(run.status, 3);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // One folder serves all the cases, so a file left by one makes the later ones fail too;
        // the first failure is the one to look at.
        EXPECT_EQ(pictures_in(dir), 0);
    }
    // This refusal comes from the engine's stored admission_sign of 0.5, not from the options,
    // which are valid.
    ProgramRun odd_run =
        run_valvegear(dir, "diagram 'Odd switch' --kind zeuner --angles 5 -o x.png");
    EXPECT_EQ(odd_run.status, 1);
    EXPECT_NE(odd_run.err.find("neither 1 (inside) nor -1 (outside admission)"), std::string::npos)
        << odd_run.err;
    ProgramRun unknown = run_valvegear(dir, "diagram Zulu --kind oval --angles 5 -o x.png");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no engine"), std::string::npos);
    EXPECT_EQ(pictures_in(dir), 0);
}

// No rise is today's picture to the byte; a range draws more than the drawn place's curves.
TEST(DiagramCommand, TheAxleRangeAddsCurvesAndNoRiseChangesNothing) {
    std::string dir = examples_dir();
    const std::string diagram = "diagram Atla --kind valve-travel --angles 10 -o ";
    ASSERT_EQ(run_valvegear(dir, diagram + "plain.png").status, 0);
    ASSERT_EQ(run_valvegear(dir, diagram + "none.png --axle-rise 0").status, 0);
    ProgramRun range = run_valvegear(dir, diagram + "range.png --axle-rise=-1:1");
    ASSERT_EQ(range.status, 0) << range.err;
    // Equal bytes also require that nothing that differs between the two runs, such as the
    // output's name or a time, goes into the picture.
    EXPECT_EQ(read_file_bytes(dir + "/none.png"), read_file_bytes(dir + "/plain.png"));
    EXPECT_NE(read_file_bytes(dir + "/range.png"), read_file_bytes(dir + "/plain.png"));
}

// --shade worn lays the worn pins' envelope behind each notch's curve in the notch's colour
// washed towards white: hardly any of it on the plain picture, more of it the wider the clearance;
// what cannot be shaded is refused with the reason and nothing is written.
TEST(DiagramCommand, TheWornEnvelopeIsShadedWhenAsked) {
    std::string dir = examples_dir();
    const std::string diagram = "diagram Atla --kind valve-travel --angles 10 -o ";
    uint32_t blue = notch_rgb(0), washed = 0;
    // Each channel goes seven eighths of the way to 255 in whole numbers: 0 becomes 223 (1785 / 8
    // rounded down), 160 becomes 243, and 255 stays. The rounding matters because pixels are
    // counted by the colour made here. One angle is drawn, so the colour of notch 0 is enough.
    for (int shift : {16, 8, 0}) {
        uint32_t c = (blue >> shift) & 0xff;
        washed |= (c + (255 - c) * 7 / 8) << shift;
    }
    long shaded[3];
    const char* const files[] = {"plain.png", "thin.png", "wide.png"};
    const char* const options[] = {"", " --shade worn --pin-clearance 0.02",
                                   " --shade worn --pin-clearance 0.06"};
    for (int k = 0; k < 3; ++k) {
        ProgramRun run = run_valvegear(dir, diagram + files[k] + options[k]);
        ASSERT_EQ(run.status, 0) << run.err;
        RgbPicture picture;
        ASSERT_TRUE(read_picture(dir + "/" + files[k], picture));
        shaded[k] = pixels_of_colour(picture, washed);
    }
    EXPECT_LT(shaded[0], 50); // a curve's anti-aliased edge may blend to it here and there
    // With 20 stray pixels on the plain picture, the thin envelope needs more than 300. The added
    // 100 keeps the check meaningful when there are none.
    EXPECT_GT(shaded[1], 10 * shaded[0] + 100) << shaded[1];
    // The clearance is three times as wide, but the area need only more than double, since the
    // curve itself covers part of the envelope.
    EXPECT_GT(shaded[2], 2 * shaded[1]);

    struct Case {
        std::string options;
        std::string message;
    };
    const Case cases[] = {
        {"--kind oval --shade worn --pin-clearance 0.01",
         "valvegear: --shade: only the port-opening and valve-travel diagrams shade a range\n"},
        {"--kind valve-travel --shade worn",
         "valvegear: --shade worn: no pin has clearance: give --pin-clearance or the sheet's "
         "pins section\n"},
        {"--kind valve-travel --shade axle",
         "valvegear: --shade axle needs the range --axle-rise FALL:RISE\n"},
        {"--kind valve-travel --shade pins", "valvegear: --shade takes worn or axle, not 'pins'\n"},
    };
    // dir already holds the three pictures drawn above, so the refusals need a folder of their own
    // to show that nothing was written.
    std::string empty = examples_dir();
    for (const Case& c : cases) {
        ProgramRun run = run_valvegear(empty, "diagram Atla --angles 10 -o x.png " + c.options);
        EXPECT_EQ(run.status, 1) << c.options;
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(pictures_in(empty), 0) << c.options;
    }
}
