// Tests of the engine data file: exact bytes of tor_data.dat and temp.dat, the console texts,
// and the failures that must leave the data file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fcntl.h>

#include "core/state.h"
#include "platform/console.h"
#include "records/engine_file.h"
#include "support/record_fixtures.h"

namespace {

namespace fs = std::filesystem;

// [SECTION] Fixtures

EngineRecord current_record; // the record in hand; zeroed for every test

// Sets current_record to the record these bytes describe, as a caller would before a store.
void set_current(const Bytes& bytes) {
    decode_record(bytes.data(), current_record);
}

// Shared state: run passes it to the command, 'I' opens its stream, later commands use that
// stream, and TearDown closes one that is still open. A death test's statement works on the forked
// child's copy, so a stream opened there leaves this one as it was.
EngineFile test_file; // the open data file of the test in hand

// Passes one command with the usual file names, which are relative and so fall in the test's own
// directory. A successful 'I' returns 0 even when the file holds records; the other commands are
// expected to return a record count. Tests that need another path call engine_file_command
// directly.
int32_t run(const char* name, char command) {
    return engine_file_command(test_file, current_record, name, command, ENGINE_DATA_FILE,
                               ENGINE_TEMP_FILE);
}

mode_t mode_of(const std::string& path) {
    // The zero initialiser matters when stat fails: the failure is recorded with the path and the
    // function returns mode 0 rather than an indeterminate value. The mask 07777 drops the file
    // type bits, so a regular file with rw-r----- gives exactly 0640.
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A file-size limit in this process for one scope; writes past it fail with EFBIG.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ kills the process at the first write past the limit. It must be
        // ignored before the limit is set, so that the write returns an error the code under test
        // can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        // Lowers the soft limit and keeps the hard one, because an unprivileged process may raise
        // its soft limit again only up to the hard limit. The destructor depends on this to put
        // the saved value back.
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is lifted before the signal gets its default action back; in the other order a
        // write between the two lines could still end the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

// Every test works in a fresh directory of its own, with the file closed and no names.
class EngineFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "valvegear-records-XXXXXX").string();
        // mkdtemp replaces the six X characters inside pattern itself, so the string holds the
        // real directory name afterwards and can be kept as it is.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        saved_directory = fs::current_path();
        // ENGINE_DATA_FILE and ENGINE_TEMP_FILE are relative names, so changing the working
        // directory is what keeps one test's files apart from another's.
        fs::current_path(directory);
        current_record = EngineRecord{};
        test_file = EngineFile{};
    }
    void TearDown() override {
        // The stream has to be closed before test_file is reset, since the reset drops the pointer
        // to it.
        if (test_file.stream != nullptr) std::fclose(test_file.stream);
        test_file = EngineFile{};
        // Leave the directory before removing it. Otherwise the process would stand in a deleted
        // directory, and fs::current_path in the next SetUp would fail.
        fs::current_path(saved_directory);
        fs::remove_all(directory);
    }
    // Opens an existing data file, which must say nothing.
    void open_quietly() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // A fatal assertion here returns from this helper but not from the test that called it, so
        // a failed open is reported and the test still runs on.
        ASSERT_EQ(run("", 'I'), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(test_file.stream, nullptr);
    }
    std::string directory;
    fs::path saved_directory;
};

// In a forked child, with standard output joined to standard error so that the pattern sees
// the texts of both streams. NOTE: the death test owns standard error there, so the statement
// must not capture it (open with run, not open_quietly).
#define EXPECT_ENDS_WITH(status, pattern, statement)                                               \
    EXPECT_EXIT(                                                                                   \
        {                                                                                          \
            dup2(2, 1);                                                                            \
            statement;                                                                             \
        },                                                                                         \
        testing::ExitedWithCode(status), pattern)

// [SECTION] Record bytes

TEST(EngineRecordBytes, EncodeLaysOutNameAndLittleEndianDoubles) {
    EngineRecord record{};
    std::strcpy(record.name, "Castle");
    record.dimensions.connecting_rod_length = 1.0;   // 0x3FF0000000000000
    record.dimensions.stroke = -2.5;                 // 0xC004000000000000
    record.dimensions.suspension_point_offset = 0.1; // 0x3FB999999999999A
    unsigned char out[ENGINE_RECORD_SIZE];
    // The filler makes a skipped byte visible: if encode_record left the rest of the name field
    // unwritten, 0xAA would stand where the expected bytes have zero.
    std::memset(out, 0xAA, sizeof out);
    encode_record(record, out);

    Bytes expected(ENGINE_RECORD_SIZE, 0);
    std::memcpy(expected.data(), "Castle", 6);
    // The name takes bytes 0 to 29 and the first double bytes 30 to 37. In little-endian order 1.0
    // is six zero bytes, then F0 and 3F, so just bytes 36 and 37 differ from zero. The stroke
    // follows in bytes 38 to 45, which puts 04 and C0 at 44 and 45.
    expected[36] = 0xF0, expected[37] = 0x3F;
    expected[44] = 0x04, expected[45] = 0xC0;
    const unsigned char tenth[8] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F};
    // The last double begins at 222 - 8 = 214, which is also 30 + 23 * 8. The value 0.1 has no
    // zero bytes in its encoding, so a shift or swap of a single byte would show.
    std::memcpy(expected.data() + 214, tenth, 8);
    EXPECT_EQ(Bytes(out, out + ENGINE_RECORD_SIZE), expected);

    EngineRecord back{};
    decode_record(out, back);
    EXPECT_STREQ(back.name, "Castle");
    EXPECT_EQ(back.dimensions.stroke, -2.5);
    EXPECT_EQ(back.dimensions.suspension_point_offset, 0.1);
}

TEST(EngineRecordBytes, UnterminatedNameIsReadAsTwentyNineCharacters) {
    Bytes bytes = fault_record(std::string(30, 'A'), 1.0);
    EngineRecord record;
    // Filled with 0x55 so that no zero byte is there by luck: the terminator after the 29th
    // character must be written by decode_record. The 30th A is lost to it.
    std::memset(&record, 0x55, sizeof record);
    decode_record(bytes.data(), record);
    EXPECT_EQ(std::string(record.name), std::string(29, 'A'));
    EXPECT_EQ(record.dimensions.connecting_rod_length, 1.0);
}

// [SECTION] Open

TEST_F(EngineFileTest, MissingFileIsCreatedEmptyOnYesAndLoadAppendsAZeroRecord) {
    // The keys are used in order: q draws the "Not a valid answer" text, then y creates the file.
    set_key_codes("qy"); // q is refused with a warning
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("", 'I'), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to open 'Data' file:: No such file or directory\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Create empty file ?Not a valid answer  please re-enter\n");
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), Bytes());
    EXPECT_EQ(run("", 'V'), 0);

    set_current(fault_record("Leftover", 7.0)); // every byte must be replaced
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Castle", 'L'), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Creating new (empty) recordRecord not found - storing new record \nRecord stored\n");
    // The stream is still open during this comparison, so the appended record must already have
    // reached the file and not be waiting in the stream's buffer. The zero record carries the
    // typed name and nothing of "Leftover" or its 7.0.
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), fault_record("Castle", 0));
    EXPECT_STREQ(current_record.name, "Castle");
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        EXPECT_EQ(dimension(current_record.dimensions, k), 0);
    EXPECT_EQ(test_file.engine_names, std::vector<std::string>{"Castle"});
}

TEST_F(EngineFileTest, AnswerNoEndsWithStatusOneAndCreatesNothing) {
    // The escaped question mark is literal, and the $ after it demands that the output ends with
    // the question: answering n adds no further text.
    EXPECT_ENDS_WITH(
        1, "Failed to open 'Data' file:: No such file or directory\nCreate empty file \\?$", {
            set_key_codes("n");
            run("", 'I');
        });
    EXPECT_FALSE(fs::exists(ENGINE_DATA_FILE));
}

TEST_F(EngineFileTest, EmptyFileThatCannotBeCreatedEndsWithStatusOne) {
    // The folder "missing" does not exist, so opening for update fails with "No such file", the
    // question is asked, and the creation after the y fails for the same reason.
    EXPECT_ENDS_WITH(1, "Failed to create empty file: No such file or directory", {
        set_key_codes("y");
        engine_file_command(test_file, current_record, "", 'I', "missing/tor_data.dat", "");
    });
}

// An existing path that cannot be opened for update is reported, never offered for creation
// (an empty key script would end with status 2 if the question were asked).
TEST_F(EngineFileTest, DirectoryInPlaceOfTheFileIsReportedWithoutTheQuestion) {
    fs::create_directory(ENGINE_DATA_FILE);
    // The pattern is anchored at both ends, so the text of the question, had it been printed,
    // would break the match.
    EXPECT_ENDS_WITH(1, "^Failed to open 'Data' file:: Is a directory\n$", {
        set_key_codes("");
        run("", 'I');
    });
    EXPECT_TRUE(fs::is_directory(ENGINE_DATA_FILE));
}

TEST_F(EngineFileTest, FileWithoutWritePermissionIsNeverTruncated) {
    if (geteuid() == 0)
        GTEST_SKIP()
            << "root opens a read-only file for update; the directory case covers this path";
    Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)});
    put_file(ENGINE_DATA_FILE, stored);
    chmod(ENGINE_DATA_FILE, 0444);
    // The two y keys would accept an offer to create the file. If a permission error led to the
    // question, the file would be at risk of being emptied, and both the anchored pattern and the
    // comparison below would show it.
    EXPECT_ENDS_WITH(1, "^Failed to open 'Data' file:: Permission denied\n$", {
        set_key_codes("yy");
        run("", 'I');
    });
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
}

// [SECTION] Load

struct LoadCase {
    std::vector<std::string> stored; // names in file order; record k has base k + 1
    const char* typed;
    const char* loaded; // the name current_record ends with
    int found;          // index of the record loaded, or -1 when a new one is created
};

// The rule is a comparison of at most four characters that stops at a terminator. "Castx" and
// "Castle" share "Cast" and agree; "ab" and "abc" differ at the third place, where one has its
// terminator and the other a c. An exact match further on does not win over an earlier agreeing
// one: "Castor" loads "Castle".
const LoadCase LOAD_CASES[] = {
    {{"Castle", "Castor"}, "Cast", "Castle", 0},
    {{"Castle", "Castor"}, "Castx", "Castle", 0},
    {{"Castle", "Castor"}, "Castor", "Castle", 0}, // four characters decide, file order wins
    {{"Castor", "Castle"}, "Castle", "Castor", 0},
    {{"Castle"}, "castle", "castle", -1}, // case-sensitive
    {{"abc"}, "ab", "ab", -1},            // a short name matches only itself
    {{"abc", "ab"}, "ab", "ab", 1},
    {{}, "x", "x", -1},
};

TEST_F(EngineFileTest, LoadTakesTheFirstRecordAgreeingInFourCharacters) {
    for (const LoadCase& c : LOAD_CASES) {
        SCOPED_TRACE(c.typed);
        Bytes stored;
        for (size_t k = 0; k < c.stored.size(); ++k)
            stored = join({stored, fault_record(c.stored[k], static_cast<double>(k) + 1.0)});
        put_file(ENGINE_DATA_FILE, stored);
        open_quietly();
        int32_t count = static_cast<int32_t>(c.stored.size());
        testing::internal::CaptureStdout();
        int32_t result = run(c.typed, 'L');
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(current_record.name, c.loaded);
        if (c.found >= 0) {
            EXPECT_EQ(result, count);
            EXPECT_EQ(out, "");
            // The rod length of a fixture record is its base, so it tells which record was read
            // even where names agree: index 0 gives 1.0, index 1 gives 2.0. A load that finds its
            // record prints nothing and leaves the file unchanged.
            EXPECT_EQ(current_record.dimensions.connecting_rod_length, c.found + 1.0);
            EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
        } else {
            EXPECT_EQ(result, count + 1);
            EXPECT_EQ(out, "Creating new (empty) recordRecord not found - storing new record \n"
                           "Record stored\n");
            EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({stored, fault_record(c.typed, 0)}));
        }
        // Closing returns the same count as the load before it. It also lets the next case replace
        // the data file and open it afresh, with no stream left on the old contents.
        EXPECT_EQ(run("", 'X'), result);
    }
}

// [SECTION] Store

TEST_F(EngineFileTest, StoreOverwritesTheFirstOfTwoEqualNamesOrAppends) {
    Bytes a1 = fault_record("Atlantic", 1.0), b2 = fault_record("Boxpok", 2.0),
          a3 = fault_record("Atlantic", 3.0);
    put_file(ENGINE_DATA_FILE, join({a1, b2, a3}));
    open_quietly();
    Bytes a9 = fault_record("Atlantic", 9.0);
    // 'S' writes the contents of current_record, while the name argument chooses the place. Both
    // have to be set for a store to be meaningful.
    set_current(a9);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Atlantic", 'S'), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Record stored\n");
    // The second "Atlantic" keeps its 3.0: the search stops at the first equal name, and the count
    // stays at 3 because nothing was appended.
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({a9, b2, a3}));

    Bytes c5 = fault_record("Claud", 5.0);
    set_current(c5);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Claud", 'S'), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Record not found - storing new record \nRecord stored\n");
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({a9, b2, a3, c5}));
    // The names are in sorted order and not in file order, and the duplicate is listed twice. The
    // list already includes "Claud", so a store brings it up to date without a separate 'V'.
    EXPECT_EQ(test_file.engine_names,
              (std::vector<std::string>{"Atlantic", "Atlantic", "Boxpok", "Claud"}));
}

// An append that the disk refuses midway leaves the file at its old length and content.
TEST_F(EngineFileTest, AppendRefusedMidwayLeavesTheFileAsItWas) {
    const Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)});
    const Bytes junk = fault_record("Junk", 3.0);
    const Bytes tail(junk.begin(), junk.begin() + 100);
    // Whole records fill 2 * 222 = 444 bytes, so a new one would take bytes 444 to 665. The limit
    // of 594 lets 150 of them through before the write fails. In the second case the file is 544
    // bytes long and those 150 bytes run over the 100 stray ones, so restoring the length alone is
    // not enough: the old tail must come back as well.
    for (const Bytes& before : {stored, join({stored, tail})}) {
        SCOPED_TRACE(before.size());
        put_file(ENGINE_DATA_FILE, before);
        // The pattern has no ^ because standard output is joined in and the notice about a new
        // record may come before the error. The limit is set after the open and applies just to
        // the child process.
        EXPECT_ENDS_WITH(1, "tor_data.dat: File too large\n$", {
            run("", 'I');
            set_current(fault_record("Claud", 5.0));
            FileSizeLimit limit(stored.size() + 150); // the record would end at 666
            run("Claud", 'S');
        });
        EXPECT_EQ(get_file(ENGINE_DATA_FILE), before);
    }
}

// [SECTION] List

TEST_F(EngineFileTest, ListSortsByTenCharactersUpperCaseFirst) {
    const char* names[] = {"Zeta", "alpha", "Abcd", "Abc", "Abcdefghij2", "Abcdefghij1", "Zeta"};
    Bytes stored;
    for (const char* name : names)
        stored = join({stored, fault_record(name, 1.0)});
    put_file(ENGINE_DATA_FILE, stored);
    open_quietly();
    // Opening does not build the list; name_count stays 0 until a command scans the file.
    EXPECT_EQ(test_file.name_count, 0);
    EXPECT_EQ(run("", 'V'), 7);
    // "Abcdefghij2" and "Abcdefghij1" are equal in their first ten characters, so they keep their
    // file order, with the 2 first. Comparison is by character code, which puts "Zeta" before
    // "alpha", and the shorter "Abc" comes before "Abcd".
    EXPECT_EQ(test_file.engine_names,
              (std::vector<std::string>{"Abc", "Abcd", "Abcdefghij2", "Abcdefghij1", "Zeta", "Zeta",
                                        "alpha"}));
}

TEST_F(EngineFileTest, MoreThanAHundredRecordsAreAllListed) {
    Bytes stored;
    // Written in descending order so that the listing has to reverse it. "Engine " and three
    // digits make exactly ten characters, so the number lies wholly inside the part that is
    // compared, and the leading zeros make text order the same as numeric order.
    for (int k = 149; k >= 0; --k) {
        char name[16];
        std::snprintf(name, sizeof name, "Engine %03d", k);
        stored = join({stored, fault_record(name, k + 1.0)});
    }
    put_file(ENGINE_DATA_FILE, stored);
    open_quietly();
    ASSERT_EQ(run("", 'V'), 150);
    for (int k = 0; k < 150; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "Engine %03d", k);
        EXPECT_EQ(test_file.engine_names[static_cast<size_t>(k)], name);
    }
}

// Past the 32,767 of a 16-bit count: all are listed and a new name is still seen as new.
TEST_F(EngineFileTest, ThirtyThreeThousandRecordsAreListedAndANewNameIsNew) {
    const int32_t count = 33000;
    // One zeroed buffer of 33000 * 222 = 7,326,000 bytes is filled in place; joining record by
    // record would copy the growing contents 33,000 times. The zeros also serve as the dimensions
    // and the unused name bytes.
    Bytes stored(static_cast<size_t>(count) * ENGINE_RECORD_SIZE, 0);
    for (int32_t k = 0; k < count; ++k)
        std::snprintf(reinterpret_cast<char*>(stored.data()) + k * ENGINE_RECORD_SIZE, 30, "E%05d",
                      k);
    put_file(ENGINE_DATA_FILE, stored);
    open_quietly();
    ASSERT_EQ(run("", 'V'), count);
    EXPECT_EQ(test_file.engine_names.front(), "E00000");
    // Index 32999 lies past 32,767, so this name can be last just if counting and sorting both
    // went beyond the 16-bit range.
    EXPECT_EQ(test_file.engine_names.back(), "E32999");

    testing::internal::CaptureStdout();
    EXPECT_EQ(run("Newton", 'L'), count + 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Creating new (empty) recordRecord not found - storing new record \nRecord stored\n");
    Bytes after = get_file(ENGINE_DATA_FILE);
    ASSERT_EQ(after.size(), (count + 1) * size_t{ENGINE_RECORD_SIZE});
    EXPECT_EQ(Bytes(after.end() - ENGINE_RECORD_SIZE, after.end()), fault_record("Newton", 0));

    // The count goes from 33,001 back to 33,000, and the list is rebuilt without the name.
    // "Newton" is now last because N sorts after E.
    EXPECT_EQ(run("E32999", 'D'), count);
    EXPECT_EQ(test_file.engine_names.back(), "Newton");
}

// [SECTION] Delete

TEST_F(EngineFileTest, DeleteReplacesTheFileAndLeavesTheMarkedCopyInTemp) {
    Bytes first = fault_record("Castle", 1.0), last = fault_record("Castor", 3.0);
    // The length is given because construction from a plain literal would stop at the embedded
    // zero: 13 characters, the terminator and 9 more bytes make 23.
    std::string middle_field("Middle engine\0old bytes", 23); // bytes after the terminator
    Bytes middle = fault_record(middle_field, 2.0);
    put_file(ENGINE_DATA_FILE, join({first, middle, last}));
    // An unusual mode, so that a replacement file created with default permissions would be
    // noticed further down.
    chmod(ENGINE_DATA_FILE, 0640);
    // An open descriptor goes on referring to the same file after its name has been given to
    // another one. It is opened before the delete so that the old contents can be read afterwards.
    int before = open(ENGINE_DATA_FILE, O_RDONLY); // keeps the old file in view
    ASSERT_GE(before, 0);
    open_quietly();

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("Middle engine", 'D'), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({first, last}));
    Bytes marked = middle;
    // Seven bytes are six z and the terminator. In "Middle engine" they cover "Middle" and the
    // space, and "engine" with the bytes behind it remains after the mark.
    std::memcpy(marked.data(), "zzzzzz", 7); // the other 23 name bytes stay as they were
    EXPECT_EQ(get_file(ENGINE_TEMP_FILE), join({first, marked, last}));
    EXPECT_EQ(get_file(ENGINE_TEMP_FILE).size(), 666u);
    // the old file was replaced whole, never rewritten in place
    Bytes old_file(3 * ENGINE_RECORD_SIZE + 1);
    // The buffer is one byte longer than three records, so growth of the old file would show as
    // well as a change: an untouched file yields 666 bytes of the 667 asked for.
    old_file.resize(static_cast<size_t>(pread(before, old_file.data(), old_file.size(), 0)));
    close(before);
    EXPECT_EQ(old_file, join({first, middle, last}));
    EXPECT_EQ(mode_of(ENGINE_DATA_FILE), 0640u);
    // Exactly two entries: the copy that was built to replace the data file must not be left
    // behind.
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"temp.dat", "tor_data.dat"}));
    EXPECT_EQ(test_file.engine_names, (std::vector<std::string>{"Castle", "Castor"}));

    // the stream designates the new file
    Bytes c5 = fault_record("Claud", 5.0);
    set_current(c5);
    testing::internal::CaptureStdout();
    // If the stream still referred to the replaced file, this record would be appended to a file
    // that no longer has a name, and the comparison below would lack it.
    EXPECT_EQ(run("Claud", 'S'), 3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({first, last, c5}));
}

TEST_F(EngineFileTest, DeleteKeepsARecordReallyNamedWithTheMark) {
    Bytes a = fault_record("Atlantic", 1.0), z = fault_record("zzzzzz", 2.0),
          b = fault_record("Boxpok", 3.0);
    put_file(ENGINE_DATA_FILE, join({a, z, b}));
    open_quietly();
    // The rebuild must leave out the record that was deleted, not those that bear the mark;
    // otherwise z would disappear along with b.
    EXPECT_EQ(run("Boxpok", 'D'), 2);
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({a, z}));
    EXPECT_EQ(run("zzzzzz", 'D'), 1);
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), a);
    // The first delete left three records in temp.dat and this one leaves two, so the file has to
    // start empty at each delete.
    EXPECT_EQ(get_file(ENGINE_TEMP_FILE), join({a, z})); // marked "zzzzzz" over "zzzzzz"
}

TEST_F(EngineFileTest, DeleteOfAnUnknownNameChangesNothing) {
    Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)});
    put_file(ENGINE_DATA_FILE, stored);
    open_quietly();
    testing::internal::CaptureStdout();
    // "Cast" would load "Castle", but a delete needs the full name. The returned count is still 2,
    // and temp.dat is not even created.
    EXPECT_EQ(run("Cast", 'D'), 2); // exact names only
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No record to delete\n");
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
    EXPECT_FALSE(fs::exists(ENGINE_TEMP_FILE));
}

TEST_F(EngineFileTest, DeleteWithoutATempFileEndsWithStatusOne) {
    Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)});
    put_file(ENGINE_DATA_FILE, stored);
    EXPECT_ENDS_WITH(1, "^Failed to open 'Temp' file\n$", {
        run("", 'I');
        engine_file_command(test_file, current_record, "Castle", 'D', ENGINE_DATA_FILE,
                            "missing/temp.dat");
    });
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
}

// The disk refuses temp.dat: nothing has touched the data file yet.
TEST_F(EngineFileTest, DeleteRefusedByTheDiskLeavesTheFileAsItWas) {
    Bytes stored = join(
        {fault_record("Castle", 1.0), fault_record("Castor", 2.0), fault_record("Claud", 3.0)});
    put_file(ENGINE_DATA_FILE, stored);
    // The copy needs 3 * 222 = 666 bytes and the limit is 500, so temp.dat fails in its third
    // record. The data file is larger than the limit too, but the limit affects writing and not
    // reading, so the scan still works.
    EXPECT_ENDS_WITH(1, "^temp.dat: File too large\n$", {
        run("", 'I');
        FileSizeLimit limit(500);
        run("Castor", 'D');
    });
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
}

// temp.dat is written but the rebuilt copy cannot be made beside the data file: the data
// file keeps the old set and the program ends with status 1.
TEST_F(EngineFileTest, DeleteWhoseRebuildCannotBeWrittenLeavesTheFileAsItWas) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
    Bytes castle = fault_record("Castle", 1.0), castor = fault_record("Castor", 2.0);
    put_file(ENGINE_DATA_FILE, join({castle, castor}));
    fs::create_directory("elsewhere");
    // Without write permission no entry can be created or renamed in this directory, yet
    // tor_data.dat itself can still be opened for update. "elsewhere" keeps its own permissions,
    // so temp.dat succeeds and the failure falls on the rebuild.
    chmod(".", 0555);
    EXPECT_ENDS_WITH(1, "^tor_data.dat: Permission denied\n$", {
        run("", 'I');
        engine_file_command(test_file, current_record, "Castle", 'D', ENGINE_DATA_FILE,
                            "elsewhere/temp.dat");
    });
    // Write permission has to return before TearDown, which could not remove the entries without
    // it.
    chmod(".", 0755);
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({castle, castor}));
    Bytes marked = castle;
    std::memcpy(marked.data(), "zzzzzz", 7);
    EXPECT_EQ(get_file("elsewhere/temp.dat"), join({marked, castor}));
    EXPECT_EQ(folder_entries("."), (std::vector<std::string>{"elsewhere", "tor_data.dat"}));
}

// [SECTION] Close, odd names, odd lengths, read errors

TEST_F(EngineFileTest, AnyOtherLetterCloses) {
    put_file(ENGINE_DATA_FILE, join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)}));
    // The lower-case i and v show that commands are case-sensitive: they close the file and do not
    // open or list it. The zero character counts as a letter here too, which is why the trace
    // prints the code as a number.
    for (char letter : {'X', 'Q', 'i', 'v', '\0'}) {
        SCOPED_TRACE(int(letter));
        open_quietly();
        EXPECT_EQ(run("", 'V'), 2);
        // The count outlasts the stream: 2 is returned by the call that closes the file and again
        // by the next one, when the stream is already null.
        EXPECT_EQ(run("Castle", letter), 2);
        EXPECT_EQ(test_file.stream, nullptr);
        EXPECT_EQ(run("", letter), 2); // closing a closed file is harmless
    }
}

TEST_F(EngineFileTest, UnterminatedNameIsListedLoadedAndStoredBackTerminated) {
    Bytes unterminated = fault_record(std::string(30, 'A'), 1.0);
    Bytes bee = fault_record("Bee", 2.0);
    put_file(ENGINE_DATA_FILE, join({unterminated, bee}));
    open_quietly();
    const std::string cut(29, 'A');
    EXPECT_EQ(run("", 'V'), 2);
    EXPECT_EQ(test_file.engine_names, (std::vector<std::string>{cut, "Bee"}));
    EXPECT_EQ(run("AAAA", 'L'), 2);
    EXPECT_EQ(std::string(current_record.name), cut);

    testing::internal::CaptureStdout();
    EXPECT_EQ(run(cut.c_str(), 'S'), 2); // found under its 29 characters: written in place
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Record stored\n");
    // Just byte 29 of the first record changes, from A to the terminator. The name is compared in
    // its cut form, so the 29 characters find the record and no second one is appended.
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({fault_record(cut, 1.0), bee}));
}

// 100 stray bytes after two whole records (the start of a record named "Junk").
class IncompleteTailTest : public EngineFileTest {
  protected:
    void SetUp() override {
        // The base SetUp comes first because it makes and enters the directory that put_file
        // writes to.
        EngineFileTest::SetUp();
        Bytes junk = fault_record("Junk", 9.0);
        // A hundred bytes hold the complete 30-byte name field and part of the dimensions, so code
        // that accepted a short read as a record would find a readable "Junk".
        tail.assign(junk.begin(), junk.begin() + 100);
        put_file(ENGINE_DATA_FILE, join({a, b, tail}));
        open_quietly();
    }
    Bytes a = fault_record("Atlantic", 1.0), b = fault_record("Boxpok", 2.0), tail;
};

TEST_F(IncompleteTailTest, ListAndLoadStopBeforeTheTail) {
    EXPECT_EQ(run("", 'V'), 2);
    EXPECT_EQ(test_file.engine_names, (std::vector<std::string>{"Atlantic", "Boxpok"}));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("Junk", 'L'), 3); // the name in the tail is not a record
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Creating new (empty) recordRecord not found - storing new record \nRecord stored\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tor_data.dat: 100 bytes after the last whole record replaced by the new record\n");
    // The new record starts at byte 444, where the tail began, and its 222 bytes cover the 100
    // stray ones completely.
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({a, b, fault_record("Junk", 0)}));
}

TEST_F(IncompleteTailTest, StoreAppendsAtTheRecordBoundary) {
    Bytes c = fault_record("Claud", 5.0);
    set_current(c);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("Claud", 'S'), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Record not found - storing new record \nRecord stored\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tor_data.dat: 100 bytes after the last whole record replaced by the new record\n");
    // Appending at the end of the file would have put the record at byte 544, where reading in
    // steps of 222 would not find it whole. It belongs at 2 * 222 = 444.
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), join({a, b, c}));
}

TEST_F(IncompleteTailTest, DeleteRebuildLeavesTheTailOut) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("Atlantic", 'D'), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tor_data.dat: 100 bytes after the last whole record left out of the rebuilt file\n");
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), b);
    Bytes marked = a;
    std::memcpy(marked.data(), "zzzzzz", 7);
    // The tail is missing from temp.dat as well, so after a delete neither file holds the stray
    // bytes.
    EXPECT_EQ(get_file(ENGINE_TEMP_FILE), join({marked, b}));
}

// A read that fails is not the end of the file: no command goes on as if the scan had ended.
TEST_F(EngineFileTest, ReadErrorEndsEveryCommandWithStatusOne) {
    Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)});
    put_file(ENGINE_DATA_FILE, stored);
    for (char command : {'V', 'L', 'S', 'D'}) {
        SCOPED_TRACE(command);
        // dup2 puts the directory under the descriptor number the stream already uses, so the
        // stream looks open while its reads fail. The anchored pattern also rules out "Record not
        // found" before the error, which would mean the failed scan had been taken for a complete
        // one.
        EXPECT_ENDS_WITH(1, "^tor_data.dat: Is a directory\n$", {
            run("", 'I');
            // every read of the data file's descriptor now fails with EISDIR
            int directory_fd = open(".", O_RDONLY | O_DIRECTORY);
            dup2(directory_fd, fileno(test_file.stream));
            set_current(fault_record("Claud", 5.0));
            run("Claud", command);
        });
        EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
        // This holds for 'D' too: the scan for the name comes before temp.dat is created.
        EXPECT_FALSE(fs::exists(ENGINE_TEMP_FILE));
    }
}

// [SECTION] Whole-file helpers

TEST_F(EngineFileTest, ReadAllRecordsTakesWholeRecordsAndNeverCreates) {
    std::vector<EngineRecord> records;
    std::string error;
    EXPECT_FALSE(read_all_records(ENGINE_DATA_FILE, records, error));
    EXPECT_EQ(error, "tor_data.dat: No such file or directory");
    EXPECT_FALSE(fs::exists(ENGINE_DATA_FILE));

    Bytes stored = join({fault_record("Castle", 1.0), fault_record("Castor", 2.0),
                         fault_record(std::string(30, 'Q'), 3.0)});
    // The 50 bytes are less than a record, so the result is three records and no error.
    put_file(ENGINE_DATA_FILE, join({stored, Bytes(50, 0xEE)}));
    ASSERT_TRUE(read_all_records(ENGINE_DATA_FILE, records, error));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[1].name, "Castor");
    EXPECT_EQ(records[1].dimensions.stroke, 2.25);
    EXPECT_EQ(std::string(records[2].name), std::string(29, 'Q'));

    struct {
        const char* name;
        int index;
    } const cases[] = {{"Cast", 0}, {"Castx", 0}, {"Castor", 0}, {"castle", -1},
                       {"Cas", -1}, {"QQQQ", 2},  {"", -1}};
    // "Cas" finds nothing because its terminator meets the t of "Cast" at the fourth place. "QQQQ"
    // agrees with the 29 characters left of the unterminated name.
    for (const auto& c : cases)
        EXPECT_EQ(find_engine_for_load(records, c.name), c.index) << c.name;

    // The vector still holds three records from the read above; a failed read must empty it, so
    // that a caller cannot mistake old records for the contents of this file.
    EXPECT_TRUE(read_all_records("missing/tor_data.dat", records, error) == false);
    EXPECT_EQ(error, "missing/tor_data.dat: No such file or directory");
    EXPECT_TRUE(records.empty());
}

TEST_F(EngineFileTest, WriteRecordsAtomicallyWritesExactBytesAndKeepsPermissions) {
    std::vector<EngineRecord> records(2);
    decode_record(fault_record("Castle", 1.0).data(), records[0]);
    decode_record(fault_record("Castor", 2.0).data(), records[1]);
    std::string error;

    // The mode of a new file depends on the process mask, so it is set to a known value: 0666
    // without 022 gives 0644. The old mask is put back at once because it applies to the whole
    // process.
    mode_t saved_mask = umask(022);
    EXPECT_TRUE(write_records_atomically(ENGINE_DATA_FILE, records, error)) << error;
    umask(saved_mask);
    EXPECT_EQ(get_file(ENGINE_DATA_FILE),
              join({fault_record("Castle", 1.0), fault_record("Castor", 2.0)}));
    EXPECT_EQ(mode_of(ENGINE_DATA_FILE), 0644u);

    // With the mask alone a rewritten file would not come out as 0600, so this mode has to be
    // taken over from the file being replaced.
    chmod(ENGINE_DATA_FILE, 0600);
    // The second write is shorter than the first, 222 bytes after 444, so a remainder of the old
    // contents would show.
    records.pop_back();
    EXPECT_TRUE(write_records_atomically(ENGINE_DATA_FILE, records, error)) << error;
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), fault_record("Castle", 1.0));
    EXPECT_EQ(mode_of(ENGINE_DATA_FILE), 0600u);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"tor_data.dat"});
}

TEST_F(EngineFileTest, WriteRecordsAtomicallyRefusedByTheDiskLeavesTheFileAsItWas) {
    Bytes stored = fault_record("Castle", 1.0);
    put_file(ENGINE_DATA_FILE, stored);
    std::vector<EngineRecord> records(3);
    for (EngineRecord& record : records)
        decode_record(fault_record("Claud", 5.0).data(), record);
    std::string error;
    {
        // This runs in the test process and not in a forked child, because the function reports
        // failure through its result. The inner scope lifts the limit before anything else is
        // written. Three records need 666 bytes, so the write fails past 500.
        FileSizeLimit limit(500);
        EXPECT_FALSE(write_records_atomically(ENGINE_DATA_FILE, records, error));
    }
    EXPECT_EQ(error, "tor_data.dat: File too large");
    EXPECT_EQ(get_file(ENGINE_DATA_FILE), stored);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"tor_data.dat"}); // no copy left
}

} // namespace
