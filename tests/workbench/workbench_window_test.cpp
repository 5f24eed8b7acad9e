// tests/workbench/workbench_window_test.cpp: the real workbench window under Xvfb, driven by
// xdotool: the backset typed into its field moves the cut-off curves, Ctrl+S stores the engine
// as the import would, and the layout goes to the config folder; the settings past the link
// slot's end are shaded behind the curves. Skipped without Xvfb,
// xdotool, ImageMagick's import or OpenGL. Every step waits for the window to answer, up to a
// deadline generous enough for a loaded machine, and no step waits without one.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"
#include "support/x_server.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 800;
constexpr int ANSWER_S = 20;  // for the window to draw a frame after an action, however loaded
constexpr int MOVE_S = 60;    // for the curves to move once the value is typed
constexpr int BUDGET_S = 200; // for the whole test, within the test runner's limit
// NOTE: every X tool runs under a time limit, so that a stuck server or window cannot hang the test
constexpr const char* WINDOW =
    "\"$(timeout 10 xdotool search --name 'valvegear workbench' | head -1)\"";

using Clock = std::chrono::steady_clock;

pid_t spawn_shell(const std::string& command) {
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    return pid;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Keys pressed in the focused window, as xdotool names them.
bool press(const std::string& keys) {
    return std::system(("timeout 10 xdotool key " + keys).c_str()) == 0;
}
bool type(const std::string& text) {
    return std::system(("timeout 10 xdotool type " + text).c_str()) == 0;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool shoot(const std::string& path, Picture& picture) {
    std::string command = std::string("timeout 10 import -window ") + WINDOW + " " +
                          shell_quote(path) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::string error;
    return read_png_rgb(path, picture.width, picture.height, picture.rgb, error);
}

// Screenshots until one satisfies done, for seconds at most and never past end; picture is the
// last one taken.
template <class Done>
bool poll(const std::string& path, Picture& picture, int seconds, Clock::time_point end,
          Done done) {
    end = std::min(end, Clock::now() + std::chrono::seconds(seconds));
    for (; Clock::now() < end; sleep_ms(100))
        if (shoot(path, picture) && done(picture)) return true;
    return false;
}

// Pixels of exactly this colour in the top of the right column, where the cut-off curves are.
std::set<int> curve_pixels(const Picture& p, uint8_t r, uint8_t g, uint8_t b) {
    std::set<int> at;
    for (int y = 0; y < p.height * 35 / 100; ++y)
        for (int x = p.width * 65 / 100; x < p.width; ++x) {
            const uint8_t* px = &p.rgb[static_cast<size_t>(3 * (y * p.width + x))];
            if (px[0] == r && px[1] == g && px[2] == b) at.insert(y * p.width + x);
        }
    return at;
}

size_t differing(const std::set<int>& a, const std::set<int>& b) {
    size_t n = 0;
    for (int v : a)
        n += b.count(v) == 0;
    for (int v : b)
        n += a.count(v) == 0;
    return n;
}

struct Curves {
    std::set<int> head, crank; // cut-off of either end
};
Curves curves_of(const Picture& p) {
    return {curve_pixels(p, 240, 140, 50), curve_pixels(p, 70, 150, 245)};
}

bool drawn(const Curves& c) {
    return c.head.size() > 150 && c.crank.size() > 150;
}

bool moved(const Curves& from, const Curves& to) {
    return drawn(to) && differing(from.head, to.head) > 100 &&
           differing(from.crank, to.crank) > 100;
}

// The data file that `records import` makes of a copy of the examples with the Atlantic's
// backset set to 5 degrees.
std::string imported_with_backset(const std::string& dir, const std::string& examples) {
    fs::copy_file(examples, dir + "/imported.dat");
    ProgramRun run =
        run_valvegear(dir, "records export Atlantic -o atlantic.json --data imported.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    nlohmann::json doc = nlohmann::json::parse(read_file_bytes(dir + "/atlantic.json"));
    doc["engines"][0]["dimensions"]["link_backset_angle"] = 5.0;
    std::ofstream(dir + "/atlantic.json") << doc.dump();
    run = run_valvegear(dir, "records import atlantic.json --data imported.dat");
    EXPECT_EQ(run.status, 0) << run.err;
    return read_file_bytes(dir + "/imported.dat");
}

class WorkbenchWindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (workbench > 0) end_process(workbench, SIGTERM, 10);
        if (xvfb > 0) end_process(xvfb, SIGTERM, 10);
    }

    // Tab to the seventh field, the backset, and type 5 degrees over its 3, each action once the
    // window has drawn a frame after the last; true once the curves have moved away from those of
    // start. Keys queue in order, and those for a field wait in the window until it has the
    // keyboard. What took how long goes to trace.
    bool type_backset(const std::string& dir, const Curves& start, std::string& trace) {
        Picture last, now;
        auto changed = [&](const Picture& p) { return p.rgb != last.rgb; };
        auto step = [&, begun = Clock::now()](const char* what, bool done) mutable {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
            trace += std::string(what) + (done ? " " : " (no answer) ") +
                     std::to_string(ms.count()) + " ms; ";
            begun = Clock::now();
            last = now;
            return done;
        };
        if (!shoot(dir + "/typing.png", last) || !press("--delay 30 Tab Tab Tab Tab Tab Tab Tab"))
            return false;
        step("Tabs", poll(dir + "/typing.png", now, ANSWER_S, budget_end, changed));
        if (!type("5")) return false;
        step("5", poll(dir + "/typing.png", now, ANSWER_S, budget_end, changed));
        if (!press("Return")) return false;
        return step("curves moved",
                    poll(dir + "/after.png", now, MOVE_S, budget_end,
                         [&](const Picture& p) { return moved(start, curves_of(p)); }));
    }

    Clock::time_point budget_end = Clock::now() + std::chrono::seconds(BUDGET_S);
    pid_t xvfb = -1;
    pid_t workbench = -1;
};

// Pixels of the amber shade over the dark plot in the top of the right column: a warm tint,
// darker than any curve.
size_t shaded_pixels(const Picture& p) {
    size_t n = 0;
    for (int y = 0; y < p.height * 35 / 100; ++y)
        for (int x = p.width * 65 / 100; x < p.width; ++x) {
            const uint8_t* px = &p.rgb[static_cast<size_t>(3 * (y * p.width + x))];
            n += px[0] >= px[1] + 12 && px[1] >= px[2] + 12 && px[0] < 140;
        }
    return n;
}

TEST_F(WorkbenchWindowTest, SettingsPastTheSlotsEndAreShadedBehindTheCurves) {
#ifndef VALVEGEAR_WORKBENCH_BINARY
    GTEST_SKIP() << "the workbench is not built (no libimgui-dev or OpenGL)";
#else
    if (!have_tool("Xvfb") || !have_tool("import")) GTEST_SKIP() << "Xvfb or import missing";
    const std::string dir = make_temp_dir();
    XServer server = start_x_server(dir, "1280x800x24", ANSWER_S);
    xvfb = server.pid;
    if (server.display.empty()) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", server.display.c_str(), 1);
    fs::copy_file(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat",
                  dir + "/tor_data.dat");
    // the Mogul's die reaches a 3.0 slot's end at 8.1 degrees forward: beyond it, and as far
    // back, the sweep from -20 to 20 degrees is shaded; without a slot nothing is
    size_t shaded[2] = {0, 0};
    for (int with_slot : {1, 0}) {
        workbench = spawn_shell(
            "cd " + shell_quote(dir) + " && XDG_CONFIG_HOME=" + shell_quote(dir + "/config") +
            " ASAN_OPTIONS=detect_leaks=0 exec " + shell_quote(VALVEGEAR_WORKBENCH_BINARY) +
            " Mogul --data tor_data.dat --width 1280 --height 800" +
            (with_slot ? " --link-slot 3" : "") + " >out.txt 2>err.txt");
        ASSERT_GT(workbench, 0);
        if (std::system("timeout 30 xdotool search --sync --name 'valvegear workbench' "
                        ">/dev/null") != 0) {
            int status = end_process(workbench, SIGTERM, ANSWER_S);
            workbench = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
                GTEST_SKIP() << read_file_bytes(dir + "/err.txt");
            FAIL() << "no window: " << read_file_bytes(dir + "/err.txt");
        }
        Picture last, shot;
        ASSERT_TRUE(poll(dir + "/shot.png", shot, MOVE_S, budget_end, [&](const Picture& p) {
            bool same = p.rgb == last.rgb && drawn(curves_of(p));
            last = p;
            return same;
        })) << "no curves drawn";
        shaded[with_slot] = shaded_pixels(shot);
        end_process(workbench, SIGTERM, ANSWER_S);
        workbench = -1;
    }
    EXPECT_GT(shaded[1], 10000u); // some 30000 pixels: a third of two plots' boxes
    EXPECT_LT(shaded[0], 3000u);  // the curves' own edges only
#endif
}

TEST_F(WorkbenchWindowTest, TheBacksetMovesTheCurvesAndCtrlSStoresItAsTheImportWould) {
#ifndef VALVEGEAR_WORKBENCH_BINARY
    GTEST_SKIP() << "the workbench is not built (no libimgui-dev or OpenGL)";
#endif
#ifdef __SANITIZE_ADDRESS__
    // under the sanitizers a frame of software OpenGL takes so long that typed keys are lost
    GTEST_SKIP() << "the real window is driven in the plain build only";
#endif
    if (!have_tool("Xvfb") || !have_tool("xdotool") || !have_tool("import"))
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    // the server takes the first free display itself: a number chosen here could be taken by
    // another run between the choice and the server's start
    const std::string dir = make_temp_dir();
    XServer server = start_x_server(dir, "1600x1000x24", ANSWER_S);
    xvfb = server.pid;
    if (server.display.empty()) GTEST_SKIP() << "Xvfb did not start";
    const std::string name = server.display;
    setenv("DISPLAY", name.c_str(), 1);

    const std::string examples = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
    fs::create_directories(dir + "/work");
    fs::copy_file(examples, dir + "/work/tor_data.dat");
    // through the main program, which hands over to the workbench beside it
    workbench = spawn_shell("cd " + shell_quote(dir + "/work") +
                            " && XDG_CONFIG_HOME=" + shell_quote(dir + "/config") +
                            " ASAN_OPTIONS=detect_leaks=0 exec " + shell_quote(VALVEGEAR_BINARY) +
                            " workbench Atlantic >../out.txt 2>../err.txt");
    ASSERT_GT(workbench, 0);
    int found =
        std::system(("timeout 30 xdotool search --sync --name 'valvegear workbench' >/dev/null && "
                     "timeout 10 xdotool windowsize " +
                     std::string(WINDOW) + " " + std::to_string(WIDTH) + " " +
                     std::to_string(HEIGHT) + " && timeout 10 xdotool windowfocus --sync " + WINDOW)
                        .c_str());
    int status = 0;
    if (found != 0 && waitpid(workbench, &status, WNOHANG) == workbench) {
        workbench = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
            GTEST_SKIP() << read_file_bytes(dir + "/err.txt");
        FAIL() << "the workbench ended: " << read_file_bytes(dir + "/err.txt");
    }
    ASSERT_EQ(found, 0) << read_file_bytes(dir + "/err.txt");

    // the first answer of the worker drawn, and nothing changing any more
    Picture before, last;
    ASSERT_TRUE(poll(dir + "/before.png", before, MOVE_S, budget_end, [&](const Picture& p) {
        bool same = p.rgb == last.rgb && drawn(curves_of(p));
        last = p;
        return same;
    })) << "no curves drawn";
    ASSERT_EQ(before.width, WIDTH);
    const Curves start = curves_of(before);

    // typed keys that went astray are typed again from the start: no field has the keyboard
    // after Return, and 5 over the backset is 5 however often it is typed
    bool typed = false;
    std::string trace;
    for (int attempt = 0; attempt < 3 && !typed && Clock::now() < budget_end; ++attempt)
        typed = type_backset(dir, start, trace);
    ASSERT_TRUE(typed) << "the cut-off curves did not move: " << trace;
    Picture after;
    ASSERT_TRUE(shoot(dir + "/after.png", after));
    EXPECT_GT(curves_of(after).head.size(), 150u);

    const std::string expected = imported_with_backset(dir, examples);
    ASSERT_TRUE(press("ctrl+s"));
    for (auto end = std::min(budget_end, Clock::now() + std::chrono::seconds(ANSWER_S));
         read_file_bytes(dir + "/work/tor_data.dat") != expected && Clock::now() < end;)
        sleep_ms(100);
    EXPECT_EQ(read_file_bytes(dir + "/work/tor_data.dat"), expected);

    // a signal ends it at once; the layout is kept in the config folder, not beside the data
    status = end_process(workbench, SIGTERM, ANSWER_S);
    workbench = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file_bytes(dir + "/err.txt");
    EXPECT_TRUE(fs::exists(dir + "/config/valvegear/workbench.ini"));
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir + "/work"))
        beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"tor_data.dat"});
}

} // namespace
