// Tests of the render command: its pictures are the interactive program's screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/png_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// These tests run the valvegear program in fresh temporary directories holding a copy of the
// example data, then judge it by exit status, error text and the files left behind. The first test
// plays a keystroke session headless, renders the same screen from the command line and looks for
// an identical picture among the session's shots. The others check that rendering leaves the data
// and result files alone, and that bad arguments are refused with a telling message and no
// picture.
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;

// Decodes a PNG to its RGB bytes and checks the 640 by 480 size on the way. The checks are EXPECT
// because gtest's ASSERT cannot be used in a function that returns a value, so after a failed read
// the caller still gets a vector back.
std::vector<uint8_t> picture(const std::string& path) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    EXPECT_TRUE(read_png_rgb(path, width, height, rgb, error)) << error;
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    return rgb;
}

// How many of the headless run's pictures equal the rendered one.
int matching_shots(const std::string& dir, const std::vector<uint8_t>& rendered) {
    int matches = 0;
    // Going through picture() means each shot is also checked for size, whether or not it matches.
    for (const auto& entry : fs::directory_iterator(dir + "/shots"))
        matches += picture(entry.path().string()) == rendered;
    return matches;
}
} // namespace

TEST(RenderCommand, PicturesAreTheInteractiveScreens) {
    struct Case {
        std::string render; // arguments after the engine name
        std::string keys;   // a session that reaches the same screen
    };
    const Case cases[] = {
        {"--angle 20 --screen summary", "Atla<Enter>YNN20<Enter> 2 6"},
        {"--angle 20 --screen animation --position 3", "Atla<Enter>YNN20<Enter> 1  M6"},
        {"--angle -12.5 --screen animation --position 1", "Mogu<Enter>YNN-12.5<Enter> 1M6"},
        {"--angle 20 --screen schematic", "Paci<Enter>YY"}, // ends at the first entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.render);
        std::string dir = make_temp_dir();
        fs::copy_file(SOURCE + "/examples/tor_data.dat", dir + "/tor_data.dat");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // keys.txt before the program reads it.
        std::ofstream(dir + "/keys.txt") << c.keys;
        run_valvegear(dir, "--headless --keys keys.txt --shots shots");
        // The session starts by typing the engine name, so its first four characters, such as
        // "Atla", serve as the render argument too; a new case must keep to a four-letter name.
        std::string engine = c.keys.substr(0, 4);
        ProgramRun run = run_valvegear(dir, "render " + engine + " " + c.render + " -o screen.png");
        ASSERT_EQ(run.status, 0) << run.err;
        // One equal shot is enough, as the others may show different screens; equality is byte for
        // byte, with no tolerance.
        EXPECT_GE(matching_shots(dir, picture(dir + "/screen.png")), 1);
    }
}

TEST(RenderCommand, ReadsNoKeyAndChangesNoFile) {
    std::string dir = make_temp_dir();
    fs::copy_file(SOURCE + "/examples/tor_data.dat", dir + "/tor_data.dat");
    ProgramRun run =
        run_valvegear(dir, "render Paci --angle 10 --screen animation --position 179 -o a.png");
    ASSERT_EQ(run.status, 0) << run.err; // standard input is empty: no key could be read
    EXPECT_FALSE(fs::exists(dir + "/results.txt"));
    EXPECT_FALSE(fs::exists(dir + "/valve.bin"));
    EXPECT_FALSE(fs::exists(dir + "/temp.dat"));
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"),
              read_file_bytes(SOURCE + "/examples/tor_data.dat"));
}

TEST(RenderCommand, BadInputIsRefused) {
    std::string dir = make_temp_dir();
    fs::copy_file(SOURCE + "/examples/tor_data.dat", dir + "/tor_data.dat");
    struct Case {
        std::string arguments;
        std::string message;
    };
    // Positions 0 and 180 lie just outside the accepted range, while '0x10' and ' 5' would pass as
    // 16 and 5 under a lenient number parser.
    const Case cases[] = {
        {"render Atla --angle 5 --screen menu -o x.png", "summary, schematic or animation"},
        {"render Atla --angle 5 --screen animation --position 0 -o x.png", "1 to 179"},
        {"render Atla --angle 5 --screen animation --position 180 -o x.png", "1 to 179"},
        {"render Atla --angle five --screen summary -o x.png", "not an angle"},
        {"render Zulu --angle 5 --screen summary -o x.png", "no engine"},
        {"render Atla --angle 5 --screen summary -o nowhere/x.png", "nowhere/x.png"},
        {"render Atla --angle 5 --screen animation --position 0x10 -o x.png",
         "1 to 179, not '0x10'"},
        {"render Atla --angle 5 --screen animation --position ' 5' -o x.png", "1 to 179, not ' 5'"},
        {"render Atla --angle 95 --screen summary -o x.png", "--angle 95: the lifting arm turns"},
        {"render Atla --angle 5 --screen summary -o x.svg",
         "valvegear: -o: render writes PNG pictures: the file name must end in .png, not "
         "'x.svg'\n"},
        {"render Atla --angle 5 --screen summary -o .png", "must end in .png, not '.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir + "/x.png"));
        EXPECT_FALSE(fs::exists(dir + "/x.svg"));
    }
    // Kept out of the table because it asks only for a nonzero status, and also that the system's
    // "No such file" text is absent: the empty name must be refused as an argument, not as a
    // failed open.
    ProgramRun run = run_valvegear(dir, "render Atla --angle 5 --screen summary -o ''");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("--output: needs a file name"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("No such file"), std::string::npos) << run.err;
}
