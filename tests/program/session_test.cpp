// Whole sessions of the interactive program, driven by key scripts on the headless screen.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string SOURCE = VALVEGEAR_SOURCE_DIR;
const std::string GOLDEN = SOURCE + "/tests/core/golden/";

// A folder holding the example engines and the key script.
std::string session_dir(const std::string& keys) {
    std::string dir = make_temp_dir();
    fs::copy_file(SOURCE + "/examples/tor_data.dat", dir + "/tor_data.dat");
    std::ofstream(dir + "/keys.txt") << keys;
    return dir;
}

ProgramRun run_session(const std::string& dir, bool shots = false) {
    return run_valvegear(dir, std::string("--headless --keys keys.txt") +
                                  (shots ? " --shots shots" : ""));
}

int shot_count(const std::string& dir) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir + "/shots"))
        n += entry.is_regular_file();
    return n;
}

double double_at(const std::string& bytes, size_t offset) {
    uint64_t bits = 0;
    for (size_t b = 0; b < 8; ++b)
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[offset + b])) << (8 * b);
    return std::bit_cast<double>(bits);
}

// Choosing an engine and taking it as it is: the first four letters, Y, no changes, no save.
std::string choose(const std::string& name) {
    return name.substr(0, 4) + "<Enter>YNN";
}
} // namespace

// The typical session: the files are those of the batch calculation, byte for byte.
TEST(Session, TypicalSessionWritesWhatTheBatchCalculationWrites) {
    std::string dir = session_dir(choose("Atlantic") + "20<Enter> 2 6");
    ProgramRun run = run_session(dir, true);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "atlantic_20.results.txt"));
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin"),
              read_file_bytes(GOLDEN + "atlantic_20.valve.bin"));
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"),
              read_file_bytes(SOURCE + "/examples/tor_data.dat"));
    EXPECT_TRUE(fs::exists(dir + "/shots/0001.png")); // the title screen comes first
}

TEST(Session, MenuIgnoresOtherKeysExtendedOnesToo) {
    std::string plain = session_dir(choose("Mogul") + "5<Enter> 6");
    std::string with_keys = session_dir(choose("Mogul") + "5<Enter> x<Up>9<F1>6");
    ASSERT_EQ(run_session(plain, true).status, 0);
    ASSERT_EQ(run_session(with_keys, true).status, 0);
    // x, 9 and two two-code keys: four more waits for a key, each a picture of the menu (the
    // second code of a two-code key is there at once, without a wait)
    EXPECT_EQ(shot_count(with_keys), shot_count(plain) + 4);
    EXPECT_EQ(read_file_bytes(plain + "/valve.bin"), read_file_bytes(with_keys + "/valve.bin"));
}

TEST(Session, ValveFileEventsComeFromTheLastSummaryShown) {
    // never shown: bytes 1456 to 1519 are zero
    std::string dir = session_dir(choose("Mogul") + "5<Enter> 6");
    ASSERT_EQ(run_session(dir).status, 0);
    std::string bytes = read_file_bytes(dir + "/valve.bin");
    ASSERT_EQ(bytes.size(), 1560u);
    EXPECT_EQ(bytes.substr(1456, 64), std::string(64, '\0'));
    EXPECT_EQ(double_at(bytes, 1520), 2.0);

    // shown for the first engine only: its events stay, the valve travel is the second's
    dir = session_dir(choose("Atlantic") + "20<Enter> 2 5" + choose("Mogul") + "-12.5<Enter> 6");
    ProgramRun run = run_session(dir);
    ASSERT_EQ(run.status, 0) << run.err;
    bytes = read_file_bytes(dir + "/valve.bin");
    std::string atlantic = read_file_bytes(GOLDEN + "atlantic_20.valve.bin");
    std::string mogul = read_file_bytes(GOLDEN + "mogul_-12.5.valve.bin");
    EXPECT_EQ(bytes.substr(1456, 64), atlantic.substr(1456, 64));
    EXPECT_EQ(bytes.substr(0, 1456), mogul.substr(0, 1456));
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "mogul_-12.5.results.txt"));
}

TEST(Session, AnotherEngineKeepsTheLastAngleAsTheDefault) {
    // Enter at the second engine's angle prompt keeps -12.5
    std::string dir =
        session_dir(choose("Atlantic") + "-12.5<Enter> 5" + choose("Mogul") + "<Enter> 6");
    ASSERT_EQ(run_session(dir).status, 0);
    EXPECT_EQ(read_file_bytes(dir + "/results.txt"),
              read_file_bytes(GOLDEN + "mogul_-12.5.results.txt"));
}

TEST(Session, AdjustmentRewritesTheTableInItsOwnRows) {
    struct Case {
        std::string typed;   // at the adjustment's prompt
        std::string heading; // of results.txt afterwards
    };
    const Case cases[] = {
        {"-5<Enter>", "  Atlantic: Lifting arm at  -5.0 deg.\n"},
        {"0<Enter>", "  Atlantic: Lifting arm at   0.0 deg.\n"},
        {"5<Enter>", "  Atlantic: Lifting arm at   5.0 deg.\n"},
        {"<Enter>", "  Atlantic: Lifting arm at  20.0 deg.\n"}, // the angle stays
    };
    std::string golden = read_file_bytes(GOLDEN + "atlantic_20.results.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string dir = session_dir(choose("Atlantic") + "20<Enter> 3" + c.typed + " 6");
        ProgramRun run = run_session(dir);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string text = read_file_bytes(dir + "/results.txt");
        EXPECT_EQ(text.substr(0, c.heading.size()), c.heading);
        EXPECT_EQ(text.find(" i="), std::string::npos);
        EXPECT_NE(text.find("Valve\n           0, "), std::string::npos);
        EXPECT_NE(text.find("\n         358, "), std::string::npos);
        std::string bytes = read_file_bytes(dir + "/valve.bin");
        // the closing copy is the one the driver's run made
        EXPECT_EQ(bytes.substr(1440, 8),
                  read_file_bytes(GOLDEN + "atlantic_20.valve.bin").substr(1440, 8));
        if (c.typed == "<Enter>") {
            // the same angle, direction and centre: the same figures, in the other row format
            std::string rows = golden;
            for (size_t at = rows.find(" i= "); at != std::string::npos; at = rows.find(" i= ", at))
                rows.replace(at, 4, "  ");
            EXPECT_EQ(text, rows);
        }
    }
}

std::string repeat(const std::string& key, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += key;
    return all;
}

TEST(Session, AnotherEngineReopensTheDataFileAndANewNameIsStored) {
    // the new engine's pass: item 0 set to 1, the rest kept (item 8 asks its question first)
    std::string pass = "1<Enter>" + repeat("<Enter>", 7) + "<Enter><Enter>" + repeat("<Enter>", 15);
    std::string dir = session_dir(choose("Atlantic") + "20<Enter> 5" + "Steam<Enter>Y" + pass +
                                  "N" + "0<Enter> 6");
    ProgramRun run = run_session(dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string data = read_file_bytes(dir + "/tor_data.dat");
    ASSERT_EQ(data.size(), 4u * 222);
    EXPECT_EQ(data.substr(3 * 222), std::string("Steam") + std::string(222 - 5, '\0'));
    EXPECT_NE(read_file_bytes(dir + "/results.txt").find("  Steam: Lifting arm at   0.0 deg."),
              std::string::npos);
}

TEST(Session, RunOutKeyScriptEndsWithStatusTwo) {
    std::string dir = session_dir(choose("Atlantic"));
    ProgramRun run = run_session(dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("key script ended"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/valve.bin"));
}

TEST(Session, TheBundledTourRunsToTheEnd) {
    std::string dir = session_dir(read_file_bytes(SOURCE + "/examples/tour.keys"));
    ProgramRun run = run_session(dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"),
              read_file_bytes(SOURCE + "/examples/tor_data.dat"));
    EXPECT_EQ(read_file_bytes(dir + "/valve.bin").size(), 1560u);
}
