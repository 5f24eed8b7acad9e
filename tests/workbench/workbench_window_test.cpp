// tests/workbench/workbench_window_test.cpp: the real workbench window under Xvfb, driven by
// xdotool: the backset typed into its field moves the cut-off curves, Ctrl+S stores the engine
// as the import would, and the layout goes to the config folder. Skipped without Xvfb,
// xdotool, ImageMagick's import or OpenGL.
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

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int WIDTH = 1280, HEIGHT = 800;

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t spawn_shell(const std::string& command) {
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    return pid;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool shoot(const std::string& path, Picture& picture) {
    std::string command = "import -window \"$(xdotool search --name 'valvegear workbench' | head -1)\" " +
                          shell_quote(path) + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::string error;
    return read_png_rgb(path, picture.width, picture.height, picture.rgb, error);
}

// The window once it has stopped changing (the worker's answer drawn).
Picture settled(const std::string& path) {
    Picture last, now;
    for (int tries = 0; tries < 60; ++tries) {
        sleep_ms(120);
        if (!shoot(path, now)) continue;
        if (!last.rgb.empty() && now.rgb == last.rgb) return now;
        last = now;
    }
    return now;
}

// Pixels of exactly this colour in the top of the right column, where the cut-off curves are.
std::set<int> curve_pixels(const Picture& p, uint8_t r, uint8_t g, uint8_t b) {
    std::set<int> at;
    for (int y = 0; y < p.height * 35 / 100; ++y)
        for (int x = p.width * 65 / 100; x < p.width; ++x) {
            const uint8_t* px = &p.rgb[3 * (y * p.width + x)];
            if (px[0] == r && px[1] == g && px[2] == b) at.insert(y * p.width + x);
        }
    return at;
}

size_t differing(const std::set<int>& a, const std::set<int>& b) {
    size_t n = 0;
    for (int v : a) n += b.count(v) == 0;
    for (int v : b) n += a.count(v) == 0;
    return n;
}

// The data file that `records import` makes of a copy of the examples with the Atlantic's
// backset set to 5 degrees.
std::string imported_with_backset(const std::string& dir, const std::string& examples) {
    fs::copy_file(examples, dir + "/imported.dat");
    ProgramRun run = run_valvegear(dir, "records export Atlantic -o atlantic.json --data imported.dat");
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
        for (pid_t pid : {workbench, xvfb}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    pid_t xvfb = -1;
    pid_t workbench = -1;
};

TEST_F(WorkbenchWindowTest, TheBacksetMovesTheCurvesAndCtrlSStoresItAsTheImportWould) {
#ifndef VALVEGEAR_WORKBENCH_BINARY
    GTEST_SKIP() << "the workbench is not built (no libimgui-dev or OpenGL)";
#endif
#ifdef __SANITIZE_ADDRESS__
    // under the sanitizers a frame of software OpenGL takes so long that typed keys are lost
    GTEST_SKIP() << "the real window is driven in the plain build only";
#endif
    if (!have("Xvfb") || !have("xdotool") || !have("import")) GTEST_SKIP() << "Xvfb, xdotool or import missing";
    int display = -1;
    for (int n = 141; n < 200 && display < 0; ++n)
        if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") && !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            display = n;
    ASSERT_GE(display, 0);
    const std::string name = ":" + std::to_string(display);
    xvfb = spawn_shell("exec Xvfb " + name + " -screen 0 1600x1000x24 -nolisten tcp 2>/dev/null");
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i) sleep_ms(50);
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) GTEST_SKIP() << "Xvfb did not start";
    setenv("DISPLAY", name.c_str(), 1);

    const std::string dir = make_temp_dir();
    const std::string examples = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
    fs::create_directories(dir + "/work");
    fs::copy_file(examples, dir + "/work/tor_data.dat");
    // through the main program, which hands over to the workbench beside it
    workbench = spawn_shell("cd " + shell_quote(dir + "/work") + " && XDG_CONFIG_HOME=" + shell_quote(dir + "/config") +
                            " ASAN_OPTIONS=detect_leaks=0 exec " + shell_quote(VALVEGEAR_BINARY) +
                            " workbench Atlantic >../out.txt 2>../err.txt");
    ASSERT_GT(workbench, 0);
    int found = std::system(("timeout 20 xdotool search --sync --name 'valvegear workbench' >/dev/null && "
                             "xdotool windowsize \"$(xdotool search --name 'valvegear workbench' | head -1)\" " +
                             std::to_string(WIDTH) + " " + std::to_string(HEIGHT))
                                .c_str());
    int status = 0;
    if (found != 0 && waitpid(workbench, &status, WNOHANG) == workbench) {
        workbench = -1;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 4) GTEST_SKIP() << read_file_bytes(dir + "/err.txt");
        FAIL() << "the workbench ended: " << read_file_bytes(dir + "/err.txt");
    }
    ASSERT_EQ(found, 0) << read_file_bytes(dir + "/err.txt");

    Picture before = settled(dir + "/before.png");
    ASSERT_EQ(before.width, WIDTH);
    std::set<int> head_before = curve_pixels(before, 240, 140, 50);
    std::set<int> crank_before = curve_pixels(before, 70, 150, 245);
    ASSERT_GT(head_before.size(), 150u);
    ASSERT_GT(crank_before.size(), 150u);

    // Tab to the seventh field, the backset, and type 5 degrees over its 3
    ASSERT_EQ(std::system("id=$(xdotool search --name 'valvegear workbench' | head -1) && "
                          "xdotool windowfocus --sync $id && xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Tab && "
                          "sleep 0.3 && xdotool type --delay 30 5 && xdotool key Return"),
              0);
    Picture after = settled(dir + "/after.png");
    std::set<int> head_after = curve_pixels(after, 240, 140, 50);
    std::set<int> crank_after = curve_pixels(after, 70, 150, 245);
    EXPECT_GT(head_after.size(), 150u);
    EXPECT_GT(differing(head_before, head_after), 100u);
    EXPECT_GT(differing(crank_before, crank_after), 100u);

    const std::string stored = read_file_bytes(dir + "/work/tor_data.dat");
    ASSERT_EQ(std::system("xdotool key ctrl+s"), 0);
    for (int i = 0; i < 50 && read_file_bytes(dir + "/work/tor_data.dat") == stored; ++i) sleep_ms(100);
    EXPECT_EQ(read_file_bytes(dir + "/work/tor_data.dat"), imported_with_backset(dir, examples));

    // a signal ends it at once; the layout is kept in the config folder, not beside the data
    kill(workbench, SIGTERM);
    waitpid(workbench, &status, 0);
    workbench = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file_bytes(dir + "/err.txt");
    EXPECT_TRUE(fs::exists(dir + "/config/valvegear/workbench.ini"));
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(dir + "/work")) beside.push_back(entry.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"tor_data.dat"});
}

} // namespace
