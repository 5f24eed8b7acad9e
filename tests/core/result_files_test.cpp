// Tests of results.txt and valve.bin.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/calculation.h"
#include "core/result_files.h"
#include "core/solver.h"
#include "core/state.h"
#include "core/valve_events.h"
#include "support/example_engines.h"

namespace {
// Puts the number together from eight bytes, lowest first, so the file's byte order is tested
// whatever the host's order is. For 2.0 the one byte that is not zero is the last, 0x40.
double double_at(const std::string& bytes, size_t offset) {
    uint64_t bits = 0;
    // The cast to unsigned char comes before the widening: a negative char would otherwise extend
    // its sign over all the higher bits.
    for (size_t b = 0; b < 8; ++b)
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[offset + b])) << (8 * b);
    return std::bit_cast<double>(bits);
}

// Runs a test inside a new directory, so the writers' relative file names can't touch the source
// tree or another test's files. The working directory belongs to the whole process, so TearDown
// has to put the old one back.
struct InTempDir : testing::Test {
    std::string dir = make_temp_dir();
    // Read while the fixture is constructed, before SetUp changes the directory.
    std::string old_dir = std::filesystem::current_path().string();
    void SetUp() override { ASSERT_EQ(chdir(dir.c_str()), 0); }
    void TearDown() override { ASSERT_EQ(chdir(old_dir.c_str()), 0); }
};
using ResultFiles = InTempDir;
} // namespace

TEST_F(ResultFiles, HeadingColumnLineAndRowsExactly) {
    auto state = std::make_unique<MechanismState>();
    MechanismState& s = *state;
    std::strcpy(s.current_record.name, "Test");
    s.lifting_arm_angle = -7.25 * DEG_TO_RAD;
    // Multiples of a quarter and a half are exact in binary, so the sums below can be compared
    // with EXPECT_EQ. Piston 0 is -0.5 * 0 = -0.0, which is why the first row shows -0.000.
    for (int i = 0; i < POSITION_COUNT; ++i) {
        s.valve_travel[i] = 1.0 + i * 0.25;
        s.piston_travel[i] = -0.5 * i;
    }
    find_valve_centre(s);
    // The centre is the mean of entries 0 and 90, half a turn apart: (1 + 23.5) / 2 = 12.25.
    EXPECT_EQ(s.valve_centre, (1.0 + 1.0 + 90 * 0.25) * 0.5);
    // Subtracts the centre from the travel, so entry 0 becomes 1 - 12.25 = -11.25; with true it
    // also sets the closing entries 180, checked further down.
    centre_valve_travel(s, true);
    ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OK);
    std::string text = read_file_bytes(RESULTS_FILE_NAME);
    // 154 bytes are the 74 of the heading and column line plus two rows of 40.
    EXPECT_EQ(text.substr(0, 154), "  Test: Lifting arm at  -7.2 deg.\n"
                                   "\n"
                                   "      Crank(deg.)  Piston,       Valve\n"
                                   " i=          0,     -0.000,     -11.250\n"
                                   " i=          2,     -0.500,     -11.000\n");
    // Last row, i = 179: crank 2 * 179 = 358, piston -0.5 * 179 = -89.5, valve 1 + 44.75 - 12.25 =
    // 33.5.
    EXPECT_NE(text.find(" i=        358,    -89.500,      33.500\n"), std::string::npos);
    EXPECT_EQ(text.size(), 74u + 180 * 40);
    EXPECT_EQ(s.valve_travel[180], s.valve_travel[0]);
    EXPECT_EQ(s.piston_travel[180], s.piston_travel[0]);

    // the adjustment's rows have no "i=" and leave the closing copies alone
    s.valve_travel[0] = 99;
    // The centre is still 12.25, since find_valve_centre has not run again: 99 - 12.25 = 86.75.
    // With false, entry 180 keeps the -11.25 of the earlier call.
    centre_valve_travel(s, false);
    ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::ADJUSTMENT), FileResult::OK);
    text = read_file_bytes(RESULTS_FILE_NAME);
    EXPECT_NE(text.find("Valve\n           0,     -0.000,      86.750\n"), std::string::npos);
    EXPECT_EQ(s.valve_travel[180], -11.25);
}

// The whole files of a calculation of each example engine, bit for bit as they were first
// written: any change to the order of an operation shows here. At 12 degrees the lifting arm's
// conversion by the factor and the backset's by pi over 180 differ in the last bit from the
// other form, so swapping either form shows too.
TEST_F(ResultFiles, ExampleEnginesMatchTheirGoldenFiles) {
    struct Case {
        const char* engine;
        double angle;
        const char* file;
    };
    const Case cases[] = {{"Atlantic", 20, "atlantic_20"},
                          {"Atlantic", 12, "atlantic_12"},
                          {"Mogul", -12.5, "mogul_-12.5"},
                          {"Pacific 5in", 15, "pacific_5in_15"}};
    // The fixture has changed the working directory, so the golden files are reached through
    // VALVEGEAR_SOURCE_DIR.
    std::string golden = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/core/golden/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        auto state = example_state(example_engine(c.engine));
        MechanismState& s = *state;
        calculate_at_angle(s, c.angle);
        centre_valve_travel(s, true);
        ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OK);
        // The summary fills valve_events and the trailer copies them into the valve table, so both
        // must run in this order before valve.bin is written.
        compute_valve_summary(s);
        put_valve_trailer(s);
        ASSERT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OK);
        EXPECT_EQ(read_file_bytes(RESULTS_FILE_NAME),
                  read_file_bytes(golden + c.file + ".results.txt"));
        EXPECT_EQ(read_file_bytes(VALVE_FILE_NAME),
                  read_file_bytes(golden + c.file + ".valve.bin"));
    }
}

TEST_F(ResultFiles, BackwardRunStillCountsTheCrankUpAndCentresTheValve) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    calculate_at_angle(s, -15);
    EXPECT_EQ(s.crank_direction, -1);
    centre_valve_travel(s, true);
    ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OK);
    std::string text = read_file_bytes(RESULTS_FILE_NAME);
    size_t at = text.find(" i=");
    for (int i = 0; i < POSITION_COUNT; ++i) {
        // Starts at a value that no row can hold, so a number left unread can't pass for a crank
        // angle.
        int crank = -1;
        ASSERT_EQ(std::sscanf(text.c_str() + at, " i= %d,", &crank), 1);
        EXPECT_EQ(crank, 2 * i);
        at = text.find(" i=", at + 1);
    }
    // Taking the mean of the two entries from both leaves them equal and opposite, up to rounding.
    EXPECT_NEAR(s.valve_travel[0] + s.valve_travel[90], 0.0, 1e-12);
}

TEST_F(ResultFiles, ValveFileLayoutAndEventsOfAnEarlierSummary) {
    auto state = example_state(example_engine("Mogul"));
    MechanismState& s = *state;
    calculate_and_centre(s, 10);
    put_valve_trailer(s);
    ASSERT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OK);
    std::string bytes = read_file_bytes(VALVE_FILE_NAME);
    // 195 doubles of 8 bytes. Entry 180 at byte 1440 repeats entry 0, 181 is zero, 182 to 189 from
    // byte 1456 hold the events, 190 at byte 1520 holds 2.0, and 191 to 194 are zero.
    ASSERT_EQ(bytes.size(), 1560u);
    EXPECT_EQ(bytes.substr(1448, 8 + 64), std::string(72, '\0')); // never shown: events zero
    EXPECT_EQ(double_at(bytes, 1520), 2.0);
    EXPECT_EQ(bytes.substr(1528), std::string(32, '\0'));
    EXPECT_EQ(double_at(bytes, 1440), double_at(bytes, 0));

    compute_valve_summary(s); // shown for this engine only
    // Keeps the Mogul's events for the comparison. The Atlantic is then calculated without a
    // summary, so the trailer must still carry the Mogul's events beside the Atlantic's travel.
    double shown[EVENT_COUNT];
    std::memcpy(shown, s.valve_events, sizeof shown);
    s.current_record.dimensions = example_engine("Atlantic").dimensions;
    calculate_and_centre(s, 20);
    put_valve_trailer(s);
    ASSERT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OK);
    bytes = read_file_bytes(VALVE_FILE_NAME);
    for (int i = 0; i < EVENT_COUNT; ++i)
        EXPECT_EQ(double_at(bytes, static_cast<size_t>(1456 + 8 * i)), shown[i]);
    EXPECT_EQ(double_at(bytes, 0), s.valve_travel[0]);
}

// The writers only read the state; the trailer is the one step that changes the tables for
// valve.bin, and it changes entries 182 to 190 alone.
TEST_F(ResultFiles, WritersReadOnlyAndTheTrailerWritesItsNineEntries) {
    auto state = example_state(example_engine("Atlantic"));
    MechanismState& s = *state;
    calculate_at_angle(s, 20);
    compute_valve_summary(s);
    auto before = std::make_unique<MechanismState>();
    // A copy of the raw bytes takes any padding along, so the memcmp of whole states below can't
    // differ there by chance.
    std::memcpy(before.get(), &s, sizeof s);
    ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OK);
    ASSERT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OK);
    EXPECT_EQ(std::memcmp(&s, before.get(), sizeof s), 0);

    put_valve_trailer(s);
    for (int i = 0; i < VALVE_FILE_COUNT; ++i) {
        double expected = before->valve_travel[i];
        if (i >= 182 && i < 190) expected = s.valve_events[i - 182];
        if (i == 190) expected = 2.0;
        // Compares bits, not values: 0.0 and -0.0 count as different, and a not-a-number equals
        // its own copy.
        EXPECT_EQ(std::memcmp(&s.valve_travel[i], &expected, sizeof expected), 0) << i;
    }
    // With the valve table put back, any byte that still differs would be a change the trailer
    // made elsewhere.
    std::memcpy(s.valve_travel, before->valve_travel, sizeof s.valve_travel);
    EXPECT_EQ(std::memcmp(&s, before.get(), sizeof s), 0);
}

TEST_F(ResultFiles, OpenFailureWritesNothing) {
    ASSERT_EQ(mkdir(RESULTS_FILE_NAME, 0755), 0); // a folder in the file's place
    ASSERT_EQ(mkdir(VALVE_FILE_NAME, 0755), 0);
    auto state = example_state(example_engine("Mogul"));
    MechanismState& s = *state;
    calculate_at_angle(s, 10);
    // Taken before the failing write, to show that the failure leaves the travel as calculated.
    double raw = s.valve_travel[5];
    EXPECT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OPEN_FAILED);
    EXPECT_EQ(s.valve_travel[5], raw);
    EXPECT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OPEN_FAILED);
}

TEST_F(ResultFiles, FullDiskIsAWriteFailure) {
    // Opening /dev/full succeeds but writing to it fails for want of space, which tells
    // WRITE_FAILED from OPEN_FAILED. Systems without the device skip the test.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(symlink("/dev/full", VALVE_FILE_NAME), 0);
    ASSERT_EQ(symlink("/dev/full", RESULTS_FILE_NAME), 0);
    auto state = example_state(example_engine("Mogul"));
    MechanismState& s = *state;
    calculate_at_angle(s, 10);
    EXPECT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::WRITE_FAILED);
    EXPECT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::WRITE_FAILED);
}

// An older file in the way, longer or shorter, is written over in place: afterwards it holds the
// new bytes and nothing else, and a second name of the same file sees them too.
TEST_F(ResultFiles, AnOldFileIsWrittenOverWholeAndInPlace) {
    const std::string golden = std::string(VALVEGEAR_SOURCE_DIR) + "/tests/core/golden/mogul_-12.5";
    auto state = example_state(example_engine("Mogul"));
    MechanismState& s = *state;
    // Calculated once for all sizes. Repeating the trailer in the loop is harmless to results.txt,
    // whose rows end at entry 179, before the entries it writes.
    calculate_at_angle(s, -12.5);
    centre_valve_travel(s, true);
    compute_valve_summary(s);
    // 100 bytes is shorter than both new files and 20000 longer than both, so leftover '#' bytes
    // would show if the old file were not cut off.
    for (size_t old_size : {size_t{0}, size_t{100}, size_t{20000}}) {
        SCOPED_TRACE(old_size);
        for (const char* name : {RESULTS_FILE_NAME, VALVE_FILE_NAME}) {
            std::FILE* old = std::fopen(name, "wb");
            ASSERT_NE(old, nullptr);
            std::fwrite(std::string(old_size, '#').data(), 1, old_size, old);
            std::fclose(old);
            // A hard link names the same file, so a writer that put a new file in its place would
            // leave the old bytes under this second name.
            ASSERT_EQ(link(name, (std::string(name) + ".link").c_str()), 0);
        }
        ASSERT_EQ(write_results_file(s, RESULTS_FILE_NAME, ResultsRows::RUN), FileResult::OK);
        put_valve_trailer(s);
        ASSERT_EQ(write_valve_file(s, VALVE_FILE_NAME), FileResult::OK);
        for (const char* name : {RESULTS_FILE_NAME, VALVE_FILE_NAME}) {
            std::string expected = read_file_bytes(golden + "." + name);
            EXPECT_EQ(read_file_bytes(name), expected) << name;
            std::string second = std::string(name) + ".link";
            EXPECT_EQ(read_file_bytes(second), expected) << second;
            // link fails if the name exists, so the second name must go before the next size.
            ASSERT_EQ(unlink(second.c_str()), 0);
        }
    }
}
