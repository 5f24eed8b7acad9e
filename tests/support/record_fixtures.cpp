// Fault tests' support: records laid out by hand, files and forked children.
#include "support/record_fixtures.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "core/state.h"

// Lays out engine records byte by byte without calling the program's encoder, joins them into file
// contents, and moves such contents to and from disk. It also runs a function in a forked child,
// so that a crash or exit there leaves the test program running.
Bytes fault_record(const std::string& name_field, double base) {
    Bytes bytes(ENGINE_RECORD_SIZE, 0);
    // A name of 30 bytes or more fills the field and leaves no terminating zero.
    std::memcpy(bytes.data(), name_field.data(), std::min<size_t>(name_field.size(), 30));
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        // With base 1, dimension 2 is 1.5, or 0x3FF8000000000000; its low byte goes to offset 46
        // and 0x3F to offset 53.
        uint64_t bits = std::bit_cast<uint64_t>(base == 0 ? 0.0 : base + k * 0.25);
        for (int b = 0; b < 8; ++b)
            bytes[static_cast<size_t>(30 + 8 * k + b)] = (bits >> (8 * b)) & 0xFF;
    }
    return bytes;
}

Bytes numbered_records(int count) {
    Bytes all;
    for (int k = 0; k < count; ++k) {
        char name[24];
        std::snprintf(name, sizeof name, "Engine %04d", k);
        // Starting at 1 keeps record 0 clear of the base 0 case, which would zero its dimensions.
        Bytes one = fault_record(name, k + 1.0);
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void put_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes get_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

int run_in_child(const std::string& dir, const std::string& log, void (*body)(void*),
                 void* context) {
    // Text still buffered at the fork would be copied into the child and written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        // Done before opening log, so a relative log path lies in dir. Codes 120 and 121 tell
        // failed preparation from the body's own exit.
        if (chdir(dir.c_str()) != 0) _exit(120);
        if (!log.empty()) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) _exit(121);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        body(context);
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit skips static destructors and exit handlers inherited from the parent, and does not
        // flush stdio, hence the flushes above.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}
