// Tests of the command line itself: the faults it names before any command runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {
// Starts the program with faulty or help-only command lines and checks what it prints, its exit
// status and that its working directory stays empty. Two tests look for the part of the message
// that names the fault, over several commands, so that they answer alike. The last gathers the
// output of many runs into one transcript and compares it with a golden file, so a change to a
// help text or an option shows up there.
const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
}

TEST(CommandLine, AMisspeltOptionIsNamedNotTheOptionItMisses) {
    // Each misspelling also leaves a required option or argument unset, so two complaints are
    // possible: "calc Atla --angel 5" has a stray --angel and lacks --angle. The stray one must be
    // reported, and the word "required" must not appear.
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
    // One look after the loop covers all the runs, since they share the directory.
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CommandLine, AnEmptyFileNameIsRefusedByItsOption) {
    struct Case {
        const char* arguments;
        const char* option; // as the message names it
    };
    // The message uses the long name even when the short one was typed, so -o is reported as
    // --output, and the argument of records import, which has no dashes, as file. In the last case
    // "-" is accepted for --keys, which leaves --shots as the only fault.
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
        // Searching backwards from position 0 can match only at the very start, so the complaint
        // must come first on standard error. Several cases name no data file and the directory
        // holds none, so the empty name has to be caught before the data is looked for.
        EXPECT_EQ(
            run.err.rfind(std::string(c.option) + ": needs a file name, not an empty text\n", 0),
            0u)
            << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

// What the parser itself says (help of every command, usage faults, unknown commands and options),
// byte for byte: the command-line set-up may change shape, never these texts.
TEST(CommandLine, HelpAndUsageTextsAreUnchanged) {
    // The order of this list is the order of the transcript, so adding, removing or moving a case
    // means updating the golden file with it.
    const char* const cases[] = {
        "--help",
        "-h",
        "--version",
        "--help calc",
        "calc --help",
        "calc -h --angle",
        "sweep --help",
        "events --help",
        "records --help",
        "records list --help",
        "records export --help",
        "records import --help",
        "records delete --help",
        "records rename --help",
        "render --help",
        "diagram --help",
        "drawing --help",
        "animate --help",
        "tune --help",
        "workbench --help",
        "sensitivity --help",
        "tolerance --help",
        "check --help",
        "design --help",
        "report --help",
        "bogus",
        "calcx Mogul",
        "--bogus",
        "--angle 5 calc Mogul",
        "calc",
        "calc Mogul",
        "calc Mogul --bogus",
        "calc Mogul --angle",
        "calc Mogul --angle 5 extra",
        "calc Mogul --angle 5 sweep",
        "sweep Mogul --from 0 --to 1 --step 1 --csv --json",
        "sweep Mogul --from 0",
        "events Mogul --cutoffs 20 --angles 0:1:1",
        "records",
        "records bogus",
        "records list extra",
        "records rename Mogul",
        "render Mogul --angle 5",
        "diagram Mogul --kind oval",
        "tune Mogul --vary",
        "--keys script",
        "--headless",
        "--shots folder",
    };
    std::string dir = make_temp_dir();
    std::string transcript;
    for (const char* arguments : cases) {
        ProgramRun run = run_valvegear(dir, arguments);
        // Each run adds its command line, exit status, standard output and standard error, so the
        // golden file fixes which stream a text goes to as well as its words.
        transcript += std::string("$ valvegear ") + arguments + "\n[exit " +
                      std::to_string(run.status) + "]\n" + run.out + "[stderr]\n" + run.err + "\n";
    }
    // the usage lines name the program as it was started
    const std::string binary = VALVEGEAR_BINARY;
    // The path of the program differs from one build directory to another, so each occurrence is
    // replaced by the bare name before comparing. The replacement may shift the text after it, so
    // the search resumes from the spot just rewritten.
    for (size_t at = transcript.find(binary); at != std::string::npos;
         at = transcript.find(binary, at))
        transcript.replace(at, binary.size(), "valvegear");
    EXPECT_EQ(transcript, read_file_bytes(std::string(VALVEGEAR_SOURCE_DIR) +
                                          "/tests/commands/golden/command_line_texts.txt"));
    EXPECT_TRUE(fs::is_empty(dir));
}
