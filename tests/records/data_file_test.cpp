// Tests of the writers' hold on the data file: a missing file is made whole or not at all, and
// a file that another program made meanwhile is never replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/atomic_file.h"
#include "records/data_file.h"
#include "support/record_fixtures.h"

namespace fs = std::filesystem;

namespace {

class MissingDataFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "valvegear-hold-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir + "/engines.dat";
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir, path;
};

} // namespace

TEST_F(MissingDataFile, IsHeldAbsentAndMadeOnlyByTheReplacement) {
    HeldDataFile held;
    std::string error;
    ASSERT_EQ(hold_data_file(path, true, held, error), HoldResult::HELD) << error;
    EXPECT_TRUE(held.absent);
    EXPECT_TRUE(fs::is_empty(dir)); // no empty file stands in for the one to come
    StoredRecords stored;
    ASSERT_TRUE(read_held_records(held, stored, error)) << error;
    EXPECT_EQ(stored.count(), 0u);

    // a killed maker's copy, left beside it, goes once the new file is held
    const std::string left_over = dir + "/" + replacement_copy_name("engines.dat", "dead0001");
    put_file(left_over, Bytes(5, 'x'));
    const Bytes record = fault_record("Atlantic", 1.0);
    ASSERT_TRUE(replace_held_data_file(held, record, error)) << error;
    EXPECT_FALSE(held.absent);
    EXPECT_EQ(get_file(path), record);
    EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"engines.dat"});

    HeldDataFile other;
    EXPECT_EQ(hold_data_file(path, true, other, error), HoldResult::IN_USE); // held still
}

TEST_F(MissingDataFile, WithoutCreateIsFailedWithNoSuchFile) {
    HeldDataFile held;
    std::string error;
    EXPECT_EQ(hold_data_file(path, false, held, error), HoldResult::FAILED);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(fs::is_empty(dir));
}

// Two writers find the file missing; the first to write makes it, and the second keeps it.
TEST_F(MissingDataFile, AFileMadeMeanwhileIsKeptAndTheLaterWriterRefused) {
    HeldDataFile first, second;
    std::string error;
    ASSERT_EQ(hold_data_file(path, true, first, error), HoldResult::HELD);
    ASSERT_EQ(hold_data_file(path, true, second, error), HoldResult::HELD);
    const Bytes theirs = fault_record("Atlantic", 1.0), mine = fault_record("Mogul", 2.0);
    ASSERT_TRUE(replace_held_data_file(first, theirs, error)) << error;
    EXPECT_FALSE(replace_held_data_file(second, mine, error));
    EXPECT_EQ(error, path + ": made by another program meanwhile");
    EXPECT_EQ(get_file(path), theirs);
    EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"engines.dat"});
}
