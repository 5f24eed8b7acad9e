// records/engine_file.cpp: the engine data file, one 222-byte record per stored engine.
// Needs the record in hand from its caller, the answers of records/answers and the console.
//
// NOTE: every record is read and written with pread/pwrite on the descriptor of
// engine_file.stream; the stdio buffer of the stream is never used, so there is nothing left
// in it to flush at exit after a failed write, and every transfer is checked where it happens.
//
// A file whose length is not a multiple of 222 bytes: the scans and the list stop before the
// incomplete tail and never show it. A store that appends writes its record at the boundary
// 222·n, over the stray tail, and a deletion's rebuild leaves the tail out; both say so on
// standard error first. An append that fails puts the tail back.
#include "records/engine_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/little_endian.h"
#include "platform/console.h"
#include "records/answers.h"

EngineFile engine_file{nullptr, 0, {}};

namespace {

// [SECTION] Failures

std::string opened_path = ENGINE_DATA_FILE; // the data file as last opened, for messages

// One line "path: reason" for the current errno, and the end of the program.
[[noreturn]] void fail_io(const std::string& path) {
    console_perror(path.c_str());
    end_program(1);
}

// One line of the system's own text on standard output, and the end of the program.
[[noreturn]] void fail_text(const char* text) {
    console_out(text);
    end_program(1);
}

std::string error_text(const std::string& path, int err) {
    return path + ": " + std::strerror(err);
}

void note_stray_tail(const std::string& path, off_t bytes, const char* what) {
    std::string note =
        path + ": " + std::to_string(bytes) + " bytes after the last whole record " + what + "\n";
    console_err(note.c_str());
}

// [SECTION] Positioned transfers

off_t record_offset(int32_t k) {
    return static_cast<off_t>(k) * ENGINE_RECORD_SIZE;
}

// Reads up to count bytes at offset; returns the bytes read (fewer only at the end of the
// file) or -1 with errno set.
ssize_t read_fully(int fd, void* buffer, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, static_cast<char*>(buffer) + done, count - done,
                          offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Writes all count bytes at offset; false with errno set when any of them could not be.
bool write_fully(int fd, const void* buffer, size_t count, off_t offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pwrite(fd, static_cast<const char*>(buffer) + done, count - done,
                           offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int data_descriptor(char command) {
    if (engine_file.stream == nullptr) {
        // NOTE: a caller error: only open may follow close.
        std::string text =
            std::string("engine file: command '") + command + "' needs the data file open\n";
        console_err(text.c_str());
        end_program(1);
    }
    return fileno(engine_file.stream);
}

off_t data_length(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail_io(opened_path);
    return st.st_size;
}

// Reads record k into bytes; false at the end of the file or at an incomplete last record.
// A read error is not the end of the file: it ends the program.
bool read_record(int fd, int32_t k, unsigned char bytes[ENGINE_RECORD_SIZE]) {
    ssize_t n = read_fully(fd, bytes, ENGINE_RECORD_SIZE, record_offset(k));
    if (n < 0) fail_io(opened_path);
    return n == ENGINE_RECORD_SIZE;
}

// The name field of a record as a C string of at most 29 characters.
void record_name(const unsigned char bytes[ENGINE_RECORD_SIZE], char name[ENGINE_NAME_SIZE]) {
    std::memcpy(name, bytes, ENGINE_NAME_SIZE);
    name[ENGINE_NAME_SIZE - 1] = '\0';
}

// [SECTION] Scans

enum NameRule {
    SAME_NAME,   // strcmp: the store and delete commands
    LOAD_PREFIX, // strncmp over LOAD_MATCH_LENGTH: the load command
};

bool name_agrees(const char* stored, const char* name, NameRule rule) {
    if (rule == LOAD_PREFIX) return std::strncmp(stored, name, LOAD_MATCH_LENGTH) == 0;
    return std::strcmp(stored, name) == 0;
}

// Index of the first record, in file order, whose name agrees with name, or -1; then
// whole_records is the number of whole records in the file. bytes holds the record found.
int32_t scan_for(int fd, const char* name, NameRule rule, int32_t& whole_records,
                 unsigned char bytes[ENGINE_RECORD_SIZE]) {
    char stored[ENGINE_NAME_SIZE];
    int32_t k = 0;
    while (read_record(fd, k, bytes)) {
        record_name(bytes, stored);
        if (name_agrees(stored, name, rule)) return k;
        ++k;
    }
    whole_records = k;
    return -1;
}

// Every whole record of the data file, as stored; tail_bytes counts the bytes after them.
std::vector<unsigned char> read_whole_records(int fd, off_t& tail_bytes) {
    off_t length = data_length(fd);
    off_t whole = length - length % ENGINE_RECORD_SIZE;
    std::vector<unsigned char> bytes(static_cast<size_t>(whole));
    ssize_t n = read_fully(fd, bytes.data(), bytes.size(), 0);
    if (n < 0) fail_io(opened_path);
    if (n != whole) {
        // the file got shorter under us: never rebuild from a part of it
        errno = EIO;
        fail_io(opened_path);
    }
    tail_bytes = length - whole;
    return bytes;
}

// [SECTION] Commands

int32_t open_data_file(const char* data_path) {
    if (engine_file.stream != nullptr && std::fclose(engine_file.stream) != 0) {
        engine_file.stream = nullptr;
        fail_io(opened_path);
    }
    engine_file.stream = nullptr;
    opened_path = data_path;
    FILE* stream = std::fopen(data_path, "r+b");
    if (stream == nullptr) {
        int err = errno;
        console_perror("Failed to open 'Data' file:");
        // NOTE: only a file that is not there may be created; a file that exists but cannot be
        // opened for update (permissions, a directory) is never replaced by an empty one.
        if (err != ENOENT) end_program(1);
        console_out("Create empty file ?");
        if (read_answer_warn("yYnN") == 'N') end_program(1);
        // exclusive create: a file that appeared meanwhile is not replaced either
        int fd = open(data_path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            stream = fdopen(fd, "r+b");
            if (stream == nullptr) {
                int fdopen_err = errno;
                close(fd);
                errno = fdopen_err;
            }
        }
        if (stream == nullptr) {
            console_perror("Failed to create empty file");
            end_program(1);
        }
    }
    engine_file.stream = stream;
    engine_file.name_count = 0;
    return 0;
}

int32_t list_names(int fd) {
    unsigned char bytes[ENGINE_RECORD_SIZE];
    char name[ENGINE_NAME_SIZE];
    engine_file.engine_names.clear();
    for (int32_t k = 0; read_record(fd, k, bytes); ++k) {
        record_name(bytes, name);
        engine_file.engine_names.emplace_back(name);
    }
    engine_file.name_count = static_cast<int32_t>(engine_file.engine_names.size());
    sort_engine_names(engine_file.engine_names);
    return engine_file.name_count;
}

// Appends the record at the boundary after the last whole record. A failure truncates
// the file back to its old length and puts back any stray tail the record was written over.
void append_record(int fd, int32_t whole_records, const unsigned char record[]) {
    off_t boundary = record_offset(whole_records);
    off_t length = data_length(fd);
    std::vector<unsigned char> tail;
    if (length > boundary) {
        tail.resize(static_cast<size_t>(length - boundary));
        if (read_fully(fd, tail.data(), tail.size(), boundary) != static_cast<ssize_t>(tail.size()))
            fail_io(opened_path);
        note_stray_tail(opened_path, length - boundary, "replaced by the new record");
    }
    if (write_fully(fd, record, ENGINE_RECORD_SIZE, boundary)) return;
    int err = errno;
    // best effort: the message below is about the write, whatever happens here
    if (ftruncate(fd, length) == 0 && !tail.empty())
        (void)write_fully(fd, tail.data(), tail.size(), boundary);
    errno = err;
    fail_io(opened_path);
}

// Writes current over the first record named name, or appends it; no list reading.
void store_record(const EngineRecord& current, int fd, const char* name) {
    unsigned char found[ENGINE_RECORD_SIZE];
    unsigned char record[ENGINE_RECORD_SIZE];
    encode_record(current, record);
    int32_t whole_records = 0;
    int32_t k = scan_for(fd, name, SAME_NAME, whole_records, found);
    if (k >= 0) {
        if (!write_fully(fd, record, ENGINE_RECORD_SIZE, record_offset(k))) fail_io(opened_path);
    } else {
        console_out("Record not found - storing new record \n");
        append_record(fd, whole_records, record);
    }
    console_out("Record stored\n");
}

int32_t load_record(EngineRecord& current, int fd, const char* name) {
    unsigned char bytes[ENGINE_RECORD_SIZE];
    int32_t whole_records = 0;
    if (scan_for(fd, name, LOAD_PREFIX, whole_records, bytes) >= 0) {
        decode_record(bytes, current); // the full stored name, not the typed one
    } else {
        console_out("Creating new (empty) record");
        std::memset(&current, 0, sizeof current);
        std::strncpy(current.name, name, ENGINE_NAME_SIZE - 1);
        store_record(current, fd, name);
    }
    return list_names(fd);
}

// temp.dat: the records as they were, the chosen one's name field starting "zzzzzz".
void write_marked_copy(const char* temp_path, const std::vector<unsigned char>& old_set,
                       int32_t k) {
    std::vector<unsigned char> marked = old_set;
    std::memcpy(marked.data() + record_offset(k), DELETED_MARK, std::strlen(DELETED_MARK) + 1);
    FILE* temp = std::fopen(temp_path, "wb");
    if (temp == nullptr) fail_text("Failed to open 'Temp' file\n");
    bool written = std::fwrite(marked.data(), 1, marked.size(), temp) == marked.size();
    int err = errno;
    if (std::fclose(temp) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        errno = err;
        fail_io(temp_path);
    }
}

int32_t delete_record(int fd, const char* name, const char* temp_path) {
    unsigned char bytes[ENGINE_RECORD_SIZE];
    int32_t whole_records = 0;
    int32_t k = scan_for(fd, name, SAME_NAME, whole_records, bytes);
    if (k < 0) {
        console_out("No record to delete\n");
        return list_names(fd);
    }
    off_t tail_bytes = 0;
    std::vector<unsigned char> old_set = read_whole_records(fd, tail_bytes);
    write_marked_copy(temp_path, old_set, k);

    // the new set drops record k by its position, so a record really named "zzzzzz" stays
    std::vector<unsigned char> new_set = old_set;
    auto first = new_set.begin() + record_offset(k);
    new_set.erase(first, first + ENGINE_RECORD_SIZE);
    if (tail_bytes > 0) note_stray_tail(opened_path, tail_bytes, "left out of the rebuilt file");
    std::string error;
    if (!write_bytes_atomically(opened_path, new_set, error)) {
        console_err((error + "\n").c_str());
        end_program(1);
    }

    // the stream still designates the old file, now unlinked: reopen the new one
    FILE* old_stream = engine_file.stream;
    engine_file.stream = nullptr;
    if (std::fclose(old_stream) != 0) fail_io(opened_path);
    engine_file.stream = std::fopen(opened_path.c_str(), "r+b");
    if (engine_file.stream == nullptr) fail_text("Failed to reopen 'Data' file \n");
    return list_names(fileno(engine_file.stream));
}

int32_t close_data_file() {
    if (engine_file.stream != nullptr) {
        FILE* stream = engine_file.stream;
        engine_file.stream = nullptr;
        if (std::fclose(stream) != 0) fail_io(opened_path);
    }
    return engine_file.name_count;
}

// [SECTION] Atomic replace

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permission bits the replacement gets: the old file's, or those of a newly created file.
bool replacement_mode(const std::string& path, struct stat& old, bool& exists, std::string& error) {
    exists = stat(path.c_str(), &old) == 0;
    // NOTE: a file we may not write is never replaced, though the folder would allow the
    // rename: the replacement must change no more than writing the file itself could.
    if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = error_text(path, errno);
        return false;
    }
    if (exists) return true;
    if (errno != ENOENT) {
        error = error_text(path, errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    old.st_mode = 0666 & ~mask;
    return true;
}

// Writes the bytes into the open copy, gives it the old file's bits and syncs it.
bool fill_copy(int fd, const std::vector<unsigned char>& bytes, const struct stat& old,
               bool exists) {
    if (!write_fully(fd, bytes.data(), bytes.size(), 0)) return false;
    if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
        (void)fchown(fd, old.st_uid, old.st_gid); // keeps what it may; the bits matter more
    if (fchmod(fd, old.st_mode & 07777) != 0) return false;
    return fsync(fd) == 0;
}

} // namespace

bool write_bytes_atomically(const std::string& path, const std::vector<unsigned char>& bytes,
                            std::string& error) {
    struct stat old {};
    bool exists = false;
    if (!replacement_mode(path, old, exists, error)) return false;

    std::string copy = path + ".new-XXXXXX";
    int fd = mkstemp(copy.data());
    if (fd < 0) {
        error = error_text(path, errno);
        return false;
    }
    bool filled = fill_copy(fd, bytes, old, exists);
    int err = errno;
    if (close(fd) != 0 && filled) {
        filled = false;
        err = errno;
    }
    if (!filled || rename(copy.c_str(), path.c_str()) != 0) {
        if (filled) err = errno;
        unlink(copy.c_str());
        error = error_text(path, err);
        return false;
    }
    // the rename itself must reach the disk; a file system that cannot sync a directory
    // (EINVAL) has nothing more to do
    int dir = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || (fsync(dir) != 0 && errno != EINVAL)) {
        error = error_text(path, errno);
        if (dir >= 0) close(dir);
        return false;
    }
    close(dir);
    return true;
}

int32_t engine_file_command(EngineRecord& current, const char* name, char command,
                            const char* data_path, const char* temp_path) {
    switch (command) {
    case 'I':
        return open_data_file(data_path);
    case 'V':
        return list_names(data_descriptor(command));
    case 'L':
        return load_record(current, data_descriptor(command), name);
    case 'S': {
        int fd = data_descriptor(command);
        store_record(current, fd, name);
        return list_names(fd);
    }
    case 'D':
        return delete_record(data_descriptor(command), name, temp_path);
    default:
        return close_data_file();
    }
}

// [SECTION] Record bytes and whole-file helpers

void encode_record(const EngineRecord& record, unsigned char out[ENGINE_RECORD_SIZE]) {
    std::memcpy(out, record.name, ENGINE_NAME_SIZE);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        put_little_endian(dimension(record.dimensions, k), out + ENGINE_NAME_SIZE + 8 * k);
}

void decode_record(const unsigned char in[ENGINE_RECORD_SIZE], EngineRecord& record) {
    record_name(in, record.name);
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        dimension(record.dimensions, k) = get_little_endian(in + ENGINE_NAME_SIZE + 8 * k);
}

bool read_all_records(const std::string& path, std::vector<EngineRecord>& records,
                      std::string& error) {
    records.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = error_text(path, errno);
        return false;
    }
    unsigned char bytes[ENGINE_RECORD_SIZE];
    EngineRecord record{};
    while (std::fread(bytes, ENGINE_RECORD_SIZE, 1, file) == 1) {
        decode_record(bytes, record);
        records.push_back(record);
    }
    bool ok = !std::ferror(file);
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    std::fclose(file); // opened for reading only: nothing is lost if this fails
    if (!ok) {
        records.clear();
        error = error_text(path, err);
    }
    return ok;
}

int find_engine_for_load(const std::vector<EngineRecord>& records, const char* name) {
    for (size_t k = 0; k < records.size(); ++k)
        if (name_agrees(records[k].name, name, LOAD_PREFIX)) return static_cast<int>(k);
    return -1;
}

void sort_engine_names(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::strncmp(a.c_str(), b.c_str(), SORT_KEY_LENGTH) < 0;
    });
}

bool write_records_atomically(const std::string& path, const std::vector<EngineRecord>& records,
                              std::string& error) {
    std::vector<unsigned char> bytes(records.size() * ENGINE_RECORD_SIZE);
    for (size_t k = 0; k < records.size(); ++k)
        encode_record(records[k], bytes.data() + k * ENGINE_RECORD_SIZE);
    return write_bytes_atomically(path, bytes, error);
}
