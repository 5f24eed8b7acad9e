// Test support: runs the built valvegear in a folder and captures what it says.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status;      // exit status, or -1 when it did not exit normally
    std::string out; // standard output
    std::string err; // standard error
};

// Runs a shell command line in dir, standard input empty, and captures what it says.
ProgramRun run_in_folder(const std::string& dir, const std::string& command);
// Runs "valvegear <arguments>" (arguments as a shell fragment) in dir, standard input empty.
ProgramRun run_valvegear(const std::string& dir, const std::string& arguments);
// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// Quotes a path or word for the shell.
std::string shell_quote(const std::string& word);
