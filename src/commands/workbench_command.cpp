// commands/workbench_command.cpp: hands over to valvegear-workbench, found beside the program.
// Needs nothing of the calculation: the workbench reads the data file itself.
#include "commands/workbench_command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char* WORKBENCH_PROGRAM = "valvegear-workbench";
}

std::string workbench_program_path() {
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    // Keeps the slash: "/opt/bin/valvegear" gives "/opt/bin/valvegear-workbench". With no slash,
    // npos + 1 wraps to 0 and the bare name remains.
    return path.substr(0, slash + 1) + WORKBENCH_PROGRAM;
}

int run_workbench_command(const WorkbenchOptions& options) {
    FigureUnits units;
    CheckLimits limits;
    // Read only to refuse bad values before handing over; the workbench receives the text as
    // typed.
    if (!read_figure_options(options.figures, units, limits)) return 1;
    std::string program = workbench_program_path();
    std::vector<std::string> words = {program};
    if (!options.name.empty()) words.push_back(options.name);
    words.insert(words.end(), {"--data", options.data_path});
    const FigureOptions& f = options.figures;
    for (const auto& [option, text] : {std::pair{"--units", &f.units},
                                       {"--link-slot", &f.link_slot},
                                       {"--link-swing-limit", &f.link_swing}})
        if (!text->empty()) words.insert(words.end(), {option, *text});
    // Holds pointers into the strings of words, so words must not change from here until execv.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // execv discards whatever stdio still holds in its buffers, so pending output is written
    // first.
    std::fflush(stdout);
    // Returns only on failure, so the lines below need no test.
    if (!program.empty()) execv(program.c_str(), argv.data());
    std::fprintf(stderr, "valvegear: cannot start the workbench %s: %s\n",
                 program.empty() ? WORKBENCH_PROGRAM : program.c_str(), std::strerror(errno));
    return 1;
}
