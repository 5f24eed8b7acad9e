// A full disk during store and delete: the program says which file could not be written, ends
// with status 1 and leaves the data file as it was.
//
// Two kinds of full disk: a file-size limit (RLIMIT_FSIZE) on the real program, with the
// signal it raises left at its default as a shell's ulimit leaves it; and a small memory file
// system, mounted in a private mount namespace of a forked child, filled to its last page.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/state.h"
#include "faults/fault_support.h"
#include "records/engine_file.h"

namespace {

namespace fs = std::filesystem;

std::string said_in(const std::string& log) {
    Bytes bytes = get_file(log);
    return std::string(bytes.begin(), bytes.end());
}

std::string fresh_folder(const char* what) {
    std::string pattern = (fs::temp_directory_path() / ("valvegear-" + std::string(what) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

// [SECTION] A file-size limit on the real program

struct LimitedRun {
    int status; // exit status, or 128 + signal
    std::string said;
};

LimitedRun run_with_file_limit(const std::string& dir, const std::string& keys, rlim_t limit) {
    put_file(dir + "/k.keys", Bytes(keys.begin(), keys.end()));
    static rlim_t limit_bytes;
    limit_bytes = limit;
    int status = run_in_child(dir, dir + "/said.log", [](void*) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit r{limit_bytes, limit_bytes};
        setrlimit(RLIMIT_FSIZE, &r);
        execl(VALVEGEAR_BINARY, VALVEGEAR_BINARY, "--headless", "--keys", "k.keys", nullptr);
        _exit(127);
    }, nullptr);
    LimitedRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   said_in(dir + "/said.log")};
    return run;
}

struct LimitCase {
    const char* what;
    int records;         // in the data file at the start
    rlim_t limit;        // bytes
    const char* keys;
    const char* message; // the last line the program says
};

// 1,000 records (222,000 bytes) under a limit of 100,000 bytes: results.txt still fits, a new
// record at the end of the data file does not, nor does the deletion's copy in temp.dat.
// 3 records (666 bytes) under 700: the new record's first 34 bytes fit, the rest does not.
const LimitCase LIMIT_CASES[] = {
    {"a new engine appended by the selection", 1000, 100000, "Newt<Enter>Y",
     "tor_data.dat: File too large\n"},
    {"a new engine cut off midway", 3, 700, "Newt<Enter>Y", "tor_data.dat: File too large\n"},
    {"a deletion from the menu", 1000, 100000, "Engi<Enter>YNN20<Enter><Space>4DD",
     "temp.dat: File too large\n"},
};

TEST(FileSizeLimit, StoreAndDeleteStopWithTheirMessageAndLoseNothing) {
    for (const LimitCase& c : LIMIT_CASES) {
        SCOPED_TRACE(c.what);
        const Bytes stored = numbered_records(c.records);
        std::string dir = fresh_folder("limit");
        ASSERT_FALSE(dir.empty());
        put_file(dir + "/" + ENGINE_DATA_FILE, stored);
        LimitedRun run = run_with_file_limit(dir, c.keys, c.limit);
        EXPECT_EQ(run.status, 1) << run.said;
        ASSERT_GE(run.said.size(), std::strlen(c.message)) << run.said;
        EXPECT_EQ(run.said.substr(run.said.size() - std::strlen(c.message)), c.message);
        EXPECT_EQ(get_file(dir + "/" + ENGINE_DATA_FILE), stored);
        for (const std::string& name : folder_entries(dir))
            EXPECT_EQ(name.find(".new-"), std::string::npos) << name << " left beside the file";
        fs::remove_all(dir);
    }
}

// [SECTION] A full memory file system

constexpr int NO_NAMESPACE = 77; // no private mount namespace or no tmpfs: the test is skipped
constexpr size_t SMALL_FS_BYTES = 64 * 1024;

struct FullDiskCase {
    const char* what;
    char command;
    const char* name;
    const char* temp_path;  // relative to the full file system's root
    Bytes current;          // current_record for a store
    int status;
    const char* message;    // the whole of what it says on standard error
    bool changes;           // the command succeeds and the file holds expected
    Bytes expected;
};

// 18 records, 3,996 bytes: one page of the file system; one record more needs a second page.
Bytes page_of_records() { return numbered_records(18); }

const FullDiskCase* running_disk_case;

// In the grandchild, in the full file system: open and run the case's command.
void run_disk_command(void*) {
    const FullDiskCase& c = *running_disk_case;
    EngineRecord current_record{};
    engine_file.stream = nullptr;
    engine_file_command(current_record, "", 'I', ENGINE_DATA_FILE, "");
    if (!c.current.empty()) decode_record(c.current.data(), current_record);
    std::fclose(stdout); // the messages that matter go to standard error
    engine_file_command(current_record, c.name, c.command, ENGINE_DATA_FILE, c.temp_path);
}

// In the child: a private namespace, a small tmpfs at dir/full holding the data file and a
// filler that takes every free page, then the command in a grandchild. Copies the data file
// and the list of names out to dir, and exits with the grandchild's status.
void in_full_file_system(void* context) {
    const std::string dir = static_cast<const char*>(context);
    const std::string full = dir + "/full";
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        _exit(NO_NAMESPACE);
    std::string options = "size=" + std::to_string(SMALL_FS_BYTES);
    if (mkdir(full.c_str(), 0755) != 0 || mount("none", full.c_str(), "tmpfs", 0, options.c_str()) != 0)
        _exit(NO_NAMESPACE);
    put_file(full + "/" + ENGINE_DATA_FILE, page_of_records());
    int filler = open((full + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char page[4096] = {1};
    while (write(filler, page, sizeof page) > 0) {
    }
    if (errno != ENOSPC) _exit(123);
    while (write(filler, page, 1) > 0) { // any part of a page left
    }
    close(filler);
    int status = run_in_child(full, dir + "/said.log", run_disk_command, nullptr);
    put_file(dir + "/after.dat", get_file(full + "/" + ENGINE_DATA_FILE));
    std::string names;
    for (const std::string& name : folder_entries(full))
        names += name + "\n";
    put_file(dir + "/entries.txt", Bytes(names.begin(), names.end()));
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
}

TEST(FullFileSystem, StoreAndDeleteStopWithTheirMessageAndLoseNothing) {
    const Bytes stored = page_of_records();
    Bytes changed = stored;
    Bytes b9 = fault_record("Engine 0017", 9.0);
    std::memcpy(changed.data() + 17 * ENGINE_RECORD_SIZE, b9.data(), ENGINE_RECORD_SIZE);
    const FullDiskCase cases[] = {
        {"store of a new record", 'S', "Newton", "", fault_record("Newton", 5.0), 1,
         "tor_data.dat: No space left on device\n", false, {}},
        {"load of a new name", 'L', "Newton", "", {}, 1,
         "tor_data.dat: No space left on device\n", false, {}},
        {"delete whose copy in temp.dat cannot be written", 'D', "Engine 0003", "temp.dat", {}, 1,
         "temp.dat: No space left on device\n", false, {}},
        {"delete whose rebuilt file cannot be written", 'D', "Engine 0003", "../temp.dat", {}, 1,
         "tor_data.dat: No space left on device\n", false, {}},
        {"store over a record needs no space", 'S', "Engine 0017", "", b9, 0, "", true, changed},
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        running_disk_case = &c;
        std::string dir = fresh_folder("full");
        ASSERT_FALSE(dir.empty());
        int status = run_in_child(dir, "", in_full_file_system, dir.data());
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == NO_NAMESPACE) {
            fs::remove_all(dir);
            GTEST_SKIP() << "no private mount namespace with a tmpfs (needs CAP_SYS_ADMIN)";
        }
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(said_in(dir + "/said.log"), c.message);
        EXPECT_EQ(get_file(dir + "/after.dat"), c.changes ? c.expected : stored);
        std::string entries = said_in(dir + "/entries.txt");
        EXPECT_TRUE(entries == "filler\ntor_data.dat\n" || entries == "filler\ntemp.dat\ntor_data.dat\n")
            << entries;
        fs::remove_all(dir);
    }
}

} // namespace
