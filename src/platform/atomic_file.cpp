// platform/atomic_file.cpp: files replaced beside their place and renamed in; links followed to
// their target, devices and FIFOs written directly, hard-linked files refused.
// Needs only the C library and Linux's renameat2, getrandom and flock.
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/write_loop.h"

namespace {

constexpr int MAX_LINK_HOPS = 40;               // as the kernel's own bound on a path's links
constexpr const char* COPY_INFIX = ".vg-copy-"; // then the token, a dash and the mark
constexpr size_t COPY_TOKEN_LENGTH = 8;
constexpr size_t COPY_MARK_LENGTH = 8;
constexpr int COPY_NAME_TRIES = 100; // names taken by chance before giving up
constexpr const char* TOKEN_LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string error_text(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all size bytes at the descriptor's position; false with errno set otherwise.
bool write_all(int fd, const void* bytes, size_t size) {
    return write_every_byte(bytes, size, [fd](const char* from, size_t count, size_t) {
        return write(fd, from, count);
    });
}

// A path that is no regular file (a device, a FIFO, a terminal, or a regular file reached
// through a link that names no path, as /proc's do): opened and written as it is.
bool write_directly(const std::string& path, const void* bytes, size_t size, bool truncate,
                    std::string& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (truncate ? O_TRUNC : 0));
    if (fd < 0) {
        error = error_text(path, errno);
        return false;
    }
    bool written = write_all(fd, bytes, size);
    int err = errno;
    if (close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) error = error_text(path, err);
    return written;
}

// The permission bits and owner the copy gets: the old file's, or a new file's.
struct Replaced {
    std::string target; // the file renamed over
    bool exists = false;
    struct stat old {};
};

// Checks that path may be replaced and finds what is replaced. direct is set for a path that
// is to be written directly instead.
bool plan_replacement(const std::string& path, const ReplaceOptions& options, Replaced& plan,
                      bool& direct, std::string& error) {
    direct = false;
    struct stat named {};
    bool named_exists = stat(path.c_str(), &named) == 0;
    if (!named_exists && errno != ENOENT) {
        error = error_text(path, errno);
        return false;
    }
    if (named_exists && options.only_new) {
        error = path + ": made by another program meanwhile";
        return false;
    }
    if (named_exists && S_ISDIR(named.st_mode)) {
        error = error_text(path, EISDIR);
        return false;
    }
    if (named_exists && !S_ISREG(named.st_mode)) return direct = true;
    if (!final_target(path, plan.target, error)) return false;
    plan.exists = stat(plan.target.c_str(), &plan.old) == 0;
    if (named_exists &&
        (!plan.exists || plan.old.st_dev != named.st_dev || plan.old.st_ino != named.st_ino))
        return direct = true; // a link of /proc that names no real path
    if (!plan.exists) {
        if (options.locked_fd >= 0) {
            error = path + ": removed by another program meanwhile";
            return false;
        }
        mode_t mask = umask(0);
        umask(mask);
        plan.old.st_mode = 0666 & ~mask;
        return true;
    }
    // NOTE: a file we may not write is never replaced, though the folder would allow the
    // rename: the replacement must change no more than writing the file itself could.
    if (faccessat(AT_FDCWD, plan.target.c_str(), W_OK, AT_EACCESS) != 0) {
        error = error_text(path, errno);
        return false;
    }
    if (plan.old.st_nlink > 1) {
        error = path + ": the file has " + std::to_string(plan.old.st_nlink) +
                " hard links, and a replacement would leave the other names on the old "
                "content: it is left as it is (remove the other links, or use a symbolic link)";
        return false;
    }
    struct stat locked {};
    if (options.locked_fd >= 0 &&
        (fstat(options.locked_fd, &locked) != 0 || locked.st_dev != plan.old.st_dev ||
         locked.st_ino != plan.old.st_ino)) {
        error = path + ": replaced by another program meanwhile";
        return false;
    }
    return true;
}

// Writes the bytes into the open copy, gives it the old file's owner and bits and syncs it.
bool fill_copy(int fd, const void* bytes, size_t size, const Replaced& plan) {
    if (!write_all(fd, bytes, size)) return false;
    if (plan.exists && (plan.old.st_uid != geteuid() || plan.old.st_gid != getegid()))
        (void)fchown(fd, plan.old.st_uid, plan.old.st_gid); // keeps what it may; bits matter more
    if (fchmod(fd, plan.old.st_mode & 07777) != 0) return false;
    return fsync(fd) == 0;
}

// Renames the copy over the target, or into a place that must still be free.
bool rename_into_place(const std::string& copy, const Replaced& plan) {
    if (plan.exists) return rename(copy.c_str(), plan.target.c_str()) == 0;
    // a target that did not exist is never replaced: one that appeared meanwhile stays
    if (renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, plan.target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // a file system without the flag: a new link fails in the same way when the name is taken
    if (link(copy.c_str(), plan.target.c_str()) != 0) return false;
    unlink(copy.c_str());
    return true;
}

// The rename itself must reach the disk; a file system that cannot sync a folder (EINVAL)
// has nothing more to do.
bool sync_folder(const std::string& path, const std::string& target, std::string& error) {
    int dir = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || (fsync(dir) != 0 && errno != EINVAL)) {
        error = error_text(path, errno);
        if (dir >= 0) close(dir);
        return false;
    }
    close(dir);
    return true;
}

// FNV-1a over the base and token, salted: hex digits no copy by hand or by chance carries.
std::string copy_mark(const std::string& base, const std::string& token) {
    uint32_t hash = 2166136261u;
    for (const std::string& part : {std::string("valvegear replacement copy"), base, token})
        for (size_t i = 0; i <= part.size(); ++i) { // the NUL ends each part
            hash ^= i < part.size() ? static_cast<unsigned char>(part[i]) : 0u;
            hash *= 16777619u;
        }
    char text[COPY_MARK_LENGTH + 1];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

std::string random_token() {
    unsigned char raw[COPY_TOKEN_LENGTH];
    if (getrandom(raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) {
        static unsigned counter = 0; // no entropy to be had: the pid and a count still differ
        unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
        for (unsigned char& byte : raw)
            byte = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
    }
    std::string token;
    for (unsigned char byte : raw)
        token += TOKEN_LETTERS[byte % 36];
    return token;
}

// Creates a copy beside target under a fresh name; -1 with errno set when none can be made.
int create_copy(const std::string& target, std::string& copy) {
    std::string folder = folder_of(target);
    std::string prefix = target.find('/') == std::string::npos ? "" : folder + "/";
    for (int attempt = 0; attempt < COPY_NAME_TRIES; ++attempt) {
        copy = prefix + replacement_copy_name(base_name(target), random_token());
        int fd = open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::string replacement_copy_name(const std::string& base, const std::string& token) {
    return "." + base + COPY_INFIX + token + "-" + copy_mark(base, token);
}

bool is_replacement_copy(const std::string& base, const std::string& name) {
    const std::string prefix = "." + base + COPY_INFIX;
    if (name.size() != prefix.size() + COPY_TOKEN_LENGTH + 1 + COPY_MARK_LENGTH ||
        name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string token = name.substr(prefix.size(), COPY_TOKEN_LENGTH);
    return token.find_first_not_of(TOKEN_LETTERS) == std::string::npos &&
           name == replacement_copy_name(base, token);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool final_target(const std::string& path, std::string& target, std::string& error) {
    std::string current = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current; // a file that does not exist yet is made where the links lead
            return true;
        }
        std::string link(static_cast<size_t>(st.st_size) + 256, '\0');
        ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n < 0) {
            error = error_text(path, errno);
            return false;
        }
        link.resize(static_cast<size_t>(n));
        if (link.empty() || link[0] == '/' || current.find('/') == std::string::npos)
            current = link;
        else
            current = folder_of(current) + "/" + link;
    }
    errno = ELOOP;
    error = error_text(path, ELOOP);
    return false;
}

bool replace_file(const std::string& path, const void* bytes, size_t size,
                  const ReplaceOptions& options, std::string& error) {
    Replaced plan;
    bool direct = false;
    if (!plan_replacement(path, options, plan, direct, error)) return false;
    if (direct) {
        if (options.locked_fd >= 0 || options.replacement_fd != nullptr) {
            error = path + ": not a regular file";
            return false;
        }
        return write_directly(path, bytes, size, false, error);
    }

    std::string copy;
    int fd = create_copy(plan.target, copy);
    if (fd < 0) {
        error = error_text(path, errno);
        return false;
    }
    // held until the copy is renamed in and closed: a copy nobody holds is a left-over
    (void)flock(fd, LOCK_EX | LOCK_NB);
    bool done = fill_copy(fd, bytes, size, plan) && rename_into_place(copy, plan);
    if (!done) {
        int err = errno;
        unlink(copy.c_str());
        close(fd);
        error = err == EEXIST && !plan.exists ? path + ": made by another program meanwhile"
                                              : error_text(path, err);
        return false;
    }
    if (!sync_folder(path, plan.target, error)) {
        close(fd);
        return false;
    }
    if (options.replacement_fd != nullptr) {
        *options.replacement_fd = fd;
        return true;
    }
    if (close(fd) != 0) {
        error = error_text(path, errno);
        return false;
    }
    return true;
}

bool write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                           std::string& error) {
    return replace_file(path, bytes.data(), bytes.size(), ReplaceOptions{}, error);
}

int remove_leftover_copies(const std::string& target) {
    const std::string base = base_name(target);
    DIR* dir = opendir(folder_of(target).c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!is_replacement_copy(base, name)) continue;
        int fd = openat(dirfd(dir), name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // a copy whose writer lives is locked; one that is not can only be a left-over, and a
        // file of other links is some other program's doing
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirfd(dir), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            unlinkat(dirfd(dir), name.c_str(), 0) == 0)
            ++removed;
        close(fd);
    }
    closedir(dir);
    return removed;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
