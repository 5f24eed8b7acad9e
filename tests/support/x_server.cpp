// Test support: a virtual X server of the test's own, and programs run against it with a time
// limit. Needs the shell, Xvfb and coreutils' timeout.
#include "support/x_server.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/example_engines.h"

using Clock = std::chrono::steady_clock;

bool have_tool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

XServer start_x_server(const std::string& dir, const std::string& screen, int seconds) {
    XServer server;
    // The shell opens descriptor 3 on the display file, where Xvfb writes the number it chose.
    // exec then puts Xvfb in the shell's place, so server.pid is the server's own and end_process
    // signals it directly.
    const std::string command = "exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>" +
                                shell_quote(dir + "/display") + " 2>/dev/null";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    if (posix_spawnp(&server.pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return XServer{};
    for (auto end = Clock::now() + std::chrono::seconds(seconds);
         server.display.empty() && Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        std::string text = read_file_bytes(dir + "/display");
        // The line end shows that the number is complete: "1" may be the start of "12\n", which
        // gives ":12".
        if (!text.empty() && text.back() == '\n')
            server.display = ":" + text.substr(0, text.size() - 1);
    }
    // After a timeout display is empty but pid is still set, so the caller can end the process.
    return server;
}

int end_process(pid_t pid, int signal, int seconds) {
    kill(pid, signal);
    int status = 0;
    // WNOHANG keeps the wait from blocking, so the time limit holds even when the process ignores
    // the signal.
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

ProgramRun run_limited(const std::string& dir, const std::string& environment,
                       const std::string& command, int seconds) {
    // env and timeout take in the first simple command of the fragment; what follows a ; or && in
    // it runs outside both.
    return run_in_folder(dir, "env " + environment + " timeout -s KILL " + std::to_string(seconds) +
                                  " " + command);
}
