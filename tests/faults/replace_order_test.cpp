// The order in which every writer of the data file reaches the disk, seen by tracing its system
// calls: all the copy's bytes and bits, then the copy's fsync, then the rename over the data
// file, then the fsync of the data file's folder, and nothing written to the copy after its
// fsync. A killed process loses no page cache, so only this order keeps the data file whole
// through a power cut.
//
// NOTE: the calls are traced with ptrace rather than wrapped at link time: the tracer sees the
// calls the C library makes on our behalf (mkostemp's open, a rename through std::filesystem),
// runs the real program as a whole process, and leaves the test program's own calls alone.
// Where tracing is not allowed (a container without ptrace) the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/state.h"
#include "records/data_file.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/record_fixtures.h"
#include "workbench/workbench_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int CANNOT_TRACE = 123; // the child could not be traced: the test is skipped

// What a system call does to a file, or "" for a call passed over.
const char* call_kind(long nr) {
    switch (nr) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_fchmod:
    case SYS_fchown:
        return "change";
    case SYS_fsync:
    case SYS_fdatasync:
        return "fsync";
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
        return "rename";
    case SYS_link:
    case SYS_linkat:
        return "link";
    default:
        return "";
    }
}

std::string link_text(const std::string& path) {
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? "" : std::string(text, static_cast<size_t>(n));
}

// The string at address in the traced thread's memory, read a page's part at a time.
std::string traced_string(pid_t tid, unsigned long long address) {
    int mem = open(("/proc/" + std::to_string(tid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    while (mem >= 0 && text.size() < 4096) {
        char part[256];
        size_t room = 4096 - (address & 4095);
        ssize_t n = pread(mem, part, std::min(sizeof part, room), static_cast<off_t>(address));
        if (n <= 0) break;
        size_t end = strnlen(part, static_cast<size_t>(n));
        text.append(part, end);
        if (end < static_cast<size_t>(n)) break;
        address += static_cast<unsigned long long>(n);
    }
    if (mem >= 0) close(mem);
    return text;
}

// A path argument made absolute against the folder descriptor it is relative to.
std::string traced_path(pid_t tid, long long dirfd, unsigned long long address) {
    std::string path = traced_string(tid, address);
    if (!path.empty() && path[0] == '/') return path;
    std::string proc = "/proc/" + std::to_string(tid);
    std::string base =
        link_text(dirfd == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(dirfd));
    return base + "/" + path;
}

// "kind path" or "kind from to" for a call at its entry stop.
std::string describe_entry(pid_t tid, const __ptrace_syscall_info& info) {
    const char* kind = call_kind(static_cast<long>(info.entry.nr));
    const auto& a = info.entry.args;
    switch (info.entry.nr) {
    case SYS_rename:
    case SYS_link:
        return std::string(kind) + " " + traced_path(tid, AT_FDCWD, a[0]) + " " +
               traced_path(tid, AT_FDCWD, a[1]);
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
        return std::string(kind) + " " + traced_path(tid, static_cast<int>(a[0]), a[1]) + " " +
               traced_path(tid, static_cast<int>(a[2]), a[3]);
    default:
        return std::string(kind) + " " +
               link_text("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(a[0]));
    }
}

// Forks a child that runs body in dir under the tracer; returns the calls that succeeded and
// changed or synced a file, in order, each as "kind path..." with absolute paths. status gets
// the child's wait status.
std::vector<std::string> traced_calls(const std::string& dir, void (*body)(void*), void* context,
                                      int& status) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(CANNOT_TRACE);
        raise(SIGSTOP);
        body(context);
        std::fflush(stdout);
        _exit(0);
    }
    std::vector<std::string> calls;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status)) return calls;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC);
    std::map<pid_t, std::string> entered; // each thread's call between its entry and exit
    ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    for (;;) {
        int got = 0;
        pid_t tid = waitpid(-1, &got, __WALL);
        if (tid < 0) return calls;
        if (WIFEXITED(got) || WIFSIGNALED(got)) {
            if (tid == pid) {
                status = got;
                return calls;
            }
            continue; // a thread of it ended
        }
        int sig = WSTOPSIG(got);
        long signal_to_pass = 0;
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                bool kept = *call_kind(static_cast<long>(info.entry.nr)) != '\0';
                entered[tid] = kept ? describe_entry(tid, info) : "";
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                if (!entered[tid].empty() && info.exit.rval >= 0) calls.push_back(entered[tid]);
                entered[tid].clear();
            }
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            signal_to_pass = sig; // a clone's or exec's event, and a new thread's first stop,
                                  // are the tracer's own
        }
        ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(signal_to_pass));
    }
}

// The calls on target, on the copy renamed over it (named "<copy>") and on its folder, with
// paths relative to dir ("." for dir itself), and runs of changes to one file given once. A
// sync of the folder after another file was renamed in belongs to that file's replacement.
std::vector<std::string> calls_in(const std::vector<std::string>& calls, const std::string& dir,
                                  const std::string& target) {
    const std::string root = fs::canonical(dir).string();
    std::string copy;
    for (const std::string& call : calls) {
        std::string suffix = " " + root + "/" + target;
        if (call.rfind("rename ", 0) == 0 && call.size() > suffix.size() &&
            call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0)
            copy = call.substr(7, call.size() - suffix.size() - 7);
    }
    auto shown = [&](const std::string& path) {
        if (path == copy) return std::string("<copy>");
        if (path == root) return std::string(".");
        if (path.rfind(root + "/", 0) == 0) return path.substr(root.size() + 1);
        return path;
    };
    const fs::path folder = fs::path(target).parent_path();
    const std::vector<std::string> concerned = {"<copy>", target,
                                                folder.empty() ? "." : folder.string()};
    std::vector<std::string> seen;
    bool other_renamed = false; // the last rename was of another file
    for (const std::string& call : calls) {
        if (call.rfind("rename ", 0) == 0)
            other_renamed = shown(call.substr(call.rfind(' ') + 1)) != target;
        if (other_renamed && call.rfind("fsync ", 0) == 0 &&
            shown(call.substr(6)) == (folder.empty() ? "." : folder.string()))
            continue;
        std::istringstream words(call);
        std::string kind, path, text;
        bool of_target = false;
        for (words >> kind, text = kind; words >> path;) {
            std::string word = shown(path);
            text.append(1, ' ').append(word);
            of_target |= std::count(concerned.begin(), concerned.end(), word) > 0;
        }
        if (!of_target) continue; // the terminal, a pipe, another file
        if (seen.empty() || seen.back() != text || kind != "change") seen.push_back(text);
    }
    return seen;
}

// A whole run of the program, its arguments after the program's name.
[[noreturn]] void run_program(void* arguments) {
    auto& words = *static_cast<std::vector<std::string>*>(arguments);
    std::vector<char*> argv{const_cast<char*>(VALVEGEAR_BINARY)};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // the leak checker stops the world by tracing it, which a traced program cannot allow
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    execv(VALVEGEAR_BINARY, argv.data());
    _exit(127);
}

// The interactive program's delete of the Mogul, in this process (its store writes the one
// record in place, and replaces nothing).
void interactive_delete(void*) {
    EngineFile file;
    EngineRecord record{};
    engine_file_command(file, record, "", 'I', ENGINE_DATA_FILE, "");
    engine_file_command(file, record, "Mogul", 'D', ENGINE_DATA_FILE, ENGINE_TEMP_FILE);
    engine_file_command(file, record, "", 'X', ENGINE_DATA_FILE, "");
}

// The workbench's save of a changed Atlantic, in this process.
void workbench_save(void*) {
    Workbench w;
    std::string error;
    if (!open_workbench(w, ENGINE_DATA_FILE, "Atlantic", error)) _exit(2);
    w.dims.stroke += 1;
    if (!save_engine(w, "Atlantic").saved) _exit(3);
}

struct OrderCase {
    const char* what;
    std::vector<std::string> arguments; // a whole run of the program; none for body
    void (*body)(void*);
    const char* target; // the file renamed over, relative to the case's folder
};

std::vector<std::string> durable_replace_of(const std::string& target) {
    fs::path folder = fs::path(target).parent_path();
    return {"change <copy>", "fsync <copy>", "rename <copy> " + target,
            "fsync " + (folder.empty() ? "." : folder.string())};
}

TEST(ReplaceOrder, EveryWriterSyncsTheCopyThenRenamesThenSyncsTheFolder) {
    const std::vector<OrderCase> cases = {
        {"records import", {"records", "import", "new.json"}, run_program, "tor_data.dat"},
        {"records import's sections of the engines",
         {"records", "import", "new.json"},
         run_program,
         "tor_data.sections.json"},
        {"records delete", {"records", "delete", "Mogul"}, run_program, "tor_data.dat"},
        {"records rename",
         {"records", "rename", "Mogul", "Mogul 2-6-0"},
         run_program,
         "tor_data.dat"},
        {"tune --store",
         {"tune", "Mogu", "--vary", "stroke", "--from", "-10", "--to", "10", "--step", "10",
          "--max-evaluations", "10", "--store", "Mogul tuned"},
         run_program,
         "tor_data.dat"},
        {"records import through a link into another folder",
         {"records", "import", "new.json", "--data", "linked.dat"},
         run_program,
         "library/engines.dat"},
        {"the interactive delete", {}, interactive_delete, "tor_data.dat"},
        {"the workbench's save", {}, workbench_save, "tor_data.dat"},
    };
    const std::string examples = VALVEGEAR_SOURCE_DIR "/examples/";
    for (OrderCase c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        fs::create_directory(dir + "/library");
        fs::copy_file(examples + "tor_data.dat", dir + "/tor_data.dat");
        fs::copy_file(examples + "tor_data.dat", dir + "/library/engines.dat");
        fs::create_symlink("library/engines.dat", dir + "/linked.dat");
        std::string engines = read_file_bytes(examples + "engines.json");
        engines.replace(engines.find("\"Atlantic\""), 10, "\"Newton\""); // one more engine
        put_file(dir + "/new.json", Bytes(engines.begin(), engines.end()));
        Bytes before = get_file(dir + "/" + c.target);

        int status = 0;
        std::vector<std::string> calls = traced_calls(dir, c.body, &c.arguments, status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == CANNOT_TRACE)
            GTEST_SKIP() << "system calls cannot be traced here";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_NE(get_file(dir + "/" + c.target), before) << "nothing was stored";
        EXPECT_EQ(calls_in(calls, dir, c.target), durable_replace_of(c.target));
        fs::remove_all(dir);
    }
}

} // namespace
