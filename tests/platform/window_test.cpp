// tests/platform/window_test.cpp: the real window under Xvfb shows the same pixels as the
// headless screen after the same keys, typed into it with xdotool.  Skipped without Xvfb.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "graphics/field_entry.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/graphics.h"
#include "platform/png_file.h"
#include "support/picture_compare.h"

// Draws one picture and fills one text field twice, first in a real X window on a private Xvfb
// server, then on the headless screen, and compares the results pixel by pixel. In the first round
// the test blocks inside the text field while a child shell finds the window and types with
// xdotool. In the second round the same keys come from a key script. The window is captured into a
// PNG file while it is still the chosen display, so the capture has to come before the switch to
// headless. The fixture keeps the server's process id and stops the server at the end.
extern char** environ;

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Allocations made by this thread until the matching enable call are left out of the leak report,
// so the two calls have to be paired.
void disable_leak_checks() {
    __lsan_disable();
}
void enable_leak_checks() {
    __lsan_enable();
}
#else
void disable_leak_checks() {}
void enable_leak_checks() {}
#endif

// The shell's own lookup sets the exit status, zero when the tool is found. The name goes into the
// command unquoted, so pass plain literals.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program found through PATH and returns without waiting for it; -1 means it could not be
// started. The list must not be empty, since its first entry is the program. The child gets the
// environment as it is at the call, so DISPLAY has to be set beforehand for a child that needs it.
pid_t spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. The others point into the caller's strings,
    // which outlive the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The screen the test draws, then a field typed into: a panel, a dashed line, an arc, text.
std::string draw_and_enter() {
    start_graphics(GRAPHICS_MODE_HIGH);
    Panel panel{};
    fill_panel(panel, 0.05, 0.55, 0.9, 0.4, WHITE, RED);
    set_colour(YELLOW);
    panel_printf(panel, 0.05, 0.9, "ENTER NEW ENGINE NAME");
    set_line_style(USERBIT_LINE, 0xFF18, NORM_WIDTH);
    panel_move_to(panel, 0.05, 0.3);
    panel_line_to(panel, 0.95, 0.1);
    set_line_style(SOLID_LINE, 0xFFFF, NORM_WIDTH);
    panel_arc(panel, 0.5, 0.2, 30, 150, 0.1);
    set_background_colour(LIGHTGRAY);
    set_colour(WHITE);
    // Room for 15 characters and the terminator, matching the field length passed below. The typed
    // text replaces this default: the expected result is "Ab1", not "CastleAb1".
    char name[16] = "Castle";
    enter_text_field(panel, 15, 0.5, 0.6, name);
    present_screen();
    return name;
}

class WindowTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Runs after a skip or a failed assertion too, when no server may have been started.
        // Without the test, kill with -1 would signal every process the user is allowed to signal.
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
    pid_t xvfb = -1;
};

TEST_F(WindowTest, ShowsTheHeadlessPixelsAfterTheSameKeys) {
    if (!have("Xvfb") || !have("xdotool") || !have("import"))
        GTEST_SKIP() << "Xvfb, xdotool or import missing";
    int display = -1;
    // Takes the first display number from 87 to 139 with neither a lock file nor a socket. If
    // there is none, display stays -1 and the assertion below fails.
    for (int n = 87; n < 140 && display < 0; ++n)
        if (!fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            display = n;
    ASSERT_GE(display, 0);
    char name[16];
    std::snprintf(name, sizeof name, ":%d", display);
    xvfb = spawn({"Xvfb", name, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    ASSERT_GT(xvfb, 0);
    // The socket's appearance shows that the server is up. The wait is at most 100 times 50 ms,
    // about five seconds.
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display)))
        GTEST_SKIP() << "Xvfb did not start";
    // Must come before the typist is spawned and the window opened, as both find the server
    // through DISPLAY.
    setenv("DISPLAY", name, 1);

    // the keys, typed once the window is there; then the window's picture
    std::string shot =
        (fs::temp_directory_path() / ("valvegear_window_" + std::to_string(getpid()) + ".png"))
            .string();
    // Started before the window exists, because draw_and_enter blocks this process until Return
    // arrives; search --sync waits for the window to appear. BackSpace takes away the x, and the
    // blank then left at the end is not part of the expected "Ab1".
    pid_t typist = spawn({"sh", "-c",
                          "id=$(xdotool search --sync --name 'Tormane Valvegear' | head -1) && "
                          "xdotool windowfocus --sync $id && sleep 0.3 && "
                          "xdotool type --delay 40 'Ab1 x' && xdotool key BackSpace Return"});
    ASSERT_GT(typist, 0);
    // what the system's display libraries allocate and never free is theirs, not ours
    disable_leak_checks();
    alarm(60); // a window that never gets its keys fails the test instead of hanging it
    clear_key_codes();
    set_window_module_path(VALVEGEAR_WINDOW_MODULE);
    choose_window_display();
    std::string typed = draw_and_enter();
    int typist_status = 0;
    // Reaps the shell, which may still be finishing after its Return was read, before the window
    // is captured.
    waitpid(typist, &typist_status, 0);
    EXPECT_EQ(typed, "Ab1");
    int capture = std::system(
        ("id=$(xdotool search --name 'Tormane Valvegear' | head -1) && import -window $id " + shot +
         " 2>/dev/null")
            .c_str());
    ASSERT_EQ(capture, 0);
    std::vector<uint8_t> window;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(read_png_rgb(shot, width, height, window, error)) << error;
    fs::remove(shot);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);

    // Nothing below waits for the window, so the pending alarm is cancelled; otherwise its signal
    // could still end the process.
    alarm(0);
    choose_headless_display("");
    enable_leak_checks();
    // The typist's keys as codes, with \b for BackSpace and \r for Return.
    set_key_codes("Ab1 x\b\r");
    EXPECT_EQ(draw_and_enter(), "Ab1");
    EXPECT_TRUE(same_pictures(window, screen_rgb(), "window_vs_headless"));
}

} // namespace
