// Two programs at once: while one valvegear holds the data file (an interactive session between
// its choices), every other writer is refused with a clear message and changes nothing, readers
// go on, and the session's own changes land on the file that is there.
//
// The holder is a forked child that opens the data file as the interactive program does and
// waits on a pipe; the others are runs of the real program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/state.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/record_fixtures.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string IN_USE = "tor_data.dat: the data file is in use by another valvegear";

// A forked valvegear that holds the data file: it opens it, says so, and on the word deletes a
// record (when asked to) and closes it.
class Holder {
  public:
    Holder(const std::string& dir, const char* path, const char* delete_first,
           const char* delete_on_word)
        : dir_(dir) {
        if (pipe(ready_) != 0 || pipe(word_) != 0) return;
        std::fflush(stdout);
        std::fflush(stderr);
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            freopen("/dev/null", "w", stdout);
            EngineFile file;
            open_engine_file(file, path);
            if (delete_first != nullptr) delete_engine_file(file, delete_first, ENGINE_TEMP_FILE);
            char byte = 'r';
            if (write(ready_[1], &byte, 1) != 1) _exit(121);
            if (read(word_[0], &byte, 1) != 1) _exit(122);
            if (delete_on_word != nullptr)
                delete_engine_file(file, delete_on_word, ENGINE_TEMP_FILE);
            close_engine_file(file);
            _exit(0);
        }
        char byte = 0;
        ready = read(ready_[0], &byte, 1) == 1;
    }
    // Lets the holder go on; returns its exit status.
    int release() {
        char byte = 'g';
        if (write(word_[1], &byte, 1) != 1) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Holder() {
        if (pid_ > 0) release();
        for (int fd : {ready_[0], ready_[1], word_[0], word_[1]})
            close(fd);
    }
    bool ready = false;

  private:
    std::string dir_;
    pid_t pid_ = -1;
    int ready_[2] = {-1, -1};
    int word_[2] = {-1, -1};
};

// The example engines, and the same without the Mogul.
Bytes examples() {
    std::string bytes = read_file_bytes(VALVEGEAR_SOURCE_DIR "/examples/tor_data.dat");
    return Bytes(bytes.begin(), bytes.end());
}
Bytes examples_without_mogul() {
    Bytes all = examples();
    all.erase(all.begin() + ENGINE_RECORD_SIZE, all.begin() + 2 * ENGINE_RECORD_SIZE);
    return all;
}

std::string folder_with(const Bytes& data) {
    std::string dir = make_temp_dir();
    put_file(dir + "/" + ENGINE_DATA_FILE, data);
    std::string json = read_file_bytes(VALVEGEAR_SOURCE_DIR "/examples/engines.json");
    put_file(dir + "/in.json", Bytes(json.begin(), json.end()));
    return dir;
}

// Every batch writer, refused while the file is held.
const char* const WRITERS[] = {
    "records import in.json",
    "records delete Atlantic",
    "records rename Atlantic Atlas",
    "tune Atla --vary stroke --from 0 --to 10 --step 10 --max-evaluations 1 --store Tuned",
};

void expect_writers_refused(const std::string& dir, const Bytes& held) {
    for (const char* writer : WRITERS) {
        SCOPED_TRACE(writer);
        ProgramRun run = run_valvegear(dir, writer);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(IN_USE + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(get_file(dir + "/" + ENGINE_DATA_FILE), held);
    }
}

} // namespace

TEST(DataFileLock, OtherWritersAreRefusedWhileASessionHoldsTheFile) {
    std::string dir = folder_with(examples());
    Holder holder(dir, ENGINE_DATA_FILE, nullptr, "Mogul");
    ASSERT_TRUE(holder.ready);
    expect_writers_refused(dir, examples());

    // readers see the whole set meanwhile
    ProgramRun run = run_valvegear(dir, "records list");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "1  Atlantic\n2  Mogul\n3  Pacific 5in\n");

    // the session's own deletion then works on the file as it is, and the lock goes with it
    EXPECT_EQ(holder.release(), 0);
    EXPECT_EQ(get_file(dir + "/" + ENGINE_DATA_FILE), examples_without_mogul());
    run = run_valvegear(dir, "records import in.json");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "replaced record 1: Atlantic\nadded record 3: Mogul\nreplaced record 2: Pacific 5in\n");
}

// A deletion replaces the file: the lock moves to the new one before anyone can take it.
TEST(DataFileLock, TheLockGoesOverToTheReplacedFile) {
    std::string dir = folder_with(examples());
    Holder holder(dir, ENGINE_DATA_FILE, "Mogul", nullptr);
    ASSERT_TRUE(holder.ready);
    expect_writers_refused(dir, examples_without_mogul());
    EXPECT_EQ(holder.release(), 0);
}

// Held through a link, the file is held whatever names it.
TEST(DataFileLock, AFileHeldThroughALinkIsHeldUnderItsOwnName) {
    std::string dir = folder_with(examples());
    fs::rename(dir + "/" + ENGINE_DATA_FILE, dir + "/engines.dat");
    ASSERT_EQ(symlink("engines.dat", (dir + "/link.dat").c_str()), 0);
    Holder holder(dir, "link.dat", nullptr, nullptr);
    ASSERT_TRUE(holder.ready);
    ProgramRun run = run_valvegear(dir, "records delete Atlantic --data engines.dat");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "valvegear: engines.dat: the data file is in use by another valvegear\n");
    EXPECT_EQ(get_file(dir + "/engines.dat"), examples());
    EXPECT_EQ(holder.release(), 0);
}

// The interactive program waits a while for the lock, and says so.
TEST(DataFileLock, ASessionWaitsForAShortHolderAndGivesUpOnALongOne) {
    std::string dir = folder_with(examples());
    const std::string keys = "Atla<Enter>YNN0<Enter><Space>6";
    put_file(dir + "/quit.keys", Bytes(keys.begin(), keys.end()));
    {
        Holder holder(dir, ENGINE_DATA_FILE, nullptr, nullptr);
        ASSERT_TRUE(holder.ready);
        std::thread letting_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_WAIT_MS / 6));
            holder.release();
        });
        ProgramRun run = run_valvegear(dir, "--headless --keys quit.keys");
        letting_go.join();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find(IN_USE + "; waiting for it\n"), 0u) << run.out;
    }
    Holder holder(dir, ENGINE_DATA_FILE, nullptr, nullptr);
    ASSERT_TRUE(holder.ready);
    auto start = std::chrono::steady_clock::now();
    ProgramRun run = run_valvegear(dir, "--headless --keys quit.keys");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, IN_USE + "\n");
    EXPECT_GE(waited, std::chrono::milliseconds(LOCK_WAIT_MS));
    EXPECT_EQ(get_file(dir + "/" + ENGINE_DATA_FILE), examples());
    EXPECT_EQ(holder.release(), 0);
}

// The tune's work is not lost to a short holder: its store waits for the lock as the
// interactive program does, saying so on standard error, and gives up after as long.
TEST(DataFileLock, ATuneWaitsToStoreItsEngine) {
    std::string dir = folder_with(examples());
    Holder holder(dir, ENGINE_DATA_FILE, nullptr, nullptr);
    ASSERT_TRUE(holder.ready);
    // long enough for the tune to reach its store, short enough for the store to wait it out
    std::thread letting_go([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_WAIT_MS * 2 / 3));
        holder.release();
    });
    ProgramRun run = run_valvegear(dir, WRITERS[3]);
    letting_go.join();
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string note = "note: " + IN_USE + "; waiting for it\n";
    EXPECT_EQ(run.err.find(note), 0u) << run.err;
    EXPECT_EQ(run.err.find(note, 1), std::string::npos) << "said more than once: " << run.err;
    Bytes stored = get_file(dir + "/" + ENGINE_DATA_FILE);
    ASSERT_EQ(stored.size(), examples().size() + ENGINE_RECORD_SIZE);
    EXPECT_EQ(stored_name(stored.data() + stored.size() - ENGINE_RECORD_SIZE), "Tuned");
}
