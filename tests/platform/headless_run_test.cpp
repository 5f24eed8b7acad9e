// tests/platform/headless_run_test.cpp: whole runs of the program on the headless screen:
// the pictures it writes, its key files and its errors.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/png_file.h"
#include "support/picture_compare.h"

namespace fs = std::filesystem;

namespace {

// The exit status of the program and what it wrote to standard error. The status is -1 when the
// shell did not exit normally.
struct RunResult {
    int status;
    std::string err;
};

// The folder's name holds the process id and the test's name, so tests running side by side do not
// share one. SetUp deletes it first, in case an earlier run with the same id left it.
class HeadlessRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("valvegear_headless_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Each call overwrites the same keys.txt, so a test can have only one key script at a time.
    std::string write_keys(const std::string& text) {
        std::string path = (dir / "keys.txt").string();
        std::ofstream(path) << text;
        return path;
    }

    // The input is put between single quotes and so must not contain one; printf '%s' passes
    // percent signs and backslashes unchanged. The program runs inside dir, with a pipe as its
    // standard input, and being last in the pipeline it supplies the exit status.
    RunResult run(const std::string& arguments, const std::string& input = "") {
        std::string err = (dir / "stderr.txt").string();
        std::string command = std::string("cd ") + dir.string() + " && printf '%s' '" + input +
                              "' | " + VALVEGEAR_BINARY + " " + arguments + " 2>" + err +
                              " >/dev/null";
        int raw = std::system(command.c_str());
        std::ifstream in(err);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text};
    }

    fs::path dir;
};

// Whatever follows the title, a run whose keys run out ends with status 2 and says so.
bool ended_well(const RunResult& r) {
    // Refused key files end with status 2 as well, so that status counts as good only together
    // with the message.
    return r.status == 0 || (r.status == 2 && r.err.find("key script ended") != std::string::npos);
}

TEST_F(HeadlessRun, TitleScreenIsTheFirstPicture) {
    // An empty script: the first picture has to be written before any key is asked for.
    std::string keys = write_keys("");
    RunResult r = run("--headless --keys " + keys + " --shots " + (dir / "shots").string());
    EXPECT_TRUE(ended_well(r)) << r.status << ": " << r.err;
    EXPECT_TRUE(fs::exists(dir / "shots" / "0001.png"));
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    ASSERT_TRUE(read_png_rgb((dir / "shots" / "0001.png").string(), width, height, rgb, error))
        << error;
    // Checked before the golden is read, because that call overwrites width and height.
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    std::vector<uint8_t> golden;
    ASSERT_TRUE(read_png_rgb(std::string(VALVEGEAR_SOURCE_DIR) + "/tests/graphics/golden/title.png",
                             width, height, golden, error))
        << error;
    EXPECT_TRUE(same_pictures(rgb, golden, "title_run"));
}

TEST_F(HeadlessRun, KeysFromStandardInput) {
    // Each run has its own folder of pictures, so the one found at the end can come only from the
    // good run.
    RunResult bad = run("--headless --keys - --shots " + (dir / "s1").string(), "ab<Nope>");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown key name <Nope>"), std::string::npos) << bad.err;
    RunResult good = run("--headless --keys - --shots " + (dir / "s2").string(), "ab<Enter>");
    EXPECT_TRUE(ended_well(good)) << good.status << ": " << good.err;
    EXPECT_TRUE(fs::exists(dir / "s2" / "0001.png"));
}

TEST_F(HeadlessRun, BadKeyFilesStopBeforeAnythingStarts) {
    struct Case {
        std::string arguments, message;
    } cases[] = {
        {"--headless --keys " + write_keys("12<Enter><Whoosh>") + " --shots " +
             (dir / "s1").string(),
         "unknown key name <Whoosh>"},
        {"--headless --keys " + (dir / "missing.txt").string() + " --shots " +
             (dir / "s2").string(),
         "cannot read key file"},
        {"--headless --keys . --shots " + (dir / "s3").string(),
         "cannot read key file .: Is a directory"},
        // read, never written: a device that never ends is cut off at the bound
        {"--headless --keys /dev/zero --shots " + (dir / "s4").string(),
         "key file /dev/zero: longer than 16 MiB, the most a key script may be"},
    };
    // The messages are looked for anywhere in the output, so other text around them does no harm.
    // The path . means the test's folder, since run() changes into it.
    for (const Case& c : cases) {
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No first picture in any folder shows that the key file was refused before the title was
    // drawn.
    for (const char* shots : {"s1", "s2", "s3", "s4"})
        EXPECT_FALSE(fs::exists(dir / shots / "0001.png")) << shots;
}

// Neither option is accepted without the other. Only failure is required here, not a particular
// status.
TEST_F(HeadlessRun, KeysNeedTheHeadlessRun) {
    EXPECT_NE(run("--keys " + write_keys("a")).status, 0);
    EXPECT_NE(run("--headless").status, 0);
}

} // namespace

namespace {

// Without a display the window cannot open: the two messages, no key read from a
// non-terminal, status 1.
TEST(WindowStart, NoDisplayIsAGraphicsError) {
    std::string out =
        (fs::temp_directory_path() / ("valvegear_nodisplay_" + std::to_string(::getpid())))
            .string();
    // Both display variables are removed, and naming the x11 driver keeps SDL from choosing
    // another one that could open without a display. Here standard output is kept and standard
    // error dropped, the reverse of run().
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") +
                          VALVEGEAR_BINARY + " </dev/null >" + out + " 2>/dev/null";
    int raw = std::system(command.c_str());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the assertions, so that a failing one does not leave the file behind.
    fs::remove(out);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    // rfind with position 0 can match only at the very start, so this is a test of the prefix.
    EXPECT_EQ(text.rfind("Graphics error: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nPress any key to halt:"), std::string::npos) << text;
    // 22 is the length of the prompt, so nothing may follow it, not even a newline.
    EXPECT_EQ(text.substr(text.size() - 22), "Press any key to halt:");
}

} // namespace
