// The record file killed with SIGKILL at every point where a store, load or delete, or a records
// import, delete or rename, can change a file: the data file must hold exactly the old or the
// new set of records, and the same command run again afterwards must reach the new set and
// leave no copy behind. The data file is also met behind a symbolic link, with a second hard
// link, and beside the copy a killed writer left.
//
// The command runs in a forked child traced with ptrace. The child stops itself once the data
// file is open; from there every entry to and exit from a system call that may change a file
// is a kill point (reads, status calls and memory management are passed over: killing there is
// the same as killing at the point before). A first run counts the points; then one run per
// point kills the child there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/records_command.h"
#include "core/state.h"
#include "platform/atomic_file.h"
#include "records/engine_file.h"
#include "support/record_fixtures.h"

namespace {

namespace fs = std::filesystem;

// System calls that change no file: no kill point at them.
bool changes_no_file(long nr) {
    switch (nr) {
    case SYS_read:
    case SYS_pread64:
    case SYS_readv:
    case SYS_preadv:
    case SYS_lseek:
    case SYS_fstat:
    case SYS_newfstatat:
    case SYS_statx:
    case SYS_getdents64:
    case SYS_getpid:
    case SYS_gettid:
    case SYS_brk:
    case SYS_mmap:
    case SYS_munmap:
    case SYS_mprotect:
    case SYS_madvise:
    case SYS_futex:
    case SYS_getcwd:
    case SYS_rt_sigprocmask:
    case SYS_rt_sigaction:
    case SYS_sched_yield:
    case SYS_getrandom: // mkstemp asks for one or two random words, by chance
    case SYS_clock_gettime:
        return true;
    default:
        return false;
    }
}

// How the data file lies in the case's folder.
enum class Lying {
    PLAIN,       // tor_data.dat
    LINKED,      // tor_data.dat -> library/engines.dat
    HARD_LINKED, // tor_data.dat and other.dat, one file
    LEFT_OVER,   // tor_data.dat beside a killed writer's copy
};

struct KillCase {
    const char* what;
    Bytes before;     // the data file at the start
    char command;     // S, L or D on the open file; i, d or r: records import, delete, rename
    const char* name; // the name the command acts on
    Bytes current;    // current_record for a store; the engines file for an import
    Bytes after;      // the data file once the command has finished
    Lying lying = Lying::PLAIN;
};

constexpr const char* IMPORTED = "in.json";
constexpr const char* LINKED_FILE = "library/engines.dat";
constexpr const char* OTHER_LINK = "other.dat";
const std::string LEFT_OVER_COPY = replacement_copy_name(ENGINE_DATA_FILE, "dead0001");

bool on_open_file(const KillCase& c) {
    return c.command == 'S' || c.command == 'L' || c.command == 'D';
}
// An import into a folder with no data file: a kill must leave none, or the whole new set.
bool starts_without_a_file(const KillCase& c) {
    return c.command == 'i' && c.before.empty();
}
// The batch delete and rename find nothing to do once done: run again, they refuse.
bool runs_again_after_the_new_set(const KillCase& c) {
    return c.command != 'd' && c.command != 'r';
}

const KillCase* running_case = nullptr;
EngineFile child_file; // the child's open data file

// A records command run in this process, as the command line would; exits with its status.
[[noreturn]] void run_records_command(const KillCase& c) {
    RecordsOptions options;
    options.import_path = IMPORTED;
    options.name = c.name;
    options.new_name = "Renamed";
    int status = c.command == 'i'   ? run_records_import(options)
                 : c.command == 'd' ? run_records_delete(options)
                                    : run_records_rename(options);
    std::fflush(stdout);
    _exit(status);
}

// Runs the case's command on the open data file, saying nothing.
void run_command(const KillCase& c) {
    if (!on_open_file(c)) run_records_command(c);
    EngineRecord current_record{};
    if (!c.current.empty()) decode_record(c.current.data(), current_record);
    engine_file_command(child_file, current_record, c.name, c.command, ENGINE_DATA_FILE,
                        ENGINE_TEMP_FILE);
    engine_file_command(child_file, current_record, "", 'X', ENGINE_DATA_FILE, "");
}

// The dialogues' open; a records command opens the file itself.
void open_data_file(const KillCase& c) {
    EngineRecord unused{};
    child_file = EngineFile{};
    if (on_open_file(c)) engine_file_command(child_file, unused, "", 'I', ENGINE_DATA_FILE, "");
}

// The child: opens the file, stops for the tracer, runs the command.
void traced_body(void*) {
    open_data_file(*running_case);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(122);
    raise(SIGSTOP);
    run_command(*running_case);
}

void plain_body(void*) {
    open_data_file(*running_case);
    run_command(*running_case);
}

struct TracedRun {
    int points = 0; // kill points passed (all of them when not killed)
    bool killed = false;
    int status = 0; // wait status when not killed
};

// Runs the case in dir under the tracer and kills the child at kill point kill_at (from 1), or
// never when kill_at is 0.
TracedRun run_traced(const std::string& dir, int kill_at) {
    std::fflush(stdout);
    std::fflush(stderr);
    TracedRun run;
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        traced_body(nullptr);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) { // the child never got as far as its stop
        run.status = status;
        return run;
    }
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int signal_to_pass = 0;
    long entered = -1; // the call of the last entry stop
    for (;;) {
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(long{signal_to_pass}));
        signal_to_pass = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            run.status = status;
            return run;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) { // a signal for the child, not a call
            signal_to_pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) entered = static_cast<long>(info.entry.nr);
        if (changes_no_file(entered)) continue;
        if (++run.points == kill_at) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.killed = true;
            return run;
        }
    }
}

// An engines file of the records' names and dimensions.
Bytes engines_file(std::initializer_list<Bytes> records) {
    std::string text = "{\"engines\": [";
    for (const Bytes& bytes : records) {
        EngineRecord record;
        decode_record(bytes.data(), record);
        text += std::string(text.back() == '[' ? "" : ",") + "{\"name\": \"" + record.name +
                "\", \"dimensions\": {";
        for (int k = 0; k < DIMENSION_COUNT; ++k) {
            char number[40];
            std::snprintf(number, sizeof number, "%.17g", dimension(record.dimensions, k));
            text += std::string(k ? ", " : "") + "\"" + DIMENSIONS[k].name + "\": " + number;
        }
        text += "}}";
    }
    text += "]}\n";
    return Bytes(text.begin(), text.end());
}

// The cases of the new paths: the batch commands, links, a killed writer's copy.
std::vector<KillCase> new_path_cases() {
    Bytes a = fault_record("Atlantic", 1.0), b = fault_record("Boxpok", 2.0),
          c = fault_record("Castle", 3.0), b9 = fault_record("Boxpok", 9.0),
          n = fault_record("Newton", 5.0), renamed = b;
    std::memset(renamed.data(), 0, ENGINE_NAME_SIZE);
    std::memcpy(renamed.data(), "Renamed", 7);
    return {
        {"records import over one and beside it", join({a, b, c}), 'i', "", engines_file({b9, n}),
         join({a, b9, c, n})},
        {"records import into a folder without a data file",
         {},
         'i',
         "",
         engines_file({n, b}),
         join({n, b})},
        {"records delete of the middle", join({a, b, c}), 'd', "Boxpok", {}, join({a, c})},
        {"records rename", join({a, b, c}), 'r', "Boxpok", {}, join({a, renamed, c})},
        {"store of a new name through a link", join({a, b}), 'S', "Newton", n, join({a, b, n}),
         Lying::LINKED},
        {"delete through a link", join({a, b, c}), 'D', "Boxpok", {}, join({a, c}), Lying::LINKED},
        {"store over a record of a hard-linked file", join({a, b, c}), 'S', "Boxpok", b9,
         join({a, b9, c}), Lying::HARD_LINKED},
        {"delete beside a killed writer's copy",
         join({a, b, c}),
         'D',
         "Atlantic",
         {},
         join({b, c}),
         Lying::LEFT_OVER},
    };
}

std::vector<KillCase> kill_cases() {
    Bytes a = fault_record("Atlantic", 1.0), b = fault_record("Boxpok", 2.0),
          c = fault_record("Castle", 3.0), b9 = fault_record("Boxpok", 9.0),
          n = fault_record("Newton", 5.0), empty(ENGINE_RECORD_SIZE, 0);
    std::memcpy(empty.data(), "Zero", 4);
    Bytes tail(b.begin(), b.begin() + 100);
    Bytes unterminated = fault_record(std::string(30, 'Q'), 4.0);
    Bytes terminated = unterminated;
    terminated[29] = '\0'; // a store writes the name back with its terminator
    Bytes many = numbered_records(1000);
    Bytes many_last_changed = many;
    std::memcpy(many_last_changed.data() + 999 * ENGINE_RECORD_SIZE + 30, b9.data() + 30, 192);
    Bytes last_of_many(many.end() - ENGINE_RECORD_SIZE, many.end());
    Bytes last_changed(many_last_changed.end() - ENGINE_RECORD_SIZE, many_last_changed.end());
    Bytes many_without_first(many.begin() + ENGINE_RECORD_SIZE, many.end());
    Bytes many_without_middle = many;
    many_without_middle.erase(many_without_middle.begin() + 500 * ENGINE_RECORD_SIZE,
                              many_without_middle.begin() + 501 * ENGINE_RECORD_SIZE);
    return {
        {"store over a record", join({a, b, c}), 'S', "Boxpok", b9, join({a, b9, c})},
        {"store over a name without a terminator", join({a, unterminated}), 'S',
         "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQ", unterminated, join({a, terminated})},
        {"delete beside a name without a terminator",
         join({unterminated, b, c}),
         'D',
         "Boxpok",
         {},
         join({unterminated, c})},
        {"store of a new name", join({a, b, c}), 'S', "Newton", n, join({a, b, c, n})},
        {"store over a stray tail", join({a, c, tail}), 'S', "Newton", n, join({a, c, n})},
        {"store into an empty file", {}, 'S', "Newton", n, n},
        {"load of a new name", join({a, b}), 'L', "Zero", {}, join({a, b, empty})},
        {"delete of the middle", join({a, b, c}), 'D', "Boxpok", {}, join({a, c})},
        {"delete of the only record", b, 'D', "Boxpok", {}, {}},
        {"delete leaving out a tail", join({a, b, tail}), 'D', "Atlantic", {}, b},
        {"store over the last of 1000", many, 'S', "Engine 0999", last_changed, many_last_changed},
        {"store of a new name after 1000", many, 'S', "Newton", n, join({many, n})},
        {"delete of the first of 1000", many, 'D', "Engine 0000", {}, many_without_first},
        {"delete of the middle of 1000", many, 'D', "Engine 0500", {}, many_without_middle},
    };
}

// Copies of a replacement anywhere in the folder.
int copies_in(const std::string& dir) {
    int copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(dir)))
        copies += entry.path().filename().string().find(".vg-copy-") != std::string::npos;
    return copies;
}

class KillPointsTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "valvegear-kill-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override { fs::remove_all(directory); }
    // A fresh copy of the case's starting file, lying as the case says, nothing else.
    void start_over(const KillCase& c) {
        for (const auto& entry : fs::directory_iterator(directory))
            fs::remove_all(entry.path());
        const std::string data = directory + "/" + ENGINE_DATA_FILE;
        if (c.command == 'i') put_file(directory + "/" + IMPORTED, c.current);
        if (starts_without_a_file(c)) return;
        if (c.lying == Lying::LINKED) {
            fs::create_directory(directory + "/library");
            put_file(directory + "/" + LINKED_FILE, c.before);
            fs::create_symlink(LINKED_FILE, data);
            return;
        }
        put_file(data, c.before);
        if (c.lying == Lying::HARD_LINKED) fs::create_hard_link(data, directory + "/" + OTHER_LINK);
        if (c.lying == Lying::LEFT_OVER) put_file(directory + "/" + LEFT_OVER_COPY, c.after);
    }
    // What lies beside the data file must be as the case left it.
    void expect_lying_kept(const KillCase& c) {
        const std::string data = directory + "/" + ENGINE_DATA_FILE;
        if (c.lying == Lying::LINKED) {
            EXPECT_TRUE(fs::is_symlink(data));
        }
        if (c.lying == Lying::HARD_LINKED) {
            EXPECT_EQ(get_file(directory + "/" + OTHER_LINK), get_file(data));
        }
    }
    std::string directory;
};

TEST_F(KillPointsTest, EveryKillLeavesTheOldOrTheNewRecords) {
    int total_points = 0, total_old = 0, total_new = 0, left_copies = 0;
    std::vector<KillCase> cases = kill_cases();
    for (KillCase& c : new_path_cases())
        cases.push_back(std::move(c));
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.what);
        running_case = &c;
        const std::string data = directory + "/" + ENGINE_DATA_FILE;

        start_over(c);
        TracedRun whole = run_traced(directory, 0);
        ASSERT_FALSE(whole.killed);
        ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.status;
        ASSERT_EQ(get_file(data), c.after) << "the command itself does not give the new records";
        ASSERT_GT(whole.points, 3);

        for (int point = 1; point <= whole.points; ++point) {
            SCOPED_TRACE("killed at point " + std::to_string(point) + " of " +
                         std::to_string(whole.points));
            start_over(c);
            TracedRun run = run_traced(directory, point);
            ASSERT_TRUE(run.killed);
            Bytes left = get_file(data);
            bool old_set = left == c.before, new_set = left == c.after;
            EXPECT_TRUE(old_set || new_set) << "the data file holds " << left.size() << " bytes";
            if (starts_without_a_file(c)) {
                EXPECT_TRUE(new_set || !fs::exists(data)) << "a kill left an empty data file";
            }
            total_old += old_set;
            total_new += new_set && !old_set;
            left_copies += copies_in(directory) - (c.lying == Lying::LEFT_OVER &&
                                                   fs::exists(directory + "/" + LEFT_OVER_COPY));
            expect_lying_kept(c);

            // the same command again, on whatever the kill left behind, finishes the job and
            // removes the copy a kill left
            if (old_set || runs_again_after_the_new_set(c)) {
                int status = run_in_child(
                    directory, "/dev/null", [](void*) { plain_body(nullptr); }, nullptr);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            }
            EXPECT_EQ(get_file(data), c.after) << "after the command was run again";
            EXPECT_EQ(copies_in(directory), 0) << "a copy is left beside the data file";
            expect_lying_kept(c);
        }
        total_points += whole.points;
    }
    // NOTE: a kill between the copy's creation and its rename leaves the copy beside the data
    // file; the next writer removes it, and it is counted here only to be seen.
    std::printf("kill points: %d (old set left %d times, new set %d times; %d unfinished copies)\n",
                total_points, total_old, total_new, left_copies);
}

} // namespace
