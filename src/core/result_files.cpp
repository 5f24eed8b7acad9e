// core/result_files.cpp: writes the results table and the valve-travel file.
// Needs the tables of the last run, centred by the caller; reads them only.
#include "core/result_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// Closes the file and tells whether everything written reached it.
FileResult finish(std::FILE* file, const char* path) {
    struct stat written {};
    bool known = fstat(fileno(file), &written) == 0;
    bool failed = std::ferror(file) != 0;
    int saved = errno;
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
    std::FILE* file = std::fopen(path, "w");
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
    for (int i = 0; i < EVENT_COUNT; ++i) s.valve_travel[182 + i] = s.valve_events[i];
    s.valve_travel[190] = 2.0;
}

void encode_valve_file(const MechanismState& s, unsigned char out[VALVE_FILE_COUNT * 8]) {
    for (int i = 0; i < VALVE_FILE_COUNT; ++i) put_little_endian(s.valve_travel[i], out + 8 * i);
}

FileResult write_valve_file(const MechanismState& s, const char* path) {
    unsigned char bytes[VALVE_FILE_COUNT * 8];
    encode_valve_file(s, bytes);
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return FileResult::OPEN_FAILED;
    std::fwrite(bytes, 8, VALVE_FILE_COUNT, file);
    return finish(file, path);
}
