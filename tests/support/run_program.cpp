// Test support: runs the built valvegear in a folder and captures what it says.
#include "support/run_program.h"

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include "support/example_engines.h"

// Builds a shell line that changes into the folder, runs the command with its output sent to
// .stdout and .stderr there, and then reads both files back and removes them. The folder and the
// program's path are quoted, but the command and its arguments go to the shell as they are, so
// callers quote their own words.
std::string shell_quote(const std::string& word) {
    std::string out = "'";
    // A single quote cannot stand within single quotes, so it closes the string, adds an escaped
    // quote and opens the string again: it's becomes 'it'\''s'.
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ProgramRun run_in_folder(const std::string& dir, const std::string& command) {
    const std::string line =
        "cd " + shell_quote(dir) + " && " + command + " </dev/null >.stdout 2>.stderr";
    int raw = std::system(line.c_str());
    ProgramRun run{};
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_file_bytes(dir + "/.stdout");
    run.err = read_file_bytes(dir + "/.stderr");
    std::remove((dir + "/.stdout").c_str());
    std::remove((dir + "/.stderr").c_str());
    return run;
}

ProgramRun run_valvegear(const std::string& dir, const std::string& arguments) {
    return run_in_folder(dir, shell_quote(VALVEGEAR_BINARY) + " " + arguments);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
