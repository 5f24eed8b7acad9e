// records/data_file.h: the one reader of the engine data file (whole records, in blocks, from a
// regular file only) and the lock that every writer of it holds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "core/state.h"

constexpr const char* ENGINE_DATA_FILE = "tor_data.dat"; // the engine data file
constexpr const char* DATA_FILE_IN_USE = "the data file is in use by another valvegear";
constexpr size_t SCAN_BLOCK_RECORDS = 512; // records per read of a scan (113,664 bytes)

// [SECTION] Reading

// Opens path for reading. Only a regular file is a data file: a device or a FIFO could be read
// for ever. Returns the descriptor, or -1 with error "path: reason".
int open_data_for_reading(const std::string& path, std::string& error);

// Checks that the open descriptor is a regular file; false with error "path: reason".
bool is_regular_data_file(int fd, const std::string& path, std::string& error);

// Reads count whole records from record first on into out; returns how many whole records were
// read (fewer only at the end of the file), or -1 with errno set. A part of a record at the end
// is never counted.
ssize_t read_records(int fd, int64_t first, size_t count, unsigned char* out);

// The whole records of a data file, byte for byte as stored, and the bytes after the last.
struct StoredRecords {
    std::vector<unsigned char> bytes; // count() records of ENGINE_RECORD_SIZE bytes
    size_t tail_bytes = 0;            // bytes after the last whole record
    size_t count() const { return bytes.size() / ENGINE_RECORD_SIZE; }
    const unsigned char* record(size_t k) const { return bytes.data() + k * ENGINE_RECORD_SIZE; }
    unsigned char* record(size_t k) { return bytes.data() + k * ENGINE_RECORD_SIZE; }
};

// Every whole record of the open data file. False with error "path: reason".
bool read_stored_records(int fd, const std::string& path, StoredRecords& out, std::string& error);
// The same for the file at path, which must exist.
bool read_data_file(const std::string& path, StoredRecords& out, std::string& error);

// Calls visit(name field, index) with the 30 name bytes of every whole record of the open data
// file, in file order, until visit returns false; the names are read SCAN_BLOCK_RECORDS
// records at a time and looked at where they lie, and nothing is decoded. False with error
// "path: reason" when the file cannot be read.
template <typename Visit>
bool scan_names(int fd, const std::string& path, Visit visit, std::string& error);

// The error of the last read; the close of a descriptor opened for reading (nothing is lost
// when that fails).
bool report_read_error(const std::string& path, std::string& error);
void close_data_descriptor(int fd);

// The name field of a record as a string of at most 29 bytes (up to its terminator).
std::string stored_name(const unsigned char* record);

// [SECTION] The writers' lock

// A data file held for writing: open for update, with an exclusive flock on the file that path
// names (checked after the lock was taken, so that a file replaced meanwhile is not held).
struct HeldDataFile {
    std::string path;
    int fd = -1;
    // missing when held, and nothing made in its place: the replacement creates it whole, and
    // one that another program made meanwhile is kept (then nothing is written)
    bool absent = false;
    HeldDataFile() = default;
    HeldDataFile(const HeldDataFile&) = delete;
    HeldDataFile& operator=(const HeldDataFile&) = delete;
    ~HeldDataFile();
};

enum class HoldResult {
    HELD,
    IN_USE, // another program holds the lock: error says DATA_FILE_IN_USE
    FAILED, // error holds "path: reason"
};

// Takes the lock on the file open as fd, which path named when it was opened: IN_USE at once
// when another holds it, FAILED with errno ESTALE when path names another file by now.
HoldResult lock_data_descriptor(int fd, const std::string& path, std::string& error);

// Opens path for update and takes the lock, then removes the left-over copies of earlier
// replacements. A missing file is FAILED with ENOENT, or with create held absent: no empty
// file is made to lock, so a kill before the replacement leaves none behind.
HoldResult hold_data_file(const std::string& path, bool create, HeldDataFile& held,
                          std::string& error);

constexpr int LOCK_WAIT_MS = 3000; // how long a writer waits for another valvegear's lock
constexpr int LOCK_POLL_MS = 50;

// Calls attempt() until it gives anything but IN_USE or LOCK_WAIT_MS have passed; waiting()
// is called once, when the first attempt finds the lock held. errno is attempt()'s.
template <typename Attempt, typename Waiting>
HoldResult wait_for_lock(Attempt attempt, Waiting waiting);

// The records of the held file: none for one held absent. False with error "path: reason".
bool read_held_records(const HeldDataFile& held, StoredRecords& out, std::string& error);

// Replaces the held file with bytes in one step (atomic_file.h), the lock kept to the end.
bool replace_held_data_file(HeldDataFile& held, const std::vector<unsigned char>& bytes,
                            std::string& error);

// [SECTION] The bodies of the templates

template <typename Attempt, typename Waiting>
HoldResult wait_for_lock(Attempt attempt, Waiting waiting) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCK_WAIT_MS);
    for (bool said = false;; said = true) {
        HoldResult result = attempt();
        if (result != HoldResult::IN_USE || std::chrono::steady_clock::now() >= give_up)
            return result;
        if (!said) waiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_POLL_MS));
    }
}

template <typename Visit>
bool scan_names(int fd, const std::string& path, Visit visit, std::string& error) {
    // not cleared: only what a read filled is looked at, and a small file touches one page
    auto block =
        std::make_unique_for_overwrite<unsigned char[]>(SCAN_BLOCK_RECORDS * ENGINE_RECORD_SIZE);
    for (int64_t first = 0;;) {
        ssize_t got = read_records(fd, first, SCAN_BLOCK_RECORDS, block.get());
        if (got < 0) return report_read_error(path, error);
        if (got == 0) return true;
        for (ssize_t k = 0; k < got; ++k)
            if (!visit(block.get() + k * ENGINE_RECORD_SIZE, static_cast<size_t>(first + k)))
                return true;
        first += got;
    }
}
