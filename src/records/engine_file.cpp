// records/engine_file.cpp: the engine data file, one 222-byte record per stored engine.
// Needs the record in hand from its caller, the data file's reader and lock, the atomic writer,
// the answers and the console.
//
// NOTE: every record is read and written with pread/pwrite on the descriptor of the stream;
// the stdio buffer of the stream is never used, so there is nothing left in it to flush at exit
// after a failed write, and every transfer is checked where it happens.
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
#include "platform/atomic_file.h"
#include "platform/console.h"
#include "platform/write_loop.h"
#include "records/answers.h"

namespace {

// [SECTION] Failures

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

[[noreturn]] void fail_error(const std::string& error) {
    console_err((error + "\n").c_str());
    end_program(1);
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

// Writes all count bytes at offset; false with errno set when any of them could not be.
bool write_fully(int fd, const void* buffer, size_t count, off_t offset) {
    return write_every_byte(buffer, count, [fd, offset](const char* from, size_t n, size_t done) {
        return pwrite(fd, from, n, offset + static_cast<off_t>(done));
    });
}

int data_descriptor(const EngineFile& file, const char* command) {
    if (file.stream == nullptr) {
        // NOTE: a caller error: only open may follow close.
        std::string text = std::string("engine file: ") + command + " needs the data file open\n";
        console_err(text.c_str());
        end_program(1);
    }
    return fileno(file.stream);
}

off_t data_length(const EngineFile& file, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail_io(file.path);
    return st.st_size;
}

// Reads up to count records from record first on; a read error is not the end of the file:
// it ends the program.
int32_t read_block(const EngineFile& file, int fd, int32_t first, size_t count,
                   unsigned char* out) {
    ssize_t n = read_records(fd, first, count, out);
    if (n < 0) fail_io(file.path);
    return static_cast<int32_t>(n);
}

// The path must still name the file we hold: one replaced or removed by another program
// would take the record with it.
void check_still_named(const EngineFile& file, int fd) {
    struct stat held {
    }, named{};
    if (fstat(fd, &held) != 0) fail_io(file.path);
    if (stat(file.path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino)
        fail_error(file.path + ": replaced or removed by another program since it was opened; "
                               "nothing is written");
}

// [SECTION] Scans

enum NameRule {
    SAME_NAME,   // strcmp: the store and delete commands
    LOAD_PREFIX, // strncmp over LOAD_MATCH_LENGTH: the load command
};

bool name_agrees(const char* stored, const char* name, NameRule rule) {
    if (rule == LOAD_PREFIX) return agrees_for_load(stored, name);
    return std::strcmp(stored, name) == 0;
}

// The name field of a record as a C string of at most 29 characters.
void record_name(const unsigned char* bytes, char name[ENGINE_NAME_SIZE]) {
    std::memcpy(name, bytes, ENGINE_NAME_SIZE);
    name[ENGINE_NAME_SIZE - 1] = '\0';
}

// Index of the first record, in file order, whose name agrees with name, or -1; then
// whole_records is the number of whole records in the file. found holds the record found.
int32_t scan_for(const EngineFile& file, int fd, const char* name, NameRule rule,
                 int32_t& whole_records, unsigned char found[ENGINE_RECORD_SIZE]) {
    std::vector<unsigned char> block(SCAN_BLOCK_RECORDS * ENGINE_RECORD_SIZE);
    char stored[ENGINE_NAME_SIZE];
    for (int32_t first = 0;; first += static_cast<int32_t>(SCAN_BLOCK_RECORDS)) {
        int32_t got = read_block(file, fd, first, SCAN_BLOCK_RECORDS, block.data());
        for (int32_t k = 0; k < got; ++k) {
            const unsigned char* bytes = block.data() + k * ENGINE_RECORD_SIZE;
            record_name(bytes, stored);
            if (!name_agrees(stored, name, rule)) continue;
            std::memcpy(found, bytes, ENGINE_RECORD_SIZE);
            return first + k;
        }
        if (got < static_cast<int32_t>(SCAN_BLOCK_RECORDS)) {
            whole_records = first + got;
            return -1;
        }
    }
}

// [SECTION] Open

// Opens data_path "r+b", creating it empty when it is missing and the user agrees.
FILE* open_or_create(const char* data_path) {
    FILE* stream = std::fopen(data_path, "r+b");
    if (stream != nullptr) return stream;
    int err = errno;
    console_perror("Failed to open 'Data' file:");
    // NOTE: only a file that is not there may be created; a file that exists but cannot be
    // opened for update (permissions, a directory) is never replaced by an empty one.
    if (err != ENOENT) end_program(1);
    console_out("Create empty file ?");
    if (read_answer_warn("yYnN") == 'N') end_program(1);
    // exclusive create where the links lead: a file that appeared meanwhile is not replaced
    std::string target, error;
    int fd = final_target(data_path, target, error)
                 ? open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
                 : -1;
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
    return stream;
}

// Takes the writers' lock on the open stream, waiting a while for another valvegear. Returns
// false when the path names another file by now (the caller opens it again).
bool lock_stream(FILE* stream, const std::string& path) {
    std::string error;
    HoldResult result = wait_for_lock(
        [&] { return lock_data_descriptor(fileno(stream), path, error); },
        [&] { console_out((path + ": " + DATA_FILE_IN_USE + "; waiting for it\n").c_str()); });
    if (result == HoldResult::HELD) return true;
    if (result == HoldResult::FAILED && errno == ESTALE) return false;
    std::fclose(stream); // read nothing, wrote nothing
    fail_error(error);
}

// [SECTION] Store

// Appends record at the boundary after the last whole record. A failure truncates the file
// back to its old length and puts back any stray tail the record was written over.
void append_record(const EngineFile& file, int fd, int32_t whole_records,
                   const unsigned char record[]) {
    off_t boundary = record_offset(whole_records);
    off_t length = data_length(file, fd);
    std::vector<unsigned char> tail;
    if (length > boundary) {
        tail.resize(static_cast<size_t>(length - boundary));
        if (pread(fd, tail.data(), tail.size(), boundary) != static_cast<ssize_t>(tail.size()))
            fail_io(file.path);
        note_stray_tail(file.path, length - boundary, "replaced by the new record");
    }
    if (write_fully(fd, record, ENGINE_RECORD_SIZE, boundary)) return;
    int err = errno;
    // best effort: the message below is about the write, whatever happens here
    if (ftruncate(fd, length) == 0 && !tail.empty())
        (void)write_fully(fd, tail.data(), tail.size(), boundary);
    errno = err;
    fail_io(file.path);
}

// Writes record over the first record named name, or appends it; no list reading.
void store_record(const EngineFile& file, int fd, const char* name, const EngineRecord& record) {
    unsigned char found[ENGINE_RECORD_SIZE];
    unsigned char bytes[ENGINE_RECORD_SIZE];
    encode_record(record, bytes);
    int32_t whole_records = 0;
    int32_t k = scan_for(file, fd, name, SAME_NAME, whole_records, found);
    check_still_named(file, fd);
    if (k >= 0) {
        if (!write_fully(fd, bytes, ENGINE_RECORD_SIZE, record_offset(k))) fail_io(file.path);
    } else {
        console_out("Record not found - storing new record \n");
        append_record(file, fd, whole_records, bytes);
    }
    console_out("Record stored\n");
}

// [SECTION] Delete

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

// Every whole record as stored; the file must not change length while it is read.
StoredRecords read_old_set(const EngineFile& file, int fd) {
    off_t length = data_length(file, fd);
    StoredRecords stored;
    std::string error;
    if (!read_stored_records(fd, file.path, stored, error)) fail_error(error);
    if (static_cast<off_t>(stored.bytes.size() + stored.tail_bytes) != length) {
        errno = EIO; // the file got shorter under us: never rebuild from a part of it
        fail_io(file.path);
    }
    return stored;
}

// Replaces the data file with new_set, the lock going over to the new file, which the
// stream designates from then on.
void replace_data_file(EngineFile& file, int fd, const std::vector<unsigned char>& new_set) {
    ReplaceOptions options;
    options.locked_fd = fd;
    int replacement = -1;
    options.replacement_fd = &replacement;
    std::string error;
    if (!replace_file(file.path, new_set.data(), new_set.size(), options, error)) fail_error(error);
    FILE* old_stream = file.stream;
    file.stream = fdopen(replacement, "r+b");
    if (file.stream == nullptr) {
        close(replacement);
        std::fclose(old_stream);
        fail_text("Failed to reopen 'Data' file \n");
    }
    // NOTE: the old file is unlinked; closing it gives up its lock, which nobody may take over
    // but to find that the path names the new file
    if (std::fclose(old_stream) != 0) fail_io(file.path);
}

} // namespace

// [SECTION] The commands

int32_t open_engine_file(EngineFile& file, const char* data_path) {
    if (file.stream != nullptr && std::fclose(file.stream) != 0) {
        file.stream = nullptr;
        fail_io(file.path);
    }
    file.stream = nullptr;
    file.path = data_path;
    for (;;) {
        FILE* stream = open_or_create(data_path);
        std::string error;
        if (!is_regular_data_file(fileno(stream), file.path, error)) {
            std::fclose(stream);
            console_err(("Failed to open 'Data' file:: " + error + "\n").c_str());
            end_program(1);
        }
        if (!lock_stream(stream, file.path)) {
            std::fclose(stream); // replaced while we waited: open what the path names now
            continue;
        }
        file.stream = stream;
        break;
    }
    std::string target, error;
    if (final_target(file.path, target, error)) remove_leftover_copies(target);
    file.name_count = 0;
    return 0;
}

int32_t list_engine_file(EngineFile& file) {
    int fd = data_descriptor(file, "list");
    std::vector<unsigned char> block(SCAN_BLOCK_RECORDS * ENGINE_RECORD_SIZE);
    char name[ENGINE_NAME_SIZE];
    file.engine_names.clear();
    for (int32_t first = 0;; first += static_cast<int32_t>(SCAN_BLOCK_RECORDS)) {
        int32_t got = read_block(file, fd, first, SCAN_BLOCK_RECORDS, block.data());
        for (int32_t k = 0; k < got; ++k) {
            record_name(block.data() + k * ENGINE_RECORD_SIZE, name);
            file.engine_names.emplace_back(name);
        }
        if (got < static_cast<int32_t>(SCAN_BLOCK_RECORDS)) break;
    }
    file.name_count = static_cast<int32_t>(file.engine_names.size());
    sort_engine_names(file.engine_names);
    return file.name_count;
}

int32_t load_engine_file(EngineFile& file, const char* name, EngineRecord& record) {
    int fd = data_descriptor(file, "load");
    unsigned char bytes[ENGINE_RECORD_SIZE];
    int32_t whole_records = 0;
    if (scan_for(file, fd, name, LOAD_PREFIX, whole_records, bytes) >= 0) {
        decode_record(bytes, record); // the full stored name, not the typed one
    } else {
        console_out("Creating new (empty) record");
        std::memset(&record, 0, sizeof record);
        std::strncpy(record.name, name, ENGINE_NAME_SIZE - 1);
        store_record(file, fd, name, record);
    }
    return list_engine_file(file);
}

int32_t store_engine_file(EngineFile& file, const char* name, const EngineRecord& record) {
    int fd = data_descriptor(file, "store");
    store_record(file, fd, name, record);
    return list_engine_file(file);
}

int32_t delete_engine_file(EngineFile& file, const char* name, const char* temp_path) {
    int fd = data_descriptor(file, "delete");
    unsigned char bytes[ENGINE_RECORD_SIZE];
    int32_t whole_records = 0;
    int32_t k = scan_for(file, fd, name, SAME_NAME, whole_records, bytes);
    if (k < 0) {
        console_out("No record to delete\n");
        return list_engine_file(file);
    }
    StoredRecords old_set = read_old_set(file, fd);
    write_marked_copy(temp_path, old_set.bytes, k);

    // the new set drops record k by its position, so a record really named "zzzzzz" stays
    std::vector<unsigned char> new_set = std::move(old_set.bytes);
    auto first = new_set.begin() + record_offset(k);
    new_set.erase(first, first + ENGINE_RECORD_SIZE);
    if (old_set.tail_bytes > 0)
        note_stray_tail(file.path, static_cast<off_t>(old_set.tail_bytes),
                        "left out of the rebuilt file");
    replace_data_file(file, fd, new_set);
    return list_engine_file(file);
}

int32_t close_engine_file(EngineFile& file) {
    if (file.stream != nullptr) {
        FILE* stream = file.stream;
        file.stream = nullptr;
        if (std::fclose(stream) != 0) fail_io(file.path);
    }
    return file.name_count;
}

void abandon_engine_file(EngineFile& file) {
    if (file.stream != nullptr) std::fclose(file.stream);
    file = EngineFile{};
}

int32_t engine_file_command(EngineFile& file, EngineRecord& current, const char* name, char command,
                            const char* data_path, const char* temp_path) {
    switch (command) {
    case 'I':
        return open_engine_file(file, data_path);
    case 'V':
        return list_engine_file(file);
    case 'L':
        return load_engine_file(file, name, current);
    case 'S':
        return store_engine_file(file, name, current);
    case 'D':
        return delete_engine_file(file, name, temp_path);
    default:
        return close_engine_file(file);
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
    StoredRecords stored;
    if (!read_data_file(path, stored, error)) return false;
    records.resize(stored.count());
    for (size_t k = 0; k < stored.count(); ++k)
        decode_record(stored.record(k), records[k]);
    return true;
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
    HeldDataFile held;
    if (hold_data_file(path, true, held, error) != HoldResult::HELD) return false;
    return replace_held_data_file(held, bytes, error);
}
