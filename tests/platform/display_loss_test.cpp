// Tests of a window whose X server goes away (a closed remote session, a logout): the program
// ends promptly with status 1 and says so, touching nothing of the dead connection.
// Skipped without Xvfb and xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "support/example_engines.h"
#include "support/run_program.h"
#include "support/x_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int END_S = 10; // for the program to end once its server has gone

// Each case runs the real program in a folder and on an X server of its own, waits for its window,
// kills the server and then watches how the program ends.
TEST(DisplayLoss, AWindowEndsPromptlyWhenItsXServerGoes) {
    if (!have_tool("Xvfb") || !have_tool("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    struct Case {
        const char* what;
        std::string command; // run in the folder of the data file
        const char* title;   // of its window
        int status;
        const char* says; // on standard error
    } const cases[] = {
        {"the interactive program", shell_quote(VALVEGEAR_BINARY), "Tormane Valvegear", 1,
         "valvegear: the display :"},
#ifdef VALVEGEAR_WORKBENCH_BINARY
        {"the workbench", shell_quote(VALVEGEAR_WORKBENCH_BINARY) + " Atlantic",
         "valvegear workbench", 1, ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = make_temp_dir();
        fs::copy_file(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat",
                      dir + "/tor_data.dat");
        const std::string before = read_file_bytes(dir + "/tor_data.dat");
        XServer server = start_x_server(dir, "1024x768x24", 20);
        if (server.display.empty()) GTEST_SKIP() << "Xvfb did not start";
        // exec puts the program in the shell's place, so the spawned process number is the
        // program's own for waiting and killing. The settings folder is redirected into the test's
        // folder, and leak detection is off so that a leak report cannot change the exit status.
        const std::string line = "cd " + shell_quote(dir) + " && DISPLAY=" + server.display +
                                 " XDG_CONFIG_HOME=" + shell_quote(dir + "/config") +
                                 " ASAN_OPTIONS=detect_leaks=0 exec " + c.command +
                                 " </dev/null >out.txt 2>err.txt";
        const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
        pid_t program = -1;
        ASSERT_EQ(posix_spawnp(&program, "sh", nullptr, nullptr, const_cast<char**>(argv), environ),
                  0);
        // The search blocks until a window with the title appears; timeout bounds it to 30 seconds
        // and then gives a non-zero status.
        const std::string wait = "DISPLAY=" + server.display +
                                 " timeout 30 xdotool search --sync --name '" + c.title +
                                 "' >/dev/null";
        if (std::system(wait.c_str()) != 0) {
            // Both processes are ended before the skip or the failure, since either one leaves the
            // test at once.
            end_process(program, SIGKILL, 1);
            end_process(server.pid, SIGKILL, 1);
            if (read_file_bytes(dir + "/err.txt").find("OpenGL") != std::string::npos)
                GTEST_SKIP() << read_file_bytes(dir + "/err.txt");
            FAIL() << "no window: " << read_file_bytes(dir + "/err.txt");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a frame or two shown
        // SIGKILL cannot be handled, so the server closes nothing in order and the program just
        // finds its connection gone.
        end_process(server.pid, SIGKILL, 5);

        int status = 0;
        bool ended = false;
        // Polls without blocking, about every 20 ms, so a prompt exit ends the wait early and a
        // hung program cannot stall the test beyond the limit.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(END_S);
             !ended && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            ended = waitpid(program, &status, WNOHANG) == program;
        if (!ended) end_process(program, SIGKILL, 1);
        ASSERT_TRUE(ended) << "still running " << END_S << " s after its X server went";
        // WIFEXITED rules out death by a signal, so a crash on the dead connection does not pass
        // as an ending.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_NE(read_file_bytes(dir + "/err.txt").find(c.says), std::string::npos)
            << read_file_bytes(dir + "/err.txt");
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), before);
    }
}

} // namespace
