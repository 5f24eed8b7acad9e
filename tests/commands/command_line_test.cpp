// Tests of the command line itself: the faults it names before any command runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
}

TEST(CommandLine, AMisspeltOptionIsNamedNotTheOptionItMisses) {
    const char* const cases[] = {
        "calc Atla --angel 5",
        "render Atla --angel 5 --screen summary -o x.png",
        "sweep Atla --form 0 --to 10 --step 5",
        "tune Atla --varry stroke --from 0 --to 10 --step 5",
        "records import --fille engines.json",
        "sensitivity Atla --angel 5",
        "tolerance Atla --angel 5",
    };
    std::string dir = make_temp_dir();
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        ProgramRun run =
            run_valvegear(dir, std::string(arguments) + " --data " + shell_quote(EXAMPLES));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(" not expected: "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("required"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CommandLine, AnEmptyFileNameIsRefusedByItsOption) {
    struct Case {
        const char* arguments;
        const char* option; // as the message names it
    };
    const Case cases[] = {
        {"calc Atla --angle 5 --data ''", "--data"},
        {"sweep Atla --from 0 --to 10 --step 5 --plot ''", "--plot"},
        {"sweep Atla --from 0 --to 10 --step 5 --data ''", "--data"},
        {"render Atla --angle 5 --screen summary -o ''", "--output"},
        {"records list --data ''", "--data"},
        {"records export -o ''", "--output"},
        {"records import ''", "file"},
        {"tune Atla --vary stroke --from 0 --to 10 --step 5 --data ''", "--data"},
        {"sensitivity Atla --angle 5 --data ''", "--data"},
        {"tolerance Atla --angle 5 --data ''", "--data"},
        {"--headless --keys ''", "--keys"},
        {"--headless --keys - --shots ''", "--shots"},
    };
    std::string dir = make_temp_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(
            run.err.rfind(std::string(c.option) + ": needs a file name, not an empty text\n", 0),
            0u)
            << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}
