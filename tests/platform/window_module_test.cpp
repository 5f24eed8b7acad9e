// tests/platform/window_module_test.cpp: the window module, and SDL2 with it, loads only when a
// window is asked for, and the picture module, and Cairo with it, only when a picture is drawn;
// without a display or without a module the failure says which.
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
constexpr const char* PICTURE_MODULE = "valvegear-pictures.so";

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
    const struct {
        const char* arguments;
        bool picture; // draws a print picture: the picture module and Cairo load, nothing else
    } commands[] = {
        {"calc Mogul --angle 20", false},
        {"sweep Atlantic --from 0 --to 10 --step 5", false},
        {"sweep Atlantic --from 0 --to 10 --step 5 --plot plot.png", true},
        {"render Paci --angle 15 --screen summary -o summary.png", false},
        {"records list", false},
        {"--headless --keys keys --shots shots", false},
        {"diagram Atla --kind oval --angles 20 -o oval.svg", true},
        {"drawing Atla --angle 20 -o gear.dxf", true},
        {"animate Atla --angle 20 --frames 2 -o turn.gif", true},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_with(dir, std::string(UNSERVED_DISPLAY) + " LD_DEBUG=files",
                                  VALVEGEAR_BINARY, c.arguments);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_FALSE(loaded(run, MODULE));
        EXPECT_FALSE(loaded(run, "libSDL2"));
        EXPECT_EQ(loaded(run, PICTURE_MODULE), c.picture);
        EXPECT_EQ(loaded(run, "libcairo"), c.picture);
    }
    // the control: asking for a window loads both, and no picture module
    ProgramRun window =
        run_with(dir, std::string(UNSERVED_DISPLAY) + " LD_DEBUG=files", VALVEGEAR_BINARY, "");
    EXPECT_EQ(window.status, 1);
    EXPECT_TRUE(loaded(window, MODULE));
    EXPECT_TRUE(loaded(window, "libSDL2"));
    EXPECT_FALSE(loaded(window, PICTURE_MODULE));
    EXPECT_FALSE(loaded(window, "libcairo"));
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

// The picture module is looked for as the window module is; without it a picture command says
// so, ends with status 1 and writes nothing.
TEST(PictureModule, FoundBesideTheProgramOrWhereInstalled) {
    enum class File { NONE, EMPTY, WINDOW_MODULE, REAL };
    const struct {
        const char* layout; // where the module goes, relative to bin/
        File file;
        const char* message; // what follows "cannot write the diagram d.svg: ", "" for none
    } cases[] = {
        {"", File::NONE, "the picture module is missing (looked for "},
        {"", File::EMPTY, "cannot load the picture module: "},
        {"", File::WINDOW_MODULE, "the picture module "},
        {"", File::REAL, ""},
        {"../lib/valvegear/", File::REAL, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(static_cast<int>(c.file)));
        std::string dir = make_temp_dir();
        fs::copy_file(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat",
                      dir + "/tor_data.dat");
        fs::create_directories(dir + "/bin");
        fs::copy_file(VALVEGEAR_BINARY, dir + "/bin/valvegear");
        fs::path place = fs::path(dir) / "bin" / c.layout / PICTURE_MODULE;
        fs::create_directories(place.parent_path());
        if (c.file == File::EMPTY) std::ofstream(place.string()).put('\n');
        if (c.file == File::WINDOW_MODULE) fs::copy_file(VALVEGEAR_WINDOW_MODULE, place);
        if (c.file == File::REAL) fs::copy_file(VALVEGEAR_PICTURE_MODULE, place);
        ProgramRun run = run_with(dir, UNSERVED_DISPLAY, dir + "/bin/valvegear",
                                  "diagram Atla --kind oval --angles 20 -o d.svg");
        if (*c.message == '\0') {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(read_file_bytes(dir + "/d.svg").rfind("<?xml", 0), 0u);
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind(std::string("valvegear: cannot write the diagram d.svg: ") +
                                        c.message,
                                    0),
                      0u)
                << run.err;
            EXPECT_FALSE(fs::exists(dir + "/d.svg"));
        }
        fs::remove_all(dir);
    }
}

} // namespace
