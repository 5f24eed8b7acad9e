// workbench/engine_store.cpp: the one place the workbench writes the data file.
// Needs the record file's commands.
#include "workbench/engine_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/engine_file.h"

namespace {
std::string reason(const std::string& path, int err) { return path + ": " + std::strerror(err); }

// NOTE: the record file ends the program on a failure of its own; what can be found out
// beforehand is found out here, so that a designer's work is not lost to a read-only file.
bool ready_for_store(const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error = reason(path, errno);
            return false;
        }
        // what the record file's open makes after its question "Create empty file ?"
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = reason(path, errno);
            return false;
        }
        if (fd >= 0) close(fd);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    if (access(path.c_str(), R_OK | W_OK) != 0) {
        error = reason(path, errno);
        return false;
    }
    return true;
}
} // namespace

bool store_engine(const std::string& data_path, const EngineRecord& record, std::string& error) {
    if (!ready_for_store(data_path, error)) return false;
    // the stored bytes are the name and its NUL padding, as the import writes them
    EngineRecord current{};
    std::memcpy(current.name, record.name, strnlen(record.name, ENGINE_NAME_SIZE - 1));
    current.dimensions = record.dimensions;
    const char* path = data_path.c_str();
    engine_file_command(current, current.name, 'I', path, ENGINE_TEMP_FILE);
    engine_file_command(current, current.name, 'S', path, ENGINE_TEMP_FILE);
    engine_file_command(current, current.name, 'C', path, ENGINE_TEMP_FILE);
    return true;
}
