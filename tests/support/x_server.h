// Test support: a virtual X server of the test's own, and programs run against it with a time
// limit, so that a window that hangs fails the test instead of the test runner.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/run_program.h"

// True when the tool is on the PATH.
bool have_tool(const char* tool);

// Starts Xvfb on the first free display (the server chooses it: a number chosen here could be
// taken meanwhile); display is ":N", empty when the server did not start within seconds.
struct XServer {
    pid_t pid = -1;
    std::string display;
};
XServer start_x_server(const std::string& dir, const std::string& screen, int seconds);

// Ends a process: a signal, then, when it has not ended within seconds, a kill. Its status.
int end_process(pid_t pid, int signal, int seconds);

// Runs "env <environment> timeout <seconds> <command>" in dir (a shell fragment each), standard
// input empty; status 137 when the time ran out (the command is killed).
ProgramRun run_limited(const std::string& dir, const std::string& environment,
                       const std::string& command, int seconds);
