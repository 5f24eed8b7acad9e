// workbench/engine_store.cpp: the one place the workbench writes the data file.
// Needs the data file's lock and reader and the record bytes of the record file.
#include "workbench/engine_store.h"

#include <cstring>
#include <sys/stat.h>

#include "records/data_file.h"
#include "records/engine_file.h"

// NOTE: a failure is said, never the end of the program, so that a designer's work is not
// lost to a read-only file or to another valvegear holding the data file.
bool store_engine(const std::string& data_path, const EngineRecord& record, std::string& error) {
    struct stat st {};
    if (stat(data_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = data_path + ": not a regular file";
        return false;
    }
    HeldDataFile held;
    StoredRecords stored;
    if (hold_data_file(data_path, true, held, error) != HoldResult::HELD ||
        !read_stored_records(held.fd, data_path, stored, error))
        return false;
    // the stored bytes are the name and its NUL padding, as the import writes them
    EngineRecord current{};
    std::memcpy(current.name, record.name, strnlen(record.name, ENGINE_NAME_SIZE - 1));
    current.dimensions = record.dimensions;
    size_t k = 0;
    while (k < stored.count() && stored_name(stored.record(k)) != current.name)
        ++k;
    if (k == stored.count()) stored.bytes.resize(stored.bytes.size() + ENGINE_RECORD_SIZE);
    encode_record(current, stored.record(k));
    return replace_held_data_file(held, stored.bytes, error);
}
