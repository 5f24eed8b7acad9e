// tests/platform/window_module_test.cpp: the window module, and SDL2 with it, loads only when a
// window is asked for; without a display or without the module the failure says which.
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

// A display that nobody serves: the window tests pick theirs from 87 to 139.
constexpr const char* UNSERVED_DISPLAY = "DISPLAY=:999 WAYLAND_DISPLAY= SDL_VIDEODRIVER=";
constexpr const char* NO_DISPLAY = "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
constexpr const char* MODULE = "valvegear-window.so";

// Runs program with arguments in dir under env settings; the loader's file log goes to
// standard error with LD_DEBUG=files.
ProgramRun run_with(const std::string& dir, const std::string& env, const std::string& program,
                    const std::string& arguments) {
    std::string command = "cd " + shell_quote(dir) + " && env " + env + " " + shell_quote(program) +
                          " " + arguments + " </dev/null >.stdout 2>.stderr";
    int raw = std::system(command.c_str());
    ProgramRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file_bytes(dir + "/.stdout"),
                   read_file_bytes(dir + "/.stderr")};
    fs::remove(dir + "/.stdout");
    fs::remove(dir + "/.stderr");
    return run;
}

bool loaded(const ProgramRun& run, const std::string& library) {
    return run.err.find(library) != std::string::npos;
}

const std::string GRAPHICS_ERROR = "Graphics error: Graphics hardware not detected: ";

TEST(WindowModule, BatchCommandsAndTheHeadlessRunNeverLoadIt) {
    std::string dir = make_temp_dir();
    fs::copy_file(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat",
                  dir + "/tor_data.dat");
    std::ofstream(dir + "/keys") << "Atla<Enter>Y\nN\nN\n20<Enter>\n<Space>\n2<Space>\n6";
    const std::string commands[] = {
        "calc Mogul --angle 20",
        "sweep Atlantic --from 0 --to 10 --step 5 --plot plot.png",
        "render Paci --angle 15 --screen summary -o summary.png",
        "records list",
        "--headless --keys keys --shots shots",
    };
    for (const std::string& arguments : commands) {
        ProgramRun run = run_with(dir, std::string(UNSERVED_DISPLAY) + " LD_DEBUG=files",
                                  VALVEGEAR_BINARY, arguments);
        EXPECT_EQ(run.status, 0) << arguments << "\n" << run.out;
        EXPECT_FALSE(loaded(run, MODULE)) << arguments;
        EXPECT_FALSE(loaded(run, "libSDL2")) << arguments;
    }
    // the control: asking for a window loads both
    ProgramRun window =
        run_with(dir, std::string(UNSERVED_DISPLAY) + " LD_DEBUG=files", VALVEGEAR_BINARY, "");
    EXPECT_EQ(window.status, 1);
    EXPECT_TRUE(loaded(window, MODULE));
    EXPECT_TRUE(loaded(window, "libSDL2"));
    fs::remove_all(dir);
}

// No display at all: the message names it and what to do, nothing is loaded, nothing else said.
TEST(WindowModule, NoDisplayIsNamedBeforeAnythingLoads) {
    std::string dir = make_temp_dir();
    ProgramRun run =
        run_with(dir, std::string(NO_DISPLAY) + " LD_DEBUG=files", VALVEGEAR_BINARY, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.out,
        GRAPHICS_ERROR +
            "no display to open: DISPLAY is not set (use --headless --keys FILE, or run under "
            "xvfb-run)\nPress any key to halt:");
    EXPECT_FALSE(loaded(run, MODULE));
    EXPECT_EQ(run.err.find("XDG_RUNTIME_DIR"), std::string::npos) << run.err;
    fs::remove_all(dir);
}

// The module is looked for beside the program (the build folder), then in ../lib/valvegear
// (installed); a missing or foreign one is a graphics error that says so.
TEST(WindowModule, FoundBesideTheProgramOrWhereInstalled) {
    std::string module = VALVEGEAR_WINDOW_MODULE;
    struct Case {
        const char* layout; // where the module goes, relative to bin/
        bool real;          // the real module, or an empty file
        const char* message;
    } cases[] = {
        {nullptr, true, "the window module is missing (looked for "},
        {"", false, "cannot load the window module: "},
        {"", true, "cannot open the display (DISPLAY=:999): "},
        {"../lib/valvegear/", true, "cannot open the display (DISPLAY=:999): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string dir = make_temp_dir();
        fs::create_directories(dir + "/bin");
        fs::copy_file(VALVEGEAR_BINARY, dir + "/bin/valvegear");
        if (c.layout) {
            fs::path place = fs::path(dir) / "bin" / c.layout / MODULE;
            fs::create_directories(place.parent_path());
            if (c.real)
                fs::copy_file(module, place);
            else
                std::ofstream(place.string()).put('\n');
        }
        ProgramRun run = run_with(dir, UNSERVED_DISPLAY, dir + "/bin/valvegear", "");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind(GRAPHICS_ERROR + c.message, 0), 0u) << run.out;
        fs::remove_all(dir);
    }
}

} // namespace
