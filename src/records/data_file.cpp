// records/data_file.cpp: reading the engine data file in whole records, and the writers' lock.
// Needs the atomic writer of platform/atomic_file.
#include "records/data_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace {

constexpr int HOLD_ATTEMPTS = 8; // opens of a path whose file is replaced each time it is locked

std::string error_text(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

} // namespace

// [SECTION] Reading

bool is_regular_data_file(int fd, const std::string& path, std::string& error) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = error_text(path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = error_text(path, EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file, so not a data file";
        return false;
    }
    return true;
}

int open_data_for_reading(const std::string& path, std::string& error) {
    // NOTE: O_NONBLOCK, so that a FIFO named as the data file is refused instead of waited on
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = error_text(path, errno);
        return -1;
    }
    if (!is_regular_data_file(fd, path, error)) {
        close(fd);
        return -1;
    }
    return fd;
}

ssize_t read_records(int fd, int64_t first, size_t count, unsigned char* out) {
    const size_t wanted = count * ENGINE_RECORD_SIZE;
    const off_t start = static_cast<off_t>(first) * ENGINE_RECORD_SIZE;
    size_t done = 0;
    while (done < wanted) {
        ssize_t n = pread(fd, out + done, wanted - done, start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done / ENGINE_RECORD_SIZE);
}

bool report_read_error(const std::string& path, std::string& error) {
    error = error_text(path, errno != 0 ? errno : EIO);
    return false;
}

void close_data_descriptor(int fd) {
    close(fd); // opened for reading only: nothing is lost if this fails
}

bool read_stored_records(int fd, const std::string& path, StoredRecords& out, std::string& error) {
    out.bytes.clear();
    out.tail_bytes = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0) return report_read_error(path, error);
    const size_t whole = static_cast<size_t>(st.st_size) / ENGINE_RECORD_SIZE;
    out.bytes.resize(whole * ENGINE_RECORD_SIZE);
    ssize_t got = read_records(fd, 0, whole, out.bytes.data());
    if (got < 0) {
        out.bytes.clear();
        return report_read_error(path, error);
    }
    // a file that got shorter under us is read as far as it goes; one that grew, to its old end
    out.bytes.resize(static_cast<size_t>(got) * ENGINE_RECORD_SIZE);
    out.tail_bytes = static_cast<size_t>(got) == whole
                         ? static_cast<size_t>(st.st_size) % ENGINE_RECORD_SIZE
                         : 0;
    return true;
}

bool read_data_file(const std::string& path, StoredRecords& out, std::string& error) {
    int fd = open_data_for_reading(path, error);
    if (fd < 0) return false;
    bool ok = read_stored_records(fd, path, out, error);
    close_data_descriptor(fd);
    return ok;
}

std::string stored_name(const unsigned char* record) {
    const char* name = reinterpret_cast<const char*>(record);
    return std::string(name, strnlen(name, ENGINE_NAME_SIZE - 1));
}

// [SECTION] The writers' lock

HeldDataFile::~HeldDataFile() {
    if (fd >= 0) close(fd);
}

HoldResult lock_data_descriptor(int fd, const std::string& path, std::string& error) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) {
            error = path + ": " + DATA_FILE_IN_USE;
            return HoldResult::IN_USE;
        }
        error = error_text(path, errno);
        return HoldResult::FAILED;
    }
    // the file may have been replaced between our open and the lock: then we hold the old one
    struct stat held {
    }, named{};
    if (fstat(fd, &held) != 0) {
        error = error_text(path, errno);
        return HoldResult::FAILED;
    }
    if (stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino) {
        flock(fd, LOCK_UN);
        errno = ESTALE;
        error = error_text(path, ESTALE);
        return HoldResult::FAILED;
    }
    return HoldResult::HELD;
}

HoldResult hold_data_file(const std::string& path, bool create, HeldDataFile& held,
                          std::string& error) {
    held.path = path;
    for (int attempt = 0; attempt < HOLD_ATTEMPTS; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        held.absent = fd < 0 && errno == ENOENT && create;
        if (held.absent) return HoldResult::HELD; // nothing to lock until it is made
        if (fd < 0) {
            error = error_text(path, errno);
            return HoldResult::FAILED;
        }
        if (!is_regular_data_file(fd, path, error)) {
            close(fd);
            return HoldResult::FAILED;
        }
        HoldResult result = lock_data_descriptor(fd, path, error);
        if (result == HoldResult::FAILED && errno == ESTALE) {
            close(fd);
            continue;
        }
        if (result != HoldResult::HELD) {
            close(fd);
            return result;
        }
        held.fd = fd;
        std::string target;
        if (final_target(path, target, error)) remove_leftover_copies(target);
        return HoldResult::HELD;
    }
    error = path + ": " + DATA_FILE_IN_USE;
    return HoldResult::IN_USE;
}

bool read_held_records(const HeldDataFile& held, StoredRecords& out, std::string& error) {
    if (!held.absent) return read_stored_records(held.fd, held.path, out, error);
    out = StoredRecords{};
    return true;
}

bool replace_held_data_file(HeldDataFile& held, const std::vector<unsigned char>& bytes,
                            std::string& error) {
    ReplaceOptions options;
    options.locked_fd = held.fd;
    options.only_new = held.absent;
    int replacement = -1;
    options.replacement_fd = &replacement; // still locked until this program closes it
    if (!replace_file(held.path, bytes.data(), bytes.size(), options, error)) return false;
    if (held.fd >= 0) close(held.fd);
    held.fd = replacement;
    // a file made anew is held only from here: the copies a killed maker left go now
    std::string target, ignored;
    if (held.absent && final_target(held.path, target, ignored)) remove_leftover_copies(target);
    held.absent = false;
    return true;
}
