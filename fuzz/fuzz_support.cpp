// fuzz/fuzz_support.cpp: the end-program hook, the working folder and the file helpers.
#include "fuzz_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"

namespace {

std::string directory;

[[noreturn]] void throw_program_end(int status) {
    // The exception unwinds to the catch in the target's entry, so one process can go on to the
    // next input after the program has ended.
    throw ProgramEnded{status};
}

std::string base_directory() {
    struct stat st {};
    // The path must be a folder this user can write to, otherwise TMPDIR is tried and then /tmp.
    // An empty TMPDIR counts as unset.
    if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// The rewritten argv points into these two vectors after start_fuzz_target has returned, so they
// live as long as the process.
std::vector<std::string> argument_texts;
std::vector<char*> argument_pointers;

// libFuzzer reads its arguments after LLVMFuzzerInitialize, so they may be rewritten here.
void make_paths_absolute(const std::string& start, int* argc, char*** argv) {
    const char* const path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                      "-merge_control_file=", "-features_dir="};
    bool has_prefix = false;
    for (int k = 0; k < *argc; ++k) {
        std::string arg = (*argv)[k];
        // Argument 0 is the program's own name and stays as given. A bare relative argument is
        // taken as a path: with start "/work", "corpus" becomes "/work/corpus".
        if (k > 0 && !arg.empty() && arg[0] != '-' && arg[0] != '/') {
            arg = start + "/" + arg;
        } else {
            for (const char* flag : path_flags) {
                size_t n = std::strlen(flag);
                if (arg.compare(0, n, flag) != 0) continue;
                if (std::strcmp(flag, "-artifact_prefix=") == 0) has_prefix = true;
                // A flag with an empty value or an absolute path is kept; "-dict=words.txt"
                // becomes "-dict=/work/words.txt".
                if (arg.size() > n && arg[n] != '/')
                    arg = arg.substr(0, n) + start + "/" + arg.substr(n);
            }
        }
        argument_texts.push_back(arg);
    }
    // libFuzzer puts the prefix directly before the file name, so the closing slash is needed to
    // make it a folder.
    if (!has_prefix) argument_texts.push_back("-artifact_prefix=" + start + "/");
    // Pointers are taken only after the last push_back, because growth of the vector moves the
    // strings and would leave earlier pointers dangling.
    for (std::string& text : argument_texts)
        argument_pointers.push_back(text.data());
    // argv ends with a null pointer that argc does not count.
    argument_pointers.push_back(nullptr);
    *argc = static_cast<int>(argument_texts.size());
    *argv = argument_pointers.data();
}

} // namespace

void start_fuzz_target(const char* target_name, int* argc, char*** argv) {
    set_end_program_hook(throw_program_end);
    char start[4096];
    // The starting folder has to be read before chdir below, since the relative arguments refer to
    // it.
    if (getcwd(start, sizeof start) == nullptr) {
        std::perror("fuzz: current folder");
        std::abort();
    }
    make_paths_absolute(start, argc, argv);
    std::string pattern = base_directory() + "/valvegear-" + target_name + "-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on pattern holds the real folder name.
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("fuzz: working folder");
        std::abort();
    }
    directory = pattern;
    // the fuzzer ends with exit (time up, or -runs done): the folder goes with it
    std::atexit([] {
        std::error_code ignored;
        // With the error_code overload a failed removal is ignored instead of throwing inside an
        // exit handler. An abort skips these handlers, so the folder then stays.
        std::filesystem::remove_all(directory, ignored);
    });
    if (std::getenv("VALVEGEAR_FUZZ_VERBOSE") == nullptr) {
        int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            // Text already buffered goes to the old output before the descriptor is replaced.
            // Standard error is left alone, so failures still show.
            std::fflush(stdout);
            dup2(null_fd, STDOUT_FILENO);
            close(null_fd);
        }
    }
}

const std::string& fuzz_directory() {
    return directory;
}

void write_fuzz_file(const char* path, const unsigned char* data, size_t size) {
    FILE* file = std::fopen(path, "wb");
    // A buffered write can fail as late as fclose, so its result counts too.
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
        std::fclose(file) != 0) {
        std::perror(path);
        std::abort();
    }
}

bool read_fuzz_file(const char* path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error,
    // bytes keeps what was read so far.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void remove_fuzz_file(const char* path) {
    // A file that is already absent counts as removed; any other error stops the process.
    if (unlink(path) != 0 && errno != ENOENT) {
        std::perror(path);
        std::abort();
    }
}

void fuzz_failure(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
