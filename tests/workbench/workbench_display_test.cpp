// Tests of the workbench's display: refused where nothing would show, as the interactive
// program refuses it, and a frame of absurd lengths drawn in bounded time under Xvfb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/example_engines.h"
#include "support/run_program.h"
#include "support/x_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int LIMIT_S = 60; // far beyond a frame's time, however loaded the machine

const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";

TEST(WorkbenchDisplay, WithoutADisplayItIsRefusedAsTheInteractiveProgramRefusesIt) {
#ifndef VALVEGEAR_WORKBENCH_BINARY
    GTEST_SKIP() << "the workbench is not built (no libimgui-dev or OpenGL)";
#else
    struct Case {
        const char* environment;
        const char* reason;
    } const cases[] = {
        {"-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
         "no display to open: DISPLAY is not set"},
        {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen",
         "cannot open the display (SDL_VIDEODRIVER=offscreen): no display answers"},
        {"-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy",
         "cannot open the display (SDL_VIDEODRIVER=dummy): no display answers"},
    };
    const std::string dir = make_temp_dir();
    fs::copy_file(EXAMPLES, dir + "/tor_data.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        ProgramRun program = run_limited(dir, c.environment, shell_quote(VALVEGEAR_BINARY), 20);
        EXPECT_EQ(program.status, 1);
        EXPECT_NE((program.out + program.err).find(c.reason), std::string::npos)
            << program.out << program.err;
        ProgramRun bench = run_limited(dir, c.environment,
                                       shell_quote(VALVEGEAR_BINARY) + " workbench Atlantic", 20);
        EXPECT_EQ(bench.status, 1);
        EXPECT_EQ(bench.err.rfind(std::string("valvegear: ") + c.reason, 0), 0u) << bench.err;
    }
#endif
}

// A length far beyond any engine's, typed or from a file: the dashed lines across the gear
// are drawn only where they can be seen, so a frame takes its usual time.
TEST(WorkbenchDisplay, AnAbsurdLengthIsDrawnInBoundedTime) {
#ifndef VALVEGEAR_WORKBENCH_BINARY
    GTEST_SKIP() << "the workbench is not built (no libimgui-dev or OpenGL)";
#else
    if (!have_tool("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    const std::string dir = make_temp_dir();
    fs::copy_file(EXAMPLES, dir + "/tor_data.dat");
    ASSERT_EQ(run_valvegear(dir, "records export Atlantic -o a.json").status, 0);
    nlohmann::json doc = nlohmann::json::parse(read_file_bytes(dir + "/a.json"));
    nlohmann::json engine = doc["engines"][0];
    doc["engines"] = nlohmann::json::array();
    for (double rod : {1e8, 1e240}) {
        engine["name"] = "Rod " + std::to_string(static_cast<int>(std::log10(rod)));
        engine["dimensions"]["connecting_rod_length"] = rod;
        doc["engines"].push_back(engine);
    }
    std::ofstream(dir + "/big.json") << doc.dump();
    ASSERT_EQ(run_valvegear(dir, "records import big.json").status, 0);
    XServer server = start_x_server(dir, "1280x860x24", 20);
    if (server.display.empty()) GTEST_SKIP() << "Xvfb did not start";
    for (const char* name : {"'Rod 8'", "'Rod 240'"}) {
        SCOPED_TRACE(name);
        ProgramRun run = run_limited(
            dir,
            "DISPLAY=" + server.display +
                " ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME=" + shell_quote(dir + "/config"),
            shell_quote(VALVEGEAR_WORKBENCH_BINARY) + " " + name + " --frame-report 5", LIMIT_S);
        if (run.status == 4) GTEST_SKIP() << run.err; // no OpenGL here
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("frames 5"), std::string::npos) << run.out;
    }
    end_process(server.pid, SIGTERM, 10);
#endif
}

} // namespace
