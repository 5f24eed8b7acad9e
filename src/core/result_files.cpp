// core/result_files.cpp: writes the results table and the valve-travel file.
// Needs the tables of the last run, centred by the caller; reads them only.
#include "core/result_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/little_endian.h"
#include "core/solver.h"
#include "core/state.h"

namespace {
// Removes what a failed write left at path, when path is that regular file itself: half a
// table must not pass for a result (a link, a device or a FIFO stays as it is).
void remove_partial(const char* path, const struct stat& written) {
    struct stat named {};
    int err = errno;
    if (S_ISREG(written.st_mode) && lstat(path, &named) == 0 && named.st_ino == written.st_ino &&
        named.st_dev == written.st_dev)
        unlink(path);
    errno = err;
}

// Opens path for writing as fopen(path, "w") would, but leaves an existing file's bytes to be
// overwritten instead of emptying it first: emptying a file written a moment ago waits for the
// file system's journal (milliseconds on ext4, each time a command is run again). finish cuts
// what a longer old file leaves past the new end. The buffer holds a whole file, so that the
// new bytes reach it in one write and a kill can leave the old tail only between that write
// and the cut.
constexpr size_t WHOLE_FILE_BUFFER = 16384;
static_assert(WHOLE_FILE_BUFFER > VALVE_FILE_COUNT * 8);
static_assert(WHOLE_FILE_BUFFER > 2 + 29 + 40 + 40 + POSITION_COUNT * 40);

std::FILE* open_for_writing(const char* path, char (&buffer)[WHOLE_FILE_BUFFER]) {
    int descriptor = open(path, O_WRONLY | O_CREAT, 0666);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "w");
    if (file == nullptr) {
        int err = errno;
        close(descriptor);
        errno = err;
        return nullptr;
    }
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    return file;
}

// Cuts a regular file at the end of what was written (nothing to cut when the old file was no
// longer); false with errno when that fails.
bool cut_at_end(std::FILE* file, const struct stat& written) {
    off_t end = ftello(file);
    if (end < 0) return false;
    return !S_ISREG(written.st_mode) || written.st_size <= end || ftruncate(fileno(file), end) == 0;
}

// Closes the file and tells whether everything written reached it, and nothing more.
FileResult finish(std::FILE* file, const char* path) {
    bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
    int saved = errno;
    struct stat written {};
    bool known = fstat(fileno(file), &written) == 0;
    if (!failed && (!known || !cut_at_end(file, written))) {
        failed = true;
        saved = errno;
    }
    if (std::fclose(file) != 0) {
        failed = true;
        saved = errno;
    }
    if (!failed) return FileResult::OK;
    if (known) remove_partial(path, written);
    errno = saved;
    return FileResult::WRITE_FAILED;
}
} // namespace

FileResult write_results_file(const MechanismState& s, const char* path, ResultsRows rows) {
    char buffer[WHOLE_FILE_BUFFER];
    std::FILE* file = open_for_writing(path, buffer);
    if (file == nullptr) return FileResult::OPEN_FAILED;
    std::fprintf(file, "  %.29s: Lifting arm at %5.1f deg.\n\n", s.current_record.name,
                 degrees_by_pi(s.lifting_arm_angle));
    std::fprintf(file, "      Crank(deg.)  Piston,       Valve\n");
    const char* row_format =
        rows == ResultsRows::RUN ? " i= %10i, %10.3f,  %10.3f\n" : "  %10i, %10.3f,  %10.3f\n";
    for (int i = 0; i < POSITION_COUNT; ++i)
        std::fprintf(file, row_format, 2 * i, s.piston_travel[i], s.valve_travel[i]);
    return finish(file, path);
}

void put_valve_trailer(MechanismState& s) {
    for (int i = 0; i < EVENT_COUNT; ++i)
        s.valve_travel[182 + i] = s.valve_events[i];
    s.valve_travel[190] = 2.0;
}

void encode_valve_file(const MechanismState& s, unsigned char out[VALVE_FILE_COUNT * 8]) {
    for (int i = 0; i < VALVE_FILE_COUNT; ++i)
        put_little_endian(s.valve_travel[i], out + 8 * i);
}

FileResult write_valve_file(const MechanismState& s, const char* path) {
    unsigned char bytes[VALVE_FILE_COUNT * 8];
    encode_valve_file(s, bytes);
    char buffer[WHOLE_FILE_BUFFER];
    std::FILE* file = open_for_writing(path, buffer);
    if (file == nullptr) return FileResult::OPEN_FAILED;
    std::fwrite(bytes, 8, VALVE_FILE_COUNT, file);
    return finish(file, path);
}
