// A data file without write permission, owned by someone else, in a folder anyone may write:
// no way into the program changes it, not even by putting a new file in its place.
//
// Permission bits do not bind root, so when the tests run as root every child drops to the
// unprivileged user nobody (65534) before it touches the file; otherwise it runs as it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/state.h"
#include "platform/console.h"
#include "records/engine_file.h"
#include "support/record_fixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;
constexpr int CANNOT_DROP = 77; // the child could not give up root: the test is skipped

void drop_privileges() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0 || geteuid() == 0)
        _exit(CANNOT_DROP);
}

struct ChildRun {
    int status = -1; // exit status, or -1
    std::string said;
};

class ReadOnlyDataFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "valvegear-perm-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        chmod(directory.c_str(), 0777);
        data = directory + "/" + ENGINE_DATA_FILE;
        stored = join({fault_record("Atlantic", 1.0), fault_record("Boxpok", 2.0)});
        put_file(data, stored);
        chmod(data.c_str(), 0444);
        stat(data.c_str(), &before);
    }
    void TearDown() override { fs::remove_all(directory); }

    // Runs body in a child without privileges, in the folder; what it says goes to a log.
    ChildRun run_unprivileged(void (*body)(void*), void* context = nullptr) {
        struct Wrapped {
            void (*body)(void*);
            void* context;
        } wrapped{body, context};
        std::string log = directory + "/../" + fs::path(directory).filename().string() + ".log";
        int status = run_in_child(
            directory, log,
            [](void* w) {
                drop_privileges();
                auto* inner = static_cast<Wrapped*>(w);
                inner->body(inner->context);
            },
            &wrapped);
        Bytes said = get_file(log);
        fs::remove(log);
        ChildRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.said.assign(said.begin(), said.end());
        return run;
    }

    // The file as it was: the same bytes, owner and bits, and nothing beside it.
    void expect_untouched() {
        EXPECT_EQ(get_file(data), stored);
        struct stat now {};
        ASSERT_EQ(stat(data.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(now.st_uid, before.st_uid);
        EXPECT_EQ(now.st_mode, before.st_mode);
    }

    std::string directory, data;
    Bytes stored;
    struct stat before {};
};

TEST_F(ReadOnlyDataFileTest, OpenForTheDialoguesStopsWithItsMessage) {
    ChildRun run = run_unprivileged([](void*) {
        set_key_codes("yy"); // would answer the question, which must not be asked
        EngineFile file;
        EngineRecord unused{};
        engine_file_command(file, unused, "", 'I', ENGINE_DATA_FILE, "");
    });
    if (run.status == CANNOT_DROP) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.said, "Failed to open 'Data' file:: Permission denied\n");
    expect_untouched();
    EXPECT_EQ(folder_entries(directory), std::vector<std::string>{ENGINE_DATA_FILE});
}

TEST_F(ReadOnlyDataFileTest, AtomicReplaceRefusesIt) {
    ChildRun run = run_unprivileged([](void*) {
        std::vector<EngineRecord> records(1);
        decode_record(fault_record("Claud", 5.0).data(), records[0]);
        std::string error;
        bool written = write_records_atomically(ENGINE_DATA_FILE, records, error);
        std::printf("%d %s\n", written, error.c_str());
    });
    if (run.status == CANNOT_DROP) GTEST_SKIP() << "no unprivileged user to run as";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.said, "0 tor_data.dat: Permission denied\n");
    expect_untouched();
    EXPECT_EQ(folder_entries(directory), std::vector<std::string>{ENGINE_DATA_FILE});
}

// The real program: the headless run and the import command.
TEST_F(ReadOnlyDataFileTest, TheProgramNeitherTruncatesNorReplacesIt) {
    put_file(directory + "/k.keys", Bytes{'A', 't', 'l', 'a', '\r', 'Y', 'N', 'Y'});
    put_file(directory + "/new.json", get_file(VALVEGEAR_SOURCE_DIR "/examples/engines.json"));
    struct Command {
        const char* what;
        std::vector<const char*> arguments;
        int status;
        const char* says; // a part of what it says
    } const commands[] = {
        {"headless run",
         {"--headless", "--keys", "k.keys"},
         1,
         "Failed to open 'Data' file:: Permission denied\n"},
        {"records import",
         {"records", "import", "new.json", "--data", ENGINE_DATA_FILE},
         1,
         "tor_data.dat: Permission denied"},
    };
    // the build folder may be closed to nobody (a clone in a private folder): run a copy of the
    // program from a folder anyone may enter
    std::string program_dir = (fs::temp_directory_path() / "valvegear-perm-bin-XXXXXX").string();
    ASSERT_NE(mkdtemp(program_dir.data()), nullptr);
    chmod(program_dir.c_str(), 0755);
    static std::string program;
    program = program_dir + "/valvegear";
    fs::copy_file(VALVEGEAR_BINARY, program);
    chmod(program.c_str(), 0755);
    for (const Command& command : commands) {
        SCOPED_TRACE(command.what);
        static const Command* running;
        running = &command;
        ChildRun run = run_unprivileged([](void*) {
            std::vector<const char*> argv{program.c_str()};
            argv.insert(argv.end(), running->arguments.begin(), running->arguments.end());
            argv.push_back(nullptr);
            execv(program.c_str(), const_cast<char* const*>(argv.data()));
            _exit(127);
        });
        if (run.status == CANNOT_DROP) GTEST_SKIP() << "no unprivileged user to run as";
        EXPECT_EQ(run.status, command.status) << run.said;
        EXPECT_NE(run.said.find(command.says), std::string::npos) << run.said;
        expect_untouched();
        EXPECT_EQ(folder_entries(directory),
                  (std::vector<std::string>{"k.keys", "new.json", ENGINE_DATA_FILE}));
    }
    fs::remove_all(program_dir);
}

} // namespace
