// workbench/engine_store.cpp: the one place the workbench writes the data file.
// Needs the data file's lock and reader and the record bytes of the record file.
#include "workbench/engine_store.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "records/data_file.h"
#include "records/engine_file.h"
#include "records/sheet_file.h"

bool stored_as_read(const StoredRecords& stored, size_t k, const StoreBasis& basis,
                    StoreResult& result) {
    result.theirs_stored = k < stored.count();
    if (result.theirs_stored) {
        EngineRecord theirs{};
        decode_record(stored.record(k), theirs);
        result.theirs = theirs.dimensions;
    }
    if (result.theirs_stored == basis.record_was_there &&
        (!result.theirs_stored || same_dimensions(result.theirs, basis.dimensions)))
        return true;
    result.status = StoreStatus::CHANGED;
    return false;
}

// NOTE: a failure is said, never the end of the program, so that a designer's work is not
// lost to a read-only file or to another valvegear holding the data file.
StoreResult store_engine(const std::string& data_path, const EngineRecord& record,
                         const StoreBasis& basis, const EngineSheet* sections) {
    StoreResult result;
    struct stat st {};
    if (stat(data_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        result.error = data_path + ": not a regular file";
        return result;
    }
    HeldDataFile held;
    StoredRecords stored;
    const bool may_make = !basis.file_was_there || basis.make_new_file;
    HoldResult hold = hold_data_file(data_path, may_make, held, result.error);
    if (hold == HoldResult::FAILED && errno == ENOENT && !may_make) {
        result.status = StoreStatus::FILE_GONE;
        return result;
    }
    if (hold != HoldResult::HELD || !read_held_records(held, stored, result.error)) return result;
    // the stored bytes are the name and its NUL padding, as the import writes them
    EngineRecord current{};
    std::memcpy(current.name, record.name, strnlen(record.name, ENGINE_NAME_SIZE - 1));
    current.dimensions = record.dimensions;
    size_t k = 0;
    while (k < stored.count() && stored_name(stored.record(k)) != current.name)
        ++k;
    if (!stored_as_read(stored, k, basis, result)) return result;
    std::vector<EngineSheet> all;
    std::vector<std::string> errors;
    if (sections != nullptr && !read_sections(data_path, all, errors)) {
        for (const std::string& line : errors)
            result.error += (result.error.empty() ? "" : "; ") + line;
        return result;
    }
    if (k == stored.count()) stored.bytes.resize(stored.bytes.size() + ENGINE_RECORD_SIZE);
    encode_record(current, stored.record(k));
    if (!replace_held_data_file(held, stored.bytes, result.error)) return result;
    result.status = StoreStatus::STORED;
    if (sections == nullptr) return result;
    EngineSheet entry = *sections;
    entry.engine = current;
    put_sections(all, entry);
    if (!write_sections(data_path, all, result.error))
        result.error =
            "the sections of " + std::string(current.name) + " are not stored: " + result.error;
    return result;
}
