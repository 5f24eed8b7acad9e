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

#include "commands/records_command.h"
#include "core/state.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/record_fixtures.h"

namespace {

namespace fs = std::filesystem;

std::string said_in(const std::string& log) {
    Bytes bytes = get_file(log);
    return std::string(bytes.begin(), bytes.end());
}

std::string fresh_folder(const char* what) {
    std::string pattern =
        (fs::temp_directory_path() / ("valvegear-" + std::string(what) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

// [SECTION] A file-size limit on the real program

struct LimitedRun {
    int status; // exit status, or 128 + signal
    std::string said;
};

// Runs the program with these arguments under the limit; what it says on either stream goes
// to said.log.
LimitedRun run_program_with_file_limit(const std::string& dir, std::vector<const char*> arguments,
                                       rlim_t limit) {
    static rlim_t limit_bytes;
    static std::vector<const char*> argv;
    limit_bytes = limit;
    argv = {VALVEGEAR_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    int status = run_in_child(
        dir, dir + "/said.log",
        [](void*) {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit r{limit_bytes, limit_bytes};
            setrlimit(RLIMIT_FSIZE, &r);
            execv(VALVEGEAR_BINARY, const_cast<char* const*>(argv.data()));
            _exit(127);
        },
        nullptr);
    LimitedRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                   said_in(dir + "/said.log")};
    return run;
}

LimitedRun run_with_file_limit(const std::string& dir, const std::string& keys, rlim_t limit) {
    put_file(dir + "/k.keys", Bytes(keys.begin(), keys.end()));
    return run_program_with_file_limit(dir, {"--headless", "--keys", "k.keys"}, limit);
}

struct LimitCase {
    const char* what;
    int records;  // in the data file at the start
    rlim_t limit; // bytes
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
            EXPECT_EQ(name.find(".vg-copy-"), std::string::npos) << name << " left beside the file";
        fs::remove_all(dir);
    }
}

// A results table the disk refuses midway: the program says it could not write it (not that
// it could not open it), ends with status 1, and leaves no half table behind.
TEST(FileSizeLimit, AResultsTableThatCannotBeWrittenIsSaidAndRemoved) {
    struct Case {
        const char* what;
        std::vector<const char*> arguments;
        const char* message; // the end of what the program says
    } const cases[] = {
        {"the interactive program",
         {"--headless", "--keys", "k.keys"},
         "Cannot write Results file\n"},
        {"calc",
         {"calc", "Engine 0001", "--angle", "20"},
         "valvegear: cannot write results.txt: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = fresh_folder("results");
        ASSERT_FALSE(dir.empty());
        const Bytes stored = numbered_records(3);
        put_file(dir + "/" + ENGINE_DATA_FILE, stored);
        const std::string keys = "Engine 0001<Enter>YNN20<Enter><Space>";
        put_file(dir + "/k.keys", Bytes(keys.begin(), keys.end()));
        LimitedRun run = run_program_with_file_limit(dir, c.arguments, 4096); // a table is 7 kB
        EXPECT_EQ(run.status, 1) << run.said;
        ASSERT_GE(run.said.size(), std::strlen(c.message)) << run.said;
        EXPECT_EQ(run.said.substr(run.said.size() - std::strlen(c.message)), c.message);
        EXPECT_EQ(folder_entries(dir),
                  (std::vector<std::string>{"k.keys", "said.log", ENGINE_DATA_FILE}));
        EXPECT_EQ(get_file(dir + "/" + ENGINE_DATA_FILE), stored);
        fs::remove_all(dir);
    }
}

// [SECTION] A full memory file system

constexpr int NO_NAMESPACE = 77; // no private mount namespace or no tmpfs: the test is skipped
constexpr size_t SMALL_FS_BYTES = 64 * 1024;

struct FullDiskCase {
    const char* what;
    char command; // S, L, D on the open file; i: records import of ../in.json
    const char* name;
    const char* temp_path; // relative to the full file system's root
    Bytes current;         // current_record for a store
    int status;
    const char* message; // the whole of what it says on standard error
    bool changes;        // the command succeeds and the file holds expected
    Bytes expected;
    bool linked = false; // tor_data.dat -> library/engines.dat, on the same file system
};

// 18 records, 3,996 bytes: one page of the file system; one record more needs a second page.
Bytes page_of_records() {
    return numbered_records(18);
}

const FullDiskCase* running_disk_case;

// In the grandchild, in the full file system: open and run the case's command.
void run_disk_command(void*) {
    const FullDiskCase& c = *running_disk_case;
    if (c.command == 'i') {
        RecordsOptions options;
        options.import_path = "../in.json";
        std::fclose(stdout);
        _exit(run_records_import(options));
    }
    EngineRecord current_record{};
    EngineFile file;
    engine_file_command(file, current_record, "", 'I', ENGINE_DATA_FILE, "");
    if (!c.current.empty()) decode_record(c.current.data(), current_record);
    std::fclose(stdout); // the messages that matter go to standard error
    engine_file_command(file, current_record, c.name, c.command, ENGINE_DATA_FILE, c.temp_path);
}

// In the child: a private namespace, a small tmpfs at dir/full holding the data file and a
// filler that takes every free page, then the command in a grandchild. Copies the data file
// and the list of names out to dir, and exits with the grandchild's status.
void in_full_file_system(void* context) {
    const std::string dir = static_cast<const char*>(context);
    const std::string full = dir + "/full";
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        _exit(NO_NAMESPACE);
    std::string options = "size=" + std::to_string(SMALL_FS_BYTES);
    if (mkdir(full.c_str(), 0755) != 0 ||
        mount("none", full.c_str(), "tmpfs", 0, options.c_str()) != 0)
        _exit(NO_NAMESPACE);
    if (running_disk_case->linked) {
        mkdir((full + "/library").c_str(), 0755);
        put_file(full + "/library/engines.dat", page_of_records());
        if (symlink("library/engines.dat", (full + "/" + ENGINE_DATA_FILE).c_str()) != 0)
            _exit(125);
    } else {
        put_file(full + "/" + ENGINE_DATA_FILE, page_of_records());
    }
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
    if (running_disk_case->linked)
        for (const std::string& name : folder_entries(full + "/library"))
            names += "library/" + name + "\n";
    put_file(dir + "/entries.txt", Bytes(names.begin(), names.end()));
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
}

TEST(FullFileSystem, StoreAndDeleteStopWithTheirMessageAndLoseNothing) {
    const Bytes stored = page_of_records();
    Bytes changed = stored;
    Bytes b9 = fault_record("Engine 0017", 9.0);
    std::memcpy(changed.data() + 17 * ENGINE_RECORD_SIZE, b9.data(), ENGINE_RECORD_SIZE);
    const FullDiskCase cases[] = {
        {"store of a new record",
         'S',
         "Newton",
         "",
         fault_record("Newton", 5.0),
         1,
         "tor_data.dat: No space left on device\n",
         false,
         {}},
        {"load of a new name",
         'L',
         "Newton",
         "",
         {},
         1,
         "tor_data.dat: No space left on device\n",
         false,
         {}},
        {"delete whose copy in temp.dat cannot be written",
         'D',
         "Engine 0003",
         "temp.dat",
         {},
         1,
         "temp.dat: No space left on device\n",
         false,
         {}},
        {"delete whose rebuilt file cannot be written",
         'D',
         "Engine 0003",
         "../temp.dat",
         {},
         1,
         "tor_data.dat: No space left on device\n",
         false,
         {}},
        {"store over a record needs no space", 'S', "Engine 0017", "", b9, 0, "", true, changed},
        {"records import",
         'i',
         "",
         "",
         {},
         1,
         "valvegear: tor_data.dat: No space left on device\n"
         "valvegear: nothing imported; tor_data.dat is unchanged\n",
         false,
         {}},
        {"store of a new record through a link",
         'S',
         "Newton",
         "",
         fault_record("Newton", 5.0),
         1,
         "tor_data.dat: No space left on device\n",
         false,
         {},
         true},
        {"delete through a link",
         'D',
         "Engine 0003",
         "../temp.dat",
         {},
         1,
         "tor_data.dat: No space left on device\n",
         false,
         {},
         true},
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        running_disk_case = &c;
        std::string dir = fresh_folder("full");
        ASSERT_FALSE(dir.empty());
        std::string engines = read_file_bytes(VALVEGEAR_SOURCE_DIR "/examples/engines.json");
        put_file(dir + "/in.json", Bytes(engines.begin(), engines.end()));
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
        if (c.linked) {
            EXPECT_EQ(entries, "filler\nlibrary\ntor_data.dat\nlibrary/engines.dat\n");
        } else {
            EXPECT_TRUE(entries == "filler\ntor_data.dat\n" ||
                        entries == "filler\ntemp.dat\ntor_data.dat\n")
                << entries;
        }
        fs::remove_all(dir);
    }
}

} // namespace
