// The data file keeps its identity whatever names it: through a symbolic link, with other hard
// links, as a device or FIFO, or named again as an output. Whole runs of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/state.h"
#include "records/engine_file.h"
#include "support/example_engines.h"
#include "support/run_program.h"

namespace fs = std::filesystem;

namespace {

const std::string EXAMPLES = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
const std::string EXAMPLES_JSON = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json";

// A failed assertion here ends this helper alone, and the calling test runs on with the failure
// recorded. Mode "wb" empties a file that is already there, so a loop can write the same name
// again.
void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string record(const char* name, const DimensionSet& dims) {
    return record_bytes(record_of(name, dims));
}

std::string examples() {
    return read_file_bytes(EXAMPLES);
}

// lstat describes the name itself. stat would follow the link and describe its target, so S_ISLNK
// could not hold. A path that does not exist gives false too.
bool is_link(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Keys of a headless session: choose the engine, no changes, lifting arm at 0, then the menu's
// choices, and quit.
std::string session_keys(const std::string& engine, const std::string& menu) {
    return engine + "<Enter>YNN0<Enter><Space>" + menu + "6";
}

// The keys are left in dir as session.keys, so a test that lists the folder afterwards has to
// expect that name.
ProgramRun run_session(const std::string& dir, const std::string& keys) {
    write_file(dir + "/session.keys", keys);
    return run_valvegear(dir, "--headless --keys session.keys");
}

// The example engines without the Mogul, byte for byte.
std::string examples_without_mogul() {
    std::string all = examples();
    // Cuts out the second record: the bytes before ENGINE_RECORD_SIZE and those from twice that
    // size on are kept. This holds as long as Mogul is the second engine of the example file; in
    // another order a different engine would be cut.
    return all.substr(0, ENGINE_RECORD_SIZE) + all.substr(2 * ENGINE_RECORD_SIZE);
}

} // namespace

// [SECTION] A data file behind a symbolic link

// work/tor_data.dat -> ../library/engines.dat: every writer changes the library's file beside
// itself, and the link stays.
TEST(LinkedDataFile, EveryWriterReplacesTheTargetAndKeepsTheLink) {
    struct Case {
        const char* what;
        std::string arguments; // "" for the interactive delete
        std::string after;     // the library file afterwards
    };
    std::string tank = record("Tank", example_engine("Mogul").dimensions);
    const Case cases[] = {
        {"records delete", "records delete Mogul", examples_without_mogul()},
        {"records rename", "records rename Mogul 'Mogul 2-6-0'", ""},
        {"records import", "records import " + shell_quote(EXAMPLES_JSON), examples()},
        {"the interactive delete", "", examples_without_mogul()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = make_temp_dir();
        fs::create_directories(dir + "/library");
        fs::create_directories(dir + "/work");
        fs::copy_file(EXAMPLES, dir + "/library/engines.dat");
        // A relative link is resolved from the folder the link lies in, so ../library leads from
        // work to its neighbour, whatever folder the test runs in.
        ASSERT_EQ(symlink("../library/engines.dat", (dir + "/work/tor_data.dat").c_str()), 0);
        // Empty arguments stand for typing the delete in a session: Mogu chooses the engine and
        // 4DD goes to the menu.
        ProgramRun run = c.arguments.empty()
                             ? run_session(dir + "/work", session_keys("Mogu", "4DD"))
                             : run_valvegear(dir + "/work", c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        // A writer that renamed its new file onto tor_data.dat would put a regular file where the
        // link was and leave the library on the old content. This check and the comparison with
        // the library's bytes catch that.
        EXPECT_TRUE(is_link(dir + "/work/tor_data.dat"));
        std::string now = read_file_bytes(dir + "/library/engines.dat");
        if (!c.after.empty()) {
            EXPECT_EQ(now, c.after);
        } else {
            // The name stands at the start of a record, and Mogul's record is the second, at
            // offset ENGINE_RECORD_SIZE. Mogul 2-6-0 has 11 characters, and the twelfth byte is
            // the zero that ends it. std::string is given the length because without it the text
            // would stop before that zero.
            EXPECT_EQ(now.substr(ENGINE_RECORD_SIZE, 12), std::string("Mogul 2-6-0\0", 12));
        }
        EXPECT_EQ(read_file_bytes(dir + "/work/tor_data.dat"), now);
        for (const std::string& name : folder_tree(dir))
            EXPECT_EQ(name.find(".vg-copy-"), std::string::npos) << name;
    }
}

// [SECTION] A data file with other hard links

TEST(HardLinkedDataFile, ReplacementsAreRefusedAndBothNamesKeepTheOldSet) {
    const std::string refusal =
        "tor_data.dat: the file has 2 hard links, and a replacement would leave the other names "
        "on the old content: it is left as it is (remove the other links, or use a symbolic link)";
    std::string dir = make_temp_dir();
    fs::copy_file(EXAMPLES, dir + "/tor_data.dat");
    ASSERT_EQ(link((dir + "/tor_data.dat").c_str(), (dir + "/other.dat").c_str()), 0);
    for (const char* arguments :
         {"records delete Mogul", "records rename Mogul Moguls", "records import new.json"}) {
        SCOPED_TRACE(arguments);
        write_file(dir + "/new.json", read_file_bytes(EXAMPLES_JSON));
        ProgramRun run = run_valvegear(dir, arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find("valvegear: " + refusal + "\n"), 0u) << run.err;
        EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), examples());
        // Both names are read because a write can go wrong in two ways: a file renamed into place
        // would change tor_data.dat and leave other.dat old, while writing into the file itself
        // would change both.
        EXPECT_EQ(read_file_bytes(dir + "/other.dat"), examples());
    }
    ProgramRun run = run_session(dir, session_keys("Mogu", "4DD"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(refusal + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(read_file_bytes(dir + "/tor_data.dat"), examples());

    EXPECT_EQ(read_file_bytes(dir + "/other.dat"), examples());
}

// [SECTION] Special files as the data file

TEST(SpecialDataFile, OnlyARegularFileIsReadOrWritten) {
    std::string dir = make_temp_dir();
    // Opening a FIFO to read normally waits until some process opens it to write, and none does
    // here. A program that opened the file that way before asking its type would hang in this
    // test.
    ASSERT_EQ(mkfifo((dir + "/fifo.dat").c_str(), 0600), 0);
    // /dev/zero never comes to an end, so reading it whole would not finish. The link to it checks
    // that the type of the target counts, not that of the name.
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.dat").c_str()), 0);
    struct Case {
        std::string arguments, message;
    } const cases[] = {
        {"calc Atla --angle 20 --data /dev/zero",
         "/dev/zero: not a regular file, so not a data file"},
        {"calc Atla --angle 20 --data zero.dat",
         "zero.dat: not a regular file, so not a data file"},
        {"records list --data fifo.dat", "fifo.dat: not a regular file, so not a data file"},
        {"records export --data zero.dat", "zero.dat: not a regular file, so not a data file"},
        {"records import " + shell_quote(EXAMPLES_JSON) + " --data fifo.dat",
         "fifo.dat: not a regular file, so not a data file"},
        {"records delete Atla --data fifo.dat", "fifo.dat: not a regular file, so not a data file"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, "valvegear: " + c.message + "\n") << c.arguments;
        EXPECT_EQ(run.out, "");
    }
    // The session is started without --data and takes the file named tor_data.dat, so the link is
    // given that name. The rename moves the link itself and leaves the device alone.
    fs::rename(dir + "/zero.dat", dir + "/tor_data.dat");
    ProgramRun run = run_session(dir, session_keys("Atla", ""));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "Failed to open 'Data' file:: tor_data.dat: not a regular file, so not a data file\n");
    EXPECT_EQ(folder_tree(dir),
              (std::vector<std::string>{"fifo.dat", "session.keys", "tor_data.dat"}));
}

// [SECTION] Outputs

TEST(OutputNamingTheDataFile, IsRefusedWhateverItsSpelling) {
    struct Case {
        const char* data;  // the data file's name in the folder
        const char* alias; // another name for it, a link ("" for none)
        bool hard;         // the alias is a hard link
        std::string arguments;
        // The part between the program's name and "; nothing "; the words after that are not
        // compared.
        std::string message;
    } const cases[] = {
        {"x.png", "", false, "render Atla --angle 5 --screen summary -o x.png --data x.png",
         "-o names the data file x.png itself"},
        {"tor_data.dat", "alias.png", false, "render Atla --angle 5 --screen summary -o alias.png",
         "-o names the data file tor_data.dat itself"},
        {"valve.bin", "", false, "calc Atla --angle 20 --data valve.bin",
         "valve.bin, which calc writes, names the data file valve.bin itself"},
        {"engines.dat", "results.txt", false, "calc Atla --angle 20 --data engines.dat",
         "results.txt, which calc writes, names the data file engines.dat itself"},
        {"x.png", "", false, "sweep Atla --from 0 --to 10 --step 5 --plot x.png --data x.png",
         "--plot names the data file x.png itself"},
        {"tor_data.dat", "hard.svg", true, "sweep Atla --from 0 --to 10 --step 5 --plot hard.svg",
         "--plot names the data file tor_data.dat itself"},
        {"tor_data.dat", "", false, "records export -o ./tor_data.dat",
         "-o names the data file tor_data.dat itself"},
        {"x.svg", "", false, "diagram Atla --kind oval --angles 10 -o x.svg --data x.svg",
         "-o names the data file x.svg itself"},
        {"tor_data.dat", "sheet.pdf", false, "drawing Atla --angle 10 -o sheet.pdf",
         "-o names the data file tor_data.dat itself"},
        {"tor_data.dat", "turn.gif", true, "animate Atla --angle 10 --frames 2 -o turn.gif",
         "-o names the data file tor_data.dat itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string dir = make_temp_dir();
        fs::copy_file(EXAMPLES, dir + "/" + c.data);
        std::string alias = dir + "/" + c.alias;
        if (*c.alias != '\0') {
            // The text of a symbolic link is resolved from the folder it lies in, so the bare data
            // name is enough. link() looks its paths up from the test's working folder and so gets
            // them in full.
            ASSERT_EQ(c.hard ? link((dir + "/" + c.data).c_str(), alias.c_str())
                             : symlink(c.data, alias.c_str()),
                      0);
        }
        ProgramRun run = run_valvegear(dir, c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.find("valvegear: " + c.message + "; nothing "), 0u) << run.err;
        EXPECT_EQ(read_file_bytes(dir + "/" + c.data), examples());
        // The alias is added after the data name, while the listing is in name order: tor_data.dat
        // and alias.png have to change places. The comparison also shows that a refused command
        // wrote none of its other files: calc refused over valve.bin must not leave results.txt.
        std::vector<std::string> expected{c.data};
        if (*c.alias != '\0') expected.push_back(c.alias);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(folder_tree(dir), expected);
    }
}

// NOTE: the device is made in the test's own folder: a failing test never touches /dev.
TEST(OutputThatIsNoRegularFile, IsWrittenDirectly) {
    std::string dir = make_temp_dir();
    fs::copy_file(EXAMPLES, dir + "/tor_data.dat");
    std::string piped = dir + "/piped.json";
    // In the pipe, /dev/stdout is no regular file that could be replaced, so the export has to be
    // written into it. The shell reports the status of cat, the last command of the pipe, so 0
    // does not tell how the export ended; the text that reached piped.json does.
    std::string command = "cd " + shell_quote(dir) + " && " + shell_quote(VALVEGEAR_BINARY) +
                          " records export Mogul -o /dev/stdout | cat > piped.json";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(read_file_bytes(piped).find("\"name\": \"Mogul\""), std::string::npos);

    // Skipping here reports the whole test as skipped, though the pipe has been checked by then.
    if (geteuid() != 0) GTEST_SKIP() << "mknod of a device needs root";
    struct stat null_device {};
    ASSERT_EQ(stat("/dev/null", &null_device), 0);
    // The device number is taken from the system's /dev/null, so the node in dir is the same
    // device and swallows what is written to it.
    ASSERT_EQ(mknod((dir + "/null").c_str(), S_IFCHR | 0666, null_device.st_rdev), 0);
    ASSERT_EQ(symlink("null", (dir + "/null.svg").c_str()), 0);
    ASSERT_EQ(symlink("null", (dir + "/null.png").c_str()), 0);
    for (const char* arguments :
         {"records export -o null", "render Atla --angle 5 --screen summary -o null.png",
          "sweep Atla --from 0 --to 10 --step 5 --plot null.svg"}) {
        ProgramRun run = run_valvegear(dir, arguments);
        EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
        struct stat st {};
        // lstat looks at the node itself: had an output been renamed onto it, it would now be a
        // regular file. The device number shows that it is still the same device.
        ASSERT_EQ(lstat((dir + "/null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << arguments;
        EXPECT_EQ(st.st_rdev, null_device.st_rdev);
    }
    EXPECT_EQ(folder_tree(dir), (std::vector<std::string>{"null", "null.png", "null.svg",
                                                          "piped.json", "tor_data.dat"}));
}

// [SECTION] Choosing an engine in the batch commands

TEST(EngineChoice, TheFullNameWinsThenAUniquePrefixAndSharedOnesAreNoChoice) {
    std::string dir = make_temp_dir();
    // The three engines share these dimensions, so only their names tell them apart. The two
    // Tenwheelers agree in their first 11 characters, so the choice between them rests on what
    // follows the blank.
    DimensionSet dims = example_engine("Atlantic").dimensions;
    write_file(dir + "/tor_data.dat", record("Tenwheeler 5in", dims) +
                                          record("Tenwheeler tuned", dims) + record("Mogul", dims));
    struct Case {
        const char* name;
        int status;
        std::string says; // the heading, or all of standard error
    } const cases[] = {
        {"'Tenwheeler tuned'", 0, "  ENGINE: Tenwheeler tuned\n"},
        {"'Tenwheeler 5in'", 0, "  ENGINE: Tenwheeler 5in\n"},
        {"Mogu", 0, "  ENGINE: Mogul\n"},
        {"M", 0, "  ENGINE: Mogul\n"},
        {"'Tenwheeler t'", 0, "  ENGINE: Tenwheeler tuned\n"},
        {"Te", 1,
         "valvegear: 'Te' is no stored name, and 2 stored engines begin with it; give one of them "
         "in full:\n  Tenwheeler 5in\n  Tenwheeler tuned\n"},
        {"Mx", 1,
         "valvegear: no engine in tor_data.dat matches 'Mx'; stored engines:\n"
         "  Tenwheeler 5in\n  Tenwheeler tuned\n  Mogul\n"},
        {"Tenw", 1,
         "valvegear: 'Tenw' is no stored name, and 2 stored engines agree with its first four "
         "characters; give one of them in full:\n  Tenwheeler 5in\n  Tenwheeler tuned\n"},
        {"'Tenwheeler 7in'", 1,
         "valvegear: 'Tenwheeler 7in' is no stored name, and 2 stored engines agree with its first "
         "four characters; give one of them in full:\n  Tenwheeler 5in\n  Tenwheeler tuned\n"},
        {"\"$(printf 'Esc\\033]0;x\\007')\"", 1,
         "valvegear: no engine in tor_data.dat matches 'Esc\\x1b]0;x\\x07'; stored engines:\n"
         "  Tenwheeler 5in\n  Tenwheeler tuned\n  Mogul\n"},
    };
    // Mogu and M each begin one name, and 'Tenwheeler t' begins only the tuned one, so they choose
    // an engine. Te begins two names and is refused. 'Tenwheeler 7in' begins none, but its first
    // four characters, Tenw, are those of two engines, which are then listed. Mx fits nothing, so
    // the message lists the whole file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names carry their own shell quotes, and in the last one the shell's printf makes
        // real escape and bell bytes. The message must show them as the plain text \x1b and \x07;
        // printed raw, a terminal would obey them.
        ProgramRun run = run_valvegear(dir, std::string("calc ") + c.name + " --angle 5");
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.status == 0) {
            EXPECT_EQ(run.out.substr(0, c.says.size()), c.says);
        } else {
            EXPECT_EQ(run.err, c.says);
        }
    }
}

// [SECTION] A JSON file named as the data file

#ifdef VALVEGEAR_WORKBENCH_BINARY
const std::string WORKBENCH = VALVEGEAR_WORKBENCH_BINARY;
#endif

// An engine sheet given as --data would be read as records of its text, and a writer would
// rebuild it as records: every command refuses it before opening it, and it stays as it was.
TEST(JsonAsDataFile, IsRefusedByReadersAndWritersAndLeftAlone) {
    const std::string sheet =
        std::string(VALVEGEAR_SOURCE_DIR) + "/examples/inclined_cylinders.json";
    const std::string commands[] = {
        "calc Atla --angle 5",
        "events Atla",
        "records list",
        "records import " + shell_quote(EXAMPLES_JSON),
        "records delete Atlantic",
        "records rename Atlantic Other",
        "workbench Atla",
#ifdef VALVEGEAR_WORKBENCH_BINARY
        "the workbench itself", // started on its own, not through valvegear workbench
#endif
    };
    for (const std::string& command : commands) {
        for (const char* name : {"engines.json", "Engines.JSON"}) {
            SCOPED_TRACE(command + " --data " + name);
            std::string dir = make_temp_dir();
            write_file(dir + "/" + name, read_file_bytes(sheet));
            ProgramRun run =
                command == "the workbench itself"
                    ? run_in_folder(dir, shell_quote(WORKBENCH) + " Atla --data " + name)
                    : run_valvegear(dir, command + " --data " + name);
            EXPECT_NE(run.status, 0);
            EXPECT_NE(run.err.find("--data: names a JSON file, not a data file of engine records"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(read_file_bytes(dir + "/" + name), read_file_bytes(sheet));
            // The sheet is still the only file: calc has not left its results, nor a writer a
            // working copy.
            EXPECT_EQ(folder_tree(dir).size(), 1u);
        }
    }
}
