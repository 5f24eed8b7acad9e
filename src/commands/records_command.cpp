// commands/records_command.cpp: list, export, import, delete and rename the stored engines.
// Needs the data file's reader and lock, the record bytes and the engines file of engines_json.
#include "commands/records_command.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "commands/command_support.h"
#include "core/plausibility.h"
#include "platform/atomic_file.h"
#include "records/engine_file.h"
#include "records/sheet_file.h"

namespace {

// [SECTION] Messages

void warn_tail(const std::string& path, size_t tail, const char* what_happens) {
    // A file made up of whole records has a tail of 0 and gives no warning.
    if (tail > 0)
        std::fprintf(stderr, "warning: %s: the %zu bytes after the last whole record are %s\n",
                     path.c_str(), tail, what_happens);
}

// Prints at most 50 faults and then counts the rest, so a badly broken file cannot flood the
// terminal: 53 faults give 50 lines and "... and 3 more", while exactly 50 give no closing line.
void print_faults(const std::vector<std::string>& faults) {
    constexpr size_t shown = 50;
    for (size_t k = 0; k < faults.size() && k < shown; ++k)
        std::fprintf(stderr, "valvegear: %s\n", faults[k].c_str());
    if (faults.size() > shown)
        std::fprintf(stderr, "valvegear: ... and %zu more\n", faults.size() - shown);
}

// The name at index k belongs to record k, duplicates included. choose_record_to_change relies on
// this when it returns an index into the names as a record index.
std::vector<std::string> names_of(const StoredRecords& stored) {
    std::vector<std::string> names;
    names.reserve(stored.count());
    for (size_t k = 0; k < stored.count(); ++k)
        names.push_back(stored_name(stored.record(k)));
    return names;
}

void list_names(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        std::fprintf(stderr, "  %s\n", printable_name(name).c_str());
}

// A yes typed on the terminal to the question; anything else, or no terminal, is a no.
bool confirmed_on_terminal(const std::string& question) {
    // The question goes to standard error and the answer comes from standard input, so both must
    // be terminals. A script with either one redirected gets a no instead of waiting for input.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) return false;
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    char answer[16] = "";
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) return false;
    // fgets keeps the newline, so it is part of each comparison. A "y" cut short by end of input,
    // a "Yes" or a longer reply therefore counts as a no.
    return std::strcmp(answer, "y\n") == 0 || std::strcmp(answer, "yes\n") == 0 ||
           std::strcmp(answer, "Y\n") == 0;
}

// The record a delete or a rename acts on: the first of exactly that name; else the one name
// that begins with it, with --yes or a yes on the terminal. -1 after saying why there is none
// and which stored names are near: a guess never changes a record unasked.
long choose_record_to_change(const StoredRecords& stored, const RecordsOptions& options,
                             const char* verb, const char* nothing) {
    const std::vector<std::string> names = names_of(stored);
    std::vector<size_t> beginning;
    for (size_t k = 0; k < names.size(); ++k) {
        // An exact name wins at once, whatever shorter matches were collected before it. Of
        // several records with the same name, this takes the one with the lowest index.
        if (names[k] == options.name) return static_cast<long>(k);
        // Every name begins with the empty string, so an empty request is kept out of the prefix
        // matches. It can still choose a record whose stored name is itself empty, by the exact
        // test above.
        if (!options.name.empty() && names[k].compare(0, options.name.size(), options.name) == 0)
            beginning.push_back(k);
    }
    const std::string asked = printable_name(options.name);
    const char* path = options.data_path.c_str();
    if (beginning.size() == 1) {
        const size_t k = beginning[0];
        const std::string found = printable_name(names[k]);
        const std::string question = "valvegear: no engine in " + options.data_path +
                                     " is named '" + asked + "'; " + verb + " record " +
                                     std::to_string(k + 1) + ", '" + found + "'?";
        // With --yes the question is not asked at all. The index returned counts from 0, while the
        // record number shown to the user is k + 1.
        if (options.yes || confirmed_on_terminal(question)) return static_cast<long>(k);
        std::fprintf(stderr,
                     "valvegear: no engine in %s is named '%s'; record %zu, '%s', begins so: give "
                     "its full name, or add --yes to take it; %s\n",
                     path, asked.c_str(), k + 1, found.c_str(), nothing);
        return -1;
    }
    // Here --yes is not consulted: it confirms a single candidate but cannot pick between several.
    if (beginning.size() > 1) {
        std::fprintf(stderr,
                     "valvegear: no engine in %s is named '%s', and %zu stored names begin so; "
                     "give one in full; %s:\n",
                     path, asked.c_str(), beginning.size(), nothing);
        for (size_t k : beginning)
            std::fprintf(stderr, "  %s\n", printable_name(names[k]).c_str());
        return -1;
    }
    // This line is left without a newline, because one of the three endings below completes it.
    std::fprintf(stderr, "valvegear: no engine in %s is named '%s'; %s", path, asked.c_str(),
                 nothing);
    const std::vector<std::string> near = near_names(names, options.name);
    if (names.empty())
        std::fprintf(stderr, " (the file holds no engines)\n");
    else if (near.empty())
        std::fprintf(stderr, " (no stored name is near it: records list shows them all)\n");
    else
        std::fprintf(stderr, "; near names:\n");
    // When there are no near names this prints nothing, so it needs no test of its own.
    list_names(near);
    return -1;
}

// [SECTION] Reading

// The engines of an engines file, every fault reported.
bool read_engines(const std::string& path, const std::string& data_path,
                  std::vector<ImportedEngine>& engines) {
    // The import calls this before it holds the data file, so a file that cannot be read or parsed
    // ends the command with the data file untouched. A read failure gives one message, and a parse
    // failure gives the list of faults.
    std::string text, error;
    if (!read_text_file(path, text, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
    std::vector<std::string> faults;
    if (parse_engines_json(text, path, engines, faults)) return true;
    print_faults(faults);
    std::fprintf(stderr, "valvegear: nothing imported; %s is unchanged\n", data_path.c_str());
    return false;
}

// Holds the data file for a change and reads it; says why not. what_fails follows the reason
// when the file could not be made ("nothing imported").
bool hold_and_read(const std::string& path, bool create, HeldDataFile& held, StoredRecords& stored,
                   const char* what_fails) {
    struct stat st {};
    // This must be asked before hold_data_file, which is passed create: afterwards the answer
    // would no longer show whether the file was there when the command started.
    bool existed = stat(path.c_str(), &st) == 0;
    std::string error;
    // The records are read only once the hold has succeeded, so what is read is what the later
    // replacement starts from. Both calls leave their reason in the same error string.
    if (hold_data_file(path, create, held, error) == HoldResult::HELD &&
        read_held_records(held, stored, error))
        return true;
    std::fprintf(stderr, "valvegear: %s\n", error.c_str());
    if (!existed && create)
        std::fprintf(stderr, "valvegear: %s; %s is unchanged\n", what_fails, path.c_str());
    return false;
}

// [SECTION] Import: merge

struct Placed {
    size_t record; // index in the new set
    bool added;
};

// Each engine replaces the first record of exactly its name or is added at the end; records
// that are kept keep every stored byte, a replaced or added one is encoded afresh.
std::vector<Placed> merge_engines(StoredRecords& stored,
                                  const std::vector<ImportedEngine>& engines) {
    // NOTE: the names are looked up where they lie in the records, so the bytes must not move
    stored.bytes.reserve((stored.count() + engines.size()) * ENGINE_RECORD_SIZE);
    // The keys are views into stored.bytes, not copies. The reserve above allows for every engine
    // being new (3 stored and 2 imported make room for 5 records), so the resize in the loop does
    // not reallocate and leave the views dangling.
    std::unordered_map<std::string_view, size_t> by_name(stored.count() + engines.size());
    // The name lies at the start of the record. The length stops at ENGINE_NAME_SIZE - 1, so a
    // field with no terminating zero cannot carry the view into the bytes that follow.
    const auto name_view = [&](size_t k) {
        const char* name = reinterpret_cast<const char*>(stored.record(k));
        return std::string_view(name, strnlen(name, ENGINE_NAME_SIZE - 1));
    };
    // emplace leaves an existing key alone, so when stored names repeat, the first record of the
    // name is the one an import replaces.
    for (size_t k = 0; k < stored.count(); ++k)
        by_name.emplace(name_view(k), k);
    std::vector<Placed> placed;
    placed.reserve(engines.size());
    for (const ImportedEngine& engine : engines) {
        // The record starts as zeros and memcpy copies the name without a terminator, so the zeros
        // left over are what end it. The name must be short enough for the field.
        EngineRecord record{};
        std::memcpy(record.name, engine.name.data(), engine.name.size());
        record.dimensions = engine.dimensions;
        auto found = by_name.find(engine.name);
        bool added = found == by_name.end();
        // For a new engine the index is the count before the resize: with 3 records stored, it
        // becomes index 3, the fourth record. Taking the count after the resize would point past
        // the end.
        size_t k = added ? stored.count() : found->second;
        if (added) stored.bytes.resize(stored.bytes.size() + ENGINE_RECORD_SIZE);
        encode_record(record, stored.record(k));
        // The view reads the name out of the record, so this has to follow encode_record. Once
        // entered, a later engine of the same name in the same import replaces this record instead
        // of adding another. A replaced record needs no new entry, as its name stays the same.
        if (added) by_name.emplace(name_view(k), k);
        // One entry is pushed per engine, in the order of engines; run_records_import pairs the
        // two lists by index when it prints the results.
        placed.push_back({k, added});
    }
    return placed;
}

// Stored files may hold anything: say what cannot be built, and import it all the same.
void warn_unbuildable(const std::vector<ImportedEngine>& engines) {
    std::string warnings; // standard error writes at once: one write for them all
    std::vector<CheckFinding> findings;
    for (const ImportedEngine& engine : engines) {
        findings.clear();
        ::check_dimensions(engine.dimensions, findings); // the plausibility checks
        for (const CheckFinding& f : findings)
            warnings += "warning: " + printable_name(engine.name) + ": " + check_text(f) + "\n";
    }
    std::fwrite(warnings.data(), 1, warnings.size(), stderr);
}

// An engine is chosen by its first four characters in the interactive program, so an earlier
// namesake hides it.
void warn_hidden(const StoredRecords& stored, const std::vector<Placed>& placed) {
    // Built from the merged set, with emplace keeping the earliest record for each key. Every
    // record is entered, so the at() below finds a key for each placed one.
    std::unordered_map<std::string, size_t> first_by_key(stored.count());
    for (size_t k = 0; k < stored.count(); ++k)
        first_by_key.emplace(load_key(stored_name(stored.record(k))), k);
    std::string warnings; // standard error writes at once: one write for them all
    for (const Placed& p : placed) {
        std::string name = stored_name(stored.record(p.record));
        size_t first = first_by_key.at(load_key(name));
        // A record that comes first for its key can be chosen. If records 2 and 5 share a key,
        // placing record 5 gives a warning that names record 2, and placing record 2 gives none.
        if (first == p.record) continue;
        warnings += "warning: record " + std::to_string(p.record + 1) + ", \"" +
                    printable_name(name) +
                    "\", cannot be chosen by the first four characters of its "
                    "name: record " +
                    std::to_string(first + 1) + ", \"" +
                    printable_name(stored_name(stored.record(first))) + "\", comes first\n";
    }
    std::fwrite(warnings.data(), 1, warnings.size(), stderr);
}

// [SECTION] Export

// Records chosen for export: every record of each name given exactly, else the one the batch
// commands choose. Prints the names that choose nothing.
bool choose_for_export(const StoredRecords& stored, const std::vector<std::string>& names,
                       const std::string& path, std::vector<bool>& chosen) {
    // With no names given, every record starts out chosen and the loop below does nothing.
    chosen.assign(stored.count(), names.empty());
    bool all_found = true;
    for (const std::string& name : names) {
        bool exact = false;
        // There is no early exit here, so each record that bears the name is marked, not just the
        // first.
        for (size_t k = 0; k < stored.count(); ++k)
            if (name == stored_name(stored.record(k))) chosen[k] = exact = true;
        if (exact) continue;
        // Only a name without an exact match gets this far. The choice is shown every stored name,
        // in record order, before its result is read.
        EngineChoice choice(name);
        for (size_t k = 0; k < stored.count(); ++k)
            choice.consider(k, stored_name(stored.record(k)).c_str());
        if (choice.chosen() >= 0) {
            chosen[static_cast<size_t>(choice.chosen())] = true;
            continue;
        }
        // An ambiguous name ends the search at once, whereas an unmatched one only clears
        // all_found, so that one run reports the unmatched names together.
        if (choice.ambiguous()) {
            report_failed_choice(path, choice, {});
            return false;
        }
        std::fprintf(stderr, "valvegear: no engine in %s matches '%s'\n", path.c_str(),
                     printable_name(name).c_str());
        all_found = false;
    }
    if (!all_found) {
        std::fprintf(stderr, "stored engines:\n");
        for (const std::string& name : names_of(stored))
            std::fprintf(stderr, "  %s\n", printable_name(name).c_str());
    }
    return all_found;
}

bool write_export(const std::string& text, const RecordsOptions& options) {
    if (options.output_path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        // The result of fwrite is not looked at; the flush pushes out what is still buffered and
        // ferror catches a failure from earlier. A full disk behind a redirected output is thus
        // reported and not taken for a complete export.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "valvegear: cannot write the export: %s\n", std::strerror(errno));
            return false;
        }
        return true;
    }
    // Writing the output replaces the file at that path, so an -o that leads to the data file
    // would put the exported text where the engine records were.
    if (same_file(options.output_path, options.data_path)) {
        std::fprintf(stderr, "valvegear: -o names the data file %s itself; nothing exported\n",
                     options.data_path.c_str());
        return false;
    }
    std::string error;
    if (!write_file_atomically(options.output_path,
                               std::vector<unsigned char>(text.begin(), text.end()), error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return false;
    }
    return true;
}

// [SECTION] Writing the data file

bool name_is_stored(const StoredRecords& stored, const std::string& name) {
    // Delete and rename call this after changing the set in memory, so it tells whether another
    // record still bears the old name.
    for (size_t k = 0; k < stored.count(); ++k)
        if (stored_name(stored.record(k)) == name) return true;
    return false;
}

// Replaces the held data file with the changed set; says so when it cannot.
bool replace_or_report(HeldDataFile& held, const StoredRecords& stored, const char* nothing) {
    // Until this call the changes exist only in memory. The commands print "added", "deleted" or
    // "renamed" only after it returns true.
    std::string error;
    if (replace_held_data_file(held, stored.bytes, error)) return true;
    std::fprintf(stderr, "valvegear: %s\nvalvegear: %s; %s is unchanged\n", error.c_str(), nothing,
                 held.path.c_str());
    return false;
}

} // namespace

// Reads and prints the file block by block with one reused buffer, so memory does not grow with
// the number of engines. A read error partway returns 1, with the earlier blocks already printed.
int run_records_list(const RecordsOptions& options) {
    std::string error;
    int fd = open_data_for_reading(options.data_path, error);
    struct stat st {};
    bool opened = fd >= 0 && fstat(fd, &st) == 0;
    // A failed open has already filled in error; only a failed fstat needs its reason taken from
    // errno, and that must happen before the descriptor is closed.
    if (fd >= 0 && !opened) error = options.data_path + ": " + std::strerror(errno);
    if (!opened) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        if (fd >= 0) close_data_descriptor(fd);
        return 1;
    }
    // The division drops a partial record at the end, and the remainder is reported as the tail.
    // The count is fixed here, from the size at opening, and limits the listing even if the file
    // grows meanwhile.
    const size_t count = static_cast<size_t>(st.st_size) / ENGINE_RECORD_SIZE;
    warn_tail(options.data_path, static_cast<size_t>(st.st_size) % ENGINE_RECORD_SIZE,
              "not an engine");
    if (count == 0) std::fprintf(stderr, "%s holds no engines\n", options.data_path.c_str());
    // Width of the number column, taken from the largest number: 120 engines give 3, so record 7
    // is printed with two spaces before it.
    const int width = static_cast<int>(std::to_string(count).size());
    std::vector<unsigned char> block(SCAN_BLOCK_RECORDS * ENGINE_RECORD_SIZE);
    std::string lines;
    for (size_t first = 0; first < count; first += SCAN_BLOCK_RECORDS) {
        ssize_t got =
            read_records(fd, static_cast<int64_t>(first), SCAN_BLOCK_RECORDS, block.data());
        if (got < 0) {
            std::fprintf(stderr, "valvegear: %s: %s\n", options.data_path.c_str(),
                         std::strerror(errno));
            close_data_descriptor(fd);
            return 1;
        }
        lines.clear();
        // The second condition keeps numbers within count. A larger number could have more digits
        // than width, and the unsigned subtraction for the padding below would wrap round to a
        // huge length.
        for (ssize_t k = 0; k < got && first + static_cast<size_t>(k) < count; ++k) {
            char number[24];
            // to_chars writes no terminating zero, so the digits are the range from number to end.
            // The 24 characters hold any 64-bit value, which needs at most 20.
            char* end =
                std::to_chars(number, number + sizeof number, first + static_cast<size_t>(k) + 1)
                    .ptr;
            lines.append(static_cast<size_t>(width) - static_cast<size_t>(end - number), ' ');
            lines.append(number, end);
            lines += "  ";
            lines += printable_name(stored_name(block.data() + k * ENGINE_RECORD_SIZE));
            lines += '\n';
        }
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        // A short block means the file has no more records to give, either because this was the
        // last block or because the file has shrunk since its size was taken.
        if (static_cast<size_t>(got) < SCAN_BLOCK_RECORDS) break;
    }
    close_data_descriptor(fd);
    return 0;
}

// The whole text is built in memory before write_export is called, so an unknown name, unreadable
// sections or a sheet that cannot be expressed ends the command with no output begun.
int run_records_export(const RecordsOptions& options) {
    StoredRecords stored;
    std::string error;
    if (!read_data_file(options.data_path, stored, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return 1;
    }
    warn_tail(options.data_path, stored.tail_bytes, "not an engine and not exported");
    std::vector<bool> chosen;
    if (!choose_for_export(stored, options.names, options.data_path, chosen)) return 1;
    std::vector<EngineSheet> sections;
    std::vector<std::string> faults;
    if (!read_sections(options.data_path, sections, faults)) {
        print_faults(faults);
        return 1;
    }
    // kept and numbers grow together: numbers[i] is the record number, counted from 1, of the
    // engine in kept[i]. Exporting the first and fourth records gives numbers 1 and 4.
    std::vector<EngineSheet> kept;
    std::vector<int> numbers;
    for (size_t k = 0; k < stored.count(); ++k) {
        if (!chosen[k]) continue;
        kept.emplace_back();
        decode_record(stored.record(k), kept.back().engine);
        if (const EngineSheet* s = find_sections(sections, kept.back().engine.name)) {
            // Taking over the stored sheet overwrites its engine too, so the decoded record is
            // saved first and put back after. The data file thereby decides the name and
            // dimensions, and the sheet supplies the rest.
            const EngineRecord engine = kept.back().engine;
            kept.back() = *s;
            kept.back().engine = engine;
        }
        numbers.push_back(static_cast<int>(k) + 1);
    }
    std::string text;
    if (!sheets_json(kept, numbers, SheetForm{}, text, faults)) {
        print_faults(faults);
        std::fprintf(stderr,
                     "valvegear: nothing exported; name the other engines to export them\n");
        return 1;
    }
    return write_export(text, options) ? 0 : 1;
}

// The order limits what a failure can damage: the engines file is parsed, the data file held and
// read, and the sections read, all before anything is replaced. The data file is then written
// before the sections.
int run_records_import(const RecordsOptions& options) {
    std::vector<ImportedEngine> engines;
    if (!read_engines(options.import_path, options.data_path, engines)) return 1;
    HeldDataFile held;
    StoredRecords stored;
    // Import passes true for create, so it may start a new data file; delete and rename pass false
    // and need an existing one.
    if (!hold_and_read(options.data_path, true, held, stored, "nothing imported")) return 1;
    warn_tail(options.data_path, stored.tail_bytes, "left out of the new file");
    HeldSections sections;
    if (!read_held_sections(options.data_path, sections, "nothing imported")) return 1;
    std::vector<Placed> placed = merge_engines(stored, engines);
    if (!replace_or_report(held, stored, "nothing imported")) return 1;
    // an imported engine brings its sections, or has none from now on
    put_all_sections(sections.all, engines);
    // By now the data file has been replaced, so a failure here does not stop the report of what
    // was added or replaced. It shows only in the exit status of 1.
    const bool in_step = write_held_sections(sections);
    for (size_t n = 0; n < placed.size(); ++n)
        std::printf("%s record %zu: %s\n", placed[n].added ? "added" : "replaced",
                    placed[n].record + 1, printable_name(engines[n].name).c_str());
    warn_unbuildable(engines);
    warn_hidden(stored, placed);
    return in_step ? 0 : 1;
}

int run_records_delete(const RecordsOptions& options) {
    HeldDataFile held;
    StoredRecords stored;
    if (!hold_and_read(options.data_path, false, held, stored, "nothing deleted")) return 1;
    long k = choose_record_to_change(stored, options, "delete", "nothing deleted");
    if (k < 0) return 1;
    // The name is copied before the erase, because the following records then move down into this
    // one's place. It is needed afterwards for the message and to find the sections.
    std::string name = stored_name(stored.record(static_cast<size_t>(k)));
    HeldSections sections;
    if (!read_held_sections(options.data_path, sections, "nothing deleted")) return 1;
    warn_tail(options.data_path, stored.tail_bytes, "left out of the new file");
    // k counts records and is scaled to bytes here. Deleting the second of three records removes
    // the bytes from one to two record sizes, and the old third record becomes the second. The
    // number printed below is the one from before the deletion.
    auto first = stored.bytes.begin() + k * ENGINE_RECORD_SIZE;
    stored.bytes.erase(first, first + ENGINE_RECORD_SIZE);
    if (!replace_or_report(held, stored, "nothing deleted")) return 1;
    std::printf("deleted record %ld: %s\n", k + 1, printable_name(name).c_str());
    // the sections go with the last record of the name
    if (name_is_stored(stored, name)) return 0;
    remove_sections(sections.all, name);
    return write_held_sections(sections) ? 0 : 1;
}

int run_records_rename(const RecordsOptions& options) {
    // The new name is checked before the data file is held, so a bad name fails without touching
    // the file. The memcpy calls below rely on this check for a name that fits its field.
    std::string fault = engine_name_fault(options.new_name, NameOrigin::NEW);
    if (!fault.empty()) {
        std::fprintf(stderr, "valvegear: the new name: %s\n", fault.c_str());
        return 1;
    }
    HeldDataFile held;
    StoredRecords stored;
    if (!hold_and_read(options.data_path, false, held, stored, "nothing renamed")) return 1;
    long k = choose_record_to_change(stored, options, "rename", "nothing renamed");
    if (k < 0) return 1;
    const std::string old_name = stored_name(stored.record(static_cast<size_t>(k)));
    // The new name must not be in use by another record. Finding it on the chosen record itself is
    // no error: if 'Ab' selects 'Abel' and the new name is also 'Abel', nothing is written and the
    // status is 0.
    for (size_t j = 0; j < stored.count(); ++j) {
        if (stored_name(stored.record(j)) != options.new_name) continue;
        if (static_cast<long>(j) == k) {
            std::fprintf(stderr, "valvegear: record %ld is named '%s' already; nothing changed\n",
                         k + 1, printable_name(old_name).c_str());
            return 0;
        }
        std::fprintf(stderr, "valvegear: record %zu is named '%s' already; nothing renamed\n",
                     j + 1, printable_name(options.new_name).c_str());
        return 1;
    }
    // Only records before k are looked at, since the first one that agrees is the one chosen on
    // load. This warns without refusing, and stops at the first match because that is the record
    // that would be loaded.
    for (long j = 0; j < k; ++j) {
        std::string earlier = stored_name(stored.record(static_cast<size_t>(j)));
        if (!agrees_for_load(earlier.c_str(), options.new_name.c_str())) continue;
        std::fprintf(stderr,
                     "warning: '%s': its first four characters choose record %ld, '%s', so the "
                     "interactive program can never choose it (the batch commands take its full "
                     "name)\n",
                     printable_name(options.new_name).c_str(), j + 1,
                     printable_name(earlier).c_str());
        break;
    }
    HeldSections sections;
    if (!read_held_sections(options.data_path, sections, "nothing renamed")) return 1;
    warn_tail(options.data_path, stored.tail_bytes, "left out of the new file");
    unsigned char* field = stored.record(static_cast<size_t>(k));
    // Clearing the whole field first matters when the new name is shorter: 'Xyz' written over
    // 'Abcdef' would otherwise read 'Xyzdef'. The rest of the record keeps its stored bytes, as
    // nothing is encoded afresh.
    std::memset(field, 0, ENGINE_NAME_SIZE);
    std::memcpy(field, options.new_name.data(), options.new_name.size());
    if (!replace_or_report(held, stored, "nothing renamed")) return 1;
    std::printf("renamed record %ld: %s -> %s\n", k + 1, printable_name(old_name).c_str(),
                printable_name(options.new_name).c_str());
    // the sections follow the record; another record of the old name keeps them too
    const EngineSheet* found = find_sections(sections.all, old_name);
    if (found == nullptr) return 0;
    // A copy is needed because found points into sections.all, which the removal below may change.
    EngineSheet moved = *found;
    std::memset(moved.engine.name, 0, ENGINE_NAME_SIZE);
    std::memcpy(moved.engine.name, options.new_name.data(), options.new_name.size());
    // The record already has its new name in stored, so this finds the old name only on some other
    // record. The old sections are removed only when there is none, and the renamed copy is put in
    // either way.
    if (!name_is_stored(stored, old_name)) remove_sections(sections.all, old_name);
    put_sections(sections.all, moved);
    return write_held_sections(sections) ? 0 : 1;
}
