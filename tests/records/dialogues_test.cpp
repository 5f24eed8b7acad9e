// Tests of the engine dialogues driven by key scripts on the in-memory screen: the data file's
// bytes, the console text and, where it matters, the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/state.h"
#include "graphics/panel.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/engine_dialogue.h"
#include "records/engine_file.h"
#include "support/example_engines.h"

namespace {
namespace fs = std::filesystem;

// Drives the engine dialogues with scripted keys on the headless screen and checks what they leave
// behind: the data file's bytes, the record in hand, the printed text and, in one test, the
// pixels. The fixture gives a test its own directory, calculation state and session, and
// run_dialogue feeds one script to one dialogue. State and session last for the whole test, so a
// selection comes first to load an engine, and later reviews or maintenance work on that engine.
// Expected files are mostly built by cutting and joining whole records of the example file.
const std::string ENTER = "\r";

// Builds the record first, then hands it to the overload that turns a record into its file bytes.
std::string record_bytes(const char* name, const DimensionSet& dims) {
    return record_bytes(record_of(name, dims));
}

// Joins script pieces in order, so that literals, ENTER and runs of Enter can be mixed in one
// list.
std::string keys(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& part : parts)
        all += part;
    return all;
}

// Every item of a pass kept with Enter; the backset item asks its question first.
std::string keep_every_item() {
    // Makes 25 Enters for 24 items: one each for items 0 to 7, two for item 8 (its question, then
    // its value), and one each for items 9 to 23. A change in the number or order of items has to
    // be followed here and in the hand-built scripts below.
    return std::string(8, '\r') + "\r\r" + std::string(15, '\r');
}

// Each test gets a fresh fixture, so no file, state or typed name passes from one test to the
// next.
class Dialogues : public testing::Test {
  protected:
    std::string dir = make_temp_dir();
    // Read while the fixture is being built, before SetUp changes the directory, so that TearDown
    // can go back.
    std::string old_dir = fs::current_path().string();

    void SetUp() override {
        // Relative file names, such as console.txt, now land in the temporary directory and not
        // where the tests were started.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        choose_headless_display("");
        start_graphics(GRAPHICS_MODE_HIGH);
    }
    void TearDown() override {
        abandon_engine_file(session.data_file); // a dialogue that ended midway leaves it open
        ASSERT_EQ(chdir(old_dir.c_str()), 0);
    }
    // Replaces the whole file. It returns void because a fatal assertion needs that; a failed one
    // leaves this helper but not the calling test.
    static void write_data(const std::string& bytes) {
        FILE* f = std::fopen(ENGINE_DATA_FILE, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Holds three records in the order Atlantic, Mogul, Pacific 5in. The tests rely on that order
    // when they cut out records by position.
    static std::string examples() {
        return read_file_bytes(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat");
    }
    // Runs one dialogue on a key script; returns what it printed.
    std::string run_dialogue(int16_t mode, const std::string& keys) {
        // The script must hold enough keys for the whole dialogue: a read past its end ends the
        // test process with status 2 instead of failing one expectation.
        set_key_codes(keys);
        testing::internal::CaptureStdout();
        engine_dialogue(s, session, mode);
        return testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<MechanismState> state = std::make_unique<MechanismState>(); // fresh per test
    // Bound to the object above, so state has to stay declared before it.
    MechanismState& s = *state;
    Session session{};
};
} // namespace

TEST_F(Dialogues, SelectionByTheFirstFourLettersCaseSensitive) {
    write_data(examples());
    run_dialogue(SELECTION_DIALOGUE, "Mogu" + ENTER + "Y");
    EXPECT_STREQ(s.current_record.name, "Mogul");
    // The session keeps the name as typed, while the record carries the full stored name.
    EXPECT_STREQ(session.engine_name, "Mogu");
    EXPECT_EQ(session.new_engine_flag, 0);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples());
    // Closes the data file left open by the selection before the next selection opens it again.
    close_record_file(session);

    std::string out = run_dialogue(SELECTION_DIALOGUE, "mogu" + ENTER + "y");
    EXPECT_EQ(session.new_engine_flag, 1);
    // The lower-case name matches nothing, so an empty record is appended during the selection
    // itself, before any review.
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples() + record_bytes("mogu", DimensionSet{}));
    EXPECT_NE(out.find("Creating new (empty) record"), std::string::npos);
    EXPECT_NE(out.find("Record not found - storing new record \n"), std::string::npos);
    EXPECT_NE(out.find("Record stored\n"), std::string::npos);
}

TEST_F(Dialogues, AnswerNKeepsTheTypedNameAndEnterAloneChoosesTheEmptyName) {
    write_data(examples());
    // N redraws the same list; Enter then keeps "Paci", which loads the stored engine
    run_dialogue(SELECTION_DIALOGUE, "Paci" + ENTER + "N" + ENTER + "Y");
    EXPECT_STREQ(s.current_record.name, "Pacific 5in");
    close_record_file(session);

    // Without this, Enter alone would keep "Paci" from the selection above and load the stored
    // engine again.
    std::memset(session.engine_name, 0, sizeof session.engine_name);
    run_dialogue(SELECTION_DIALOGUE, ENTER + "Y");
    EXPECT_EQ(session.new_engine_flag, 1);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples() + record_bytes("", DimensionSet{}));
}

// The pixels that one more stored name adds lie where that name belongs.
TEST_F(Dialogues, NamesFillTwoColumnsAndTheSecondGoesOnDown) {
    struct Case {
        int count;     // names stored
        double wx, wy; // where the last of them stands
    };
    // Rows are 0.04 apart and start at 0.85. The 5th name stands at 0.85 - 4 * 0.04 = 0.69 and the
    // 13th, last of the first column, at 0.37. The 14th opens the second column at 0.85 again, and
    // the 30th is 16 rows further down at 0.21.
    const Case cases[] = {{5, 0.1, 0.69}, {13, 0.1, 0.37}, {14, 0.55, 0.85}, {30, 0.55, 0.21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<int> screens[2];
        // Draws the list with count - 1 names and then with count, so the two screens differ just
        // by the last name.
        for (int with_last = 0; with_last < 2; ++with_last) {
            std::string bytes;
            for (int i = 0; i < c.count - 1 + with_last; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "E%02d", i % 100); // sorted as stored
                bytes += record_bytes(name, example_engine("Mogul").dimensions);
            }
            write_data(bytes);
            // E00 is stored in both rounds, so the same engine is chosen and the typed text does
            // not add a difference.
            run_dialogue(SELECTION_DIALOGUE, "E00" + ENTER + "Y");
            close_record_file(session);
            for (int y = 0; y < SCREEN_HEIGHT; ++y)
                for (int x = 0; x < SCREEN_WIDTH; ++x)
                    screens[with_last].push_back(get_pixel(x, y));
        }
        // Starts beyond the screen's edges. If the screens do not differ, both values stay there
        // and the upper limits below fail.
        int left = SCREEN_WIDTH, top = SCREEN_HEIGHT;
        for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i)
            if (screens[0][static_cast<size_t>(i)] != screens[1][static_cast<size_t>(i)]) {
                // Pixels were stored row by row, so the remainder is the column and the quotient
                // the row.
                left = std::min(left, i % SCREEN_WIDTH);
                top = std::min(top, i / SCREEN_WIDTH);
            }
        // Turns the expected position within the list's panel into pixels. The name's first
        // differing pixel may lie up to 3 columns and 6 rows inside that point, as a letter need
        // not touch the corner of its cell.
        PixelPoint at = panel_to_pixels(Panel{0.1, 0.1, 0.8, 0.8, WHITE, LIGHTBLUE}, c.wx, c.wy);
        EXPECT_GE(left, at.column);
        EXPECT_LE(left, at.column + 3);
        EXPECT_GE(top, at.row);
        EXPECT_LE(top, at.row + 6);
    }
}

TEST_F(Dialogues, ReviewKeepsDefaultsAndSavesNothingOnN) {
    write_data(examples());
    run_dialogue(SELECTION_DIALOGUE, "Atla" + ENTER + "Y");
    // A copy is needed, since the review works on the record in the state itself.
    DimensionSet before = s.current_record.dimensions;
    // one pass keeping every value, no more modifications, do not save
    run_dialogue(REVIEW_DIALOGUE, keys({"Y", keep_every_item(), "NN"}));
    EXPECT_EQ(std::memcmp(&s.current_record.dimensions, &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&s.edit_dimensions, &before, sizeof before), 0);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples());

    // an edited value goes into the calculation even when it is not saved
    run_dialogue(REVIEW_DIALOGUE, keys({"Y130", ENTER, std::string(24, '\r'), "NN"}));
    // The 130 and its Enter answer item 0; the 24 Enters after it cover items 1 to 23, with two
    // for the backset item.
    EXPECT_EQ(s.current_record.dimensions.connecting_rod_length, 130);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples());
}

TEST_F(Dialogues, BackSetGivenAsADistance) {
    DimensionSet dims = example_engine("Atlantic").dimensions;
    // With a tail of 2.0 and an angle of 30 degrees the distance starts as 2.0 * sin 30 = 1.0, so
    // typing 1.2 makes a visible change.
    dims.link_pivot_to_eccentric_rod = 2.0;
    dims.link_backset_angle = 30;
    write_data(record_bytes("Test", dims));
    run_dialogue(SELECTION_DIALOGUE, "Test" + ENTER + "Y");
    std::string before_backset(8, '\r');
    std::string after_backset(15, '\r');
    struct Case {
        std::string typed; // the distance typed after "y"
        double angle;      // the backset angle that results
    };
    // The cases build on one another and their order matters. 1.2 gives asin(1.2 / 2.0) = 36.87
    // degrees; Enter then keeps the default distance, now 1.2, and the same angle; 3 / 2.0 is
    // above 1 and has no arcsine, so the angle stays.
    const Case cases[] = {
        {"1.2" + ENTER, std::asin(0.6) * 180 / 3.141592653589793},
        {ENTER, std::asin(0.6) * 180 / 3.141592653589793},       // the default kept
        {"3" + ENTER, std::asin(0.6) * 180 / 3.141592653589793}, // beyond the tail: unchanged
    };
    for (const Case& c : cases) {
        // The small y answers the backset question and opens the distance prompt, where the other
        // scripts press Enter and keep the angle.
        run_dialogue(REVIEW_DIALOGUE, "Y" + before_backset + "y" + c.typed + after_backset + "NN");
        EXPECT_NEAR(s.current_record.dimensions.link_backset_angle, c.angle, 1e-12) << c.typed;
    }
    EXPECT_NEAR(s.current_record.dimensions.link_backset_angle, 36.87, 0.005);
    // a tail of length zero gives no angle for any distance: the angle stays
    s.current_record.dimensions.link_pivot_to_eccentric_rod = 0;
    run_dialogue(REVIEW_DIALOGUE, "Y" + before_backset + "y" + ENTER + after_backset + "NN");
    EXPECT_NEAR(s.current_record.dimensions.link_backset_angle, 36.87, 0.005);
}

TEST_F(Dialogues, SavingUnderANewNameAppendsAndUnderAStoredNameOverwrites) {
    write_data(examples());
    run_dialogue(SELECTION_DIALOGUE, "Mogu" + ENTER + "Y");
    // N declines modifications, the first Y saves, and the second Y leads to the prompt for
    // another name.
    std::string out = run_dialogue(REVIEW_DIALOGUE, "N"
                                                    "Y"
                                                    "Y"
                                                    "Branch" +
                                                        ENTER);
    EXPECT_STREQ(s.current_record.name, "Branch");
    EXPECT_STREQ(session.engine_name, "Branch");
    std::string mogul = examples().substr(ENGINE_RECORD_SIZE, ENGINE_RECORD_SIZE);
    std::string branch = mogul; // the name's tail bytes stay as they were
    // Overwrites just the first six bytes of the name field, in a copy of Mogul's record; the
    // dimensions stay Mogul's.
    branch.replace(0, 6, "Branch");
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples() + branch);
    EXPECT_NE(out.find("Record not found - storing new record \n"), std::string::npos);

    run_dialogue(REVIEW_DIALOGUE, "N"
                                  "Y"
                                  "Y"
                                  "Atlantic" +
                                      ENTER);
    std::string expected = examples() + branch;
    // Starting from Mogul's record gives the right bytes although the engine in hand is now
    // Branch: the eight letters of Atlantic cover the six that Branch had changed.
    std::string overwritten = mogul;
    overwritten.replace(0, 8, "Atlantic");
    // Atlantic is the first record, so it is replaced in place. The file keeps its length and
    // Branch stays last.
    expected.replace(0, ENGINE_RECORD_SIZE, overwritten);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), expected);
}

TEST_F(Dialogues, MaintenanceCancelsDeletesAndFindsNothingTwice) {
    write_data(examples());
    run_dialogue(SELECTION_DIALOGUE, "Mogu" + ENTER + "Y");
    run_dialogue(REVIEW_DIALOGUE, "NN");
    run_dialogue(MAINTENANCE_DIALOGUE, "c");
    // D asks for the deletion and A abandons it at the second question, so the file must be
    // unchanged, as after the cancel above.
    run_dialogue(MAINTENANCE_DIALOGUE, "DA");
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples());
    std::string out = run_dialogue(MAINTENANCE_DIALOGUE, "xDD"); // a wrong key first
    EXPECT_NE(out.find("Not a valid answer  please re-enter\n"), std::string::npos);
    std::string all = examples();
    // Mogul is the second record; the expected file joins what lies before it to what lies after
    // it.
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE),
              all.substr(0, ENGINE_RECORD_SIZE) + all.substr(2 * ENGINE_RECORD_SIZE));
    // The temporary file still holds three records, one more than the data file after the
    // deletion.
    EXPECT_EQ(read_file_bytes(ENGINE_TEMP_FILE).size(), 3u * ENGINE_RECORD_SIZE);
    // The engine is still in hand but no longer in the file, so the same keys now find nothing and
    // the size stays at two records.
    out = run_dialogue(MAINTENANCE_DIALOGUE, "DD");
    EXPECT_NE(out.find("No record to delete\n"), std::string::npos);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE).size(), 2u * ENGINE_RECORD_SIZE);
    // saving again after the deletion appends the engine still in hand
    run_dialogue(MAINTENANCE_DIALOGUE, "SN");
    // Back to three records, but Mogul now stands last instead of second.
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE).size(), 3u * ENGINE_RECORD_SIZE);
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE).substr(2 * ENGINE_RECORD_SIZE),
              all.substr(ENGINE_RECORD_SIZE, ENGINE_RECORD_SIZE));
}

// A new engine whose defaults are all kept is empty: it is removed and the program ends.
TEST_F(Dialogues, EmptyRecordIsRemovedAndTheProgramEnds) {
    write_data(examples());
    // The block runs in a child process, so its exit does not end the test, and its file changes
    // remain for the checks below. Standard output goes to a file because EXPECT_EXIT matches its
    // pattern against standard error alone.
    EXPECT_EXIT(
        {
            std::freopen("console.txt", "w", stdout);
            set_key_codes("Fresh" + ENTER + "Y" + keep_every_item());
            select_engine(s, session);
            review_dimensions(s, session);
        },
        testing::ExitedWithCode(0), "");
    // The selection had appended a record for Fresh, so equal bytes show that the review took it
    // out again.
    EXPECT_EQ(read_file_bytes(ENGINE_DATA_FILE), examples()); // shrunk back
    std::string console = read_file_bytes("console.txt");
    EXPECT_NE(console.find("\n\n\n    EMPTY RECORD - returning to system "), std::string::npos);
    EXPECT_NE(console.find("\n\n\nClose Window"), std::string::npos);
    // The program ends straight after the pass, before the question about further modifications.
    EXPECT_EQ(console.find("ANY MODIFICATIONS"), std::string::npos);
}

// Shown once with values and then edited to zeros, an engine is not empty.
TEST_F(Dialogues, ValuesOfAnEarlierShowingCountAgainstEmptiness) {
    DimensionSet dims{};
    dims.stroke = 5;
    write_data(record_bytes("One", dims));
    run_dialogue(SELECTION_DIALOGUE, "One" + ENTER + "Y");
    // Stroke is item 1: the first Enter keeps item 0, then 0 and Enter clear the stroke. Six
    // Enters keep items 2 to 7, two pass the backset item, and fifteen keep the rest.
    std::string zero_stroke =
        ENTER + "0" + ENTER + std::string(6, '\r') + "\r\r" + std::string(15, '\r');
    run_dialogue(REVIEW_DIALOGUE, "Y" + zero_stroke +
                                      "N"
                                      "N");
    // Reaching this line already shows that the review returned instead of ending the program,
    // although the dimensions are now zero throughout.
    EXPECT_EQ(s.current_record.dimensions.stroke, 0);
    EXPECT_TRUE(fs::exists(ENGINE_DATA_FILE));
}
