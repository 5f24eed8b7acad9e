// records/sheet_file.cpp: a sheet named on the command line, and the sections file beside a
// data file. Needs the sheet reader and writer of engines_json and the one atomic replace.
#include "records/sheet_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "records/engine_name.h"
#include "records/sheet_sections.h"

namespace {

// Splits a command-line argument into a path and an engine name, reads the file whole, has the
// JSON text parsed, and hands back either every sheet with the chosen one marked or just that one.
// The same reading serves the sections file beside a data file, where a missing file means no
// sections. Lists of sections are looked up and edited in memory by exact engine name, then
// written back whole through one atomic replace. Failures travel as text: readers append lines to
// a list, writers set a single error. No state is kept between calls, so a read, change and write
// belong under one lock held by the caller.
constexpr size_t MAX_STREAMED_JSON = 64u << 20; // a file of engines that is no regular file
constexpr const char SHEET_EXTENSION[] = ".json";

// Looks at the part of text before end, so that the same test serves a whole argument and the
// piece before a '#'. The extension matches in any case because the text is lowered, while
// SHEET_EXTENSION must itself stay in lower case.
bool ends_with_extension(const std::string& text, size_t end) {
    const size_t n = sizeof SHEET_EXTENSION - 1;
    // At least one character must stand before the extension, which also keeps the index end - n -
    // 1 below from wrapping: for ".json" end is 5, less than 6, so it is refused, while "a.json"
    // passes.
    if (end < n + 1) return false; // more than the extension
    for (size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(text[end - n + k])) != SHEET_EXTENSION[k])
            return false;
    // A bare ".json" inside a directory, as in "dir/.json", has no name before its extension and
    // does not count as a sheet.
    return text[end - n - 1] != '/';
}

// The path and the engine's name of a sheet argument ("" when none is given).
void split_argument(const std::string& argument, std::string& path, std::string& name) {
    path = argument;
    name.clear();
    // The whole argument is tried first, so "a.json#b.json" is one path with a '#' in it, not
    // engine "b.json" of "a.json".
    if (ends_with_extension(argument, argument.size())) return;
    // The first '#' that follows an extension divides the argument; earlier ones belong to the
    // path and later ones to the name. "eng#2.json#Big #1" passes over the '#' at 3, since "eng"
    // has no extension, and splits at 10 into "eng#2.json" and "Big #1".
    for (size_t hash = argument.find('#'); hash != std::string::npos;
         hash = argument.find('#', hash + 1))
        if (ends_with_extension(argument, hash)) {
            path = argument.substr(0, hash);
            name = argument.substr(hash + 1);
            return;
        }
}

bool read_sheet(const std::string& path, SheetKind kind, std::vector<ImportedEngine>& engines,
                std::vector<std::string>& errors) {
    std::string text, error;
    if (!read_text_file(path, text, error)) {
        errors.push_back(error);
        return false;
    }
    std::vector<std::string> faults;
    // The path serves as the label, so each fault line starts with the file it was found in.
    // Faults are gathered apart and added after what errors already holds.
    if (parse_engines_json(text, path, engines, faults, kind)) return true;
    errors.insert(errors.end(), faults.begin(), faults.end());
    return false;
}

} // namespace

bool is_sheet_argument(const std::string& argument) {
    std::string path, name;
    split_argument(argument, path, name);
    // When nothing could be split off, path is still the whole argument, so a plain engine name
    // fails this test. "a.json#" passes with an empty name, which load_sheet_file treats as no
    // name given.
    return ends_with_extension(path, path.size());
}

// Reads until read() returns 0 rather than trusting the size from fstat, so a file that grows or
// shrinks meanwhile is still taken up to its end. On failure text may hold a partly filled buffer
// and is not to be used.
bool read_text_file(const std::string& path, std::string& text, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        // The reason is taken from errno before close, which may change it. When open failed,
        // fstat was not called, so errno is still that of open.
        error = path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    const bool regular = S_ISREG(st.st_mode);
    // a regular file is read straight into its place; anything else a block at a time
    text.assign(regular ? static_cast<size_t>(st.st_size) + 1 : size_t{1} << 16, '\0');
    size_t length = 0;
    for (;;) {
        // The one byte added to a regular file's size leaves room for the last read, the one that
        // returns 0: a file of 100 bytes gets a buffer of 101 and is not doubled. Without free
        // room read would be asked for 0 bytes and its 0 would look like the end of the file.
        if (length == text.size()) text.resize(2 * text.size());
        ssize_t n = read(fd, text.data() + length, text.size() - length);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
        // Checked after each read, so a pipe or device without an end stops soon after the limit;
        // exactly 64 MiB still passes. Regular files are exempt.
        if (!regular && length > MAX_STREAMED_JSON) {
            error = path + ": longer than " + std::to_string(MAX_STREAMED_JSON >> 20) +
                    " MiB, which an engines file that is not a regular file may be";
            close(fd);
            return false;
        }
    }
    // Cuts off the unused zero bytes, which would otherwise reach the parser as part of the text.
    text.resize(length);
    close(fd);
    return true;
}

bool load_sheet_argument(const std::string& argument, EngineSheet& sheet,
                         std::vector<std::string>& errors) {
    SheetFile file;
    if (!load_sheet_file(argument, file, errors)) return false;
    // The sheet can be moved out because file is local and dropped here; sheet is left as it was
    // when loading fails.
    sheet = std::move(file.engines[file.chosen]);
    return true;
}

bool write_sheet_file(const std::string& path, const std::vector<EngineSheet>& engines,
                      std::string& error) {
    std::string text;
    std::vector<std::string> faults;
    SheetForm form;
    form.version_always = true;
    // The text is complete before the file is touched, so a sheet that cannot be written leaves
    // the old file in place. Of the faults, the first alone goes into error.
    if (!sheets_json(engines, {}, form, text, faults)) {
        error = path + ": " + faults.front();
        return false;
    }
    return write_file_atomically(path, std::vector<unsigned char>(text.begin(), text.end()), error);
}

// Sets file once an engine has been chosen; on failure file keeps its former contents and errors
// gets the reason, followed by the names to choose from if the file could be read.
bool load_sheet_file(const std::string& argument, SheetFile& file,
                     std::vector<std::string>& errors) {
    std::string path, name;
    split_argument(argument, path, name);
    std::vector<ImportedEngine> engines;
    if (!read_sheet(path, SheetKind::ENGINES, engines, errors)) return false;
    long chosen = -1;
    // Without a name the choice is clear for a single engine alone; a file of two or more needs
    // "#NAME".
    if (name.empty() && engines.size() == 1) chosen = 0;
    EngineChoice choice(name);
    if (!name.empty()) {
        for (size_t k = 0; k < engines.size(); ++k)
            if (!choice.consider(k, engines[k].name.c_str())) break;
        chosen = choice.chosen();
    }
    if (chosen >= 0) {
        file.path = path;
        // The index stays valid because the loop below moves the sheets over in the same order.
        file.chosen = static_cast<size_t>(chosen);
        file.engines.clear();
        for (ImportedEngine& e : engines)
            file.engines.push_back(std::move(e.sheet));
        return true;
    }
    if (name.empty())
        errors.push_back(path + " holds " + std::to_string(engines.size()) +
                         " engines: choose one as " + path + "#NAME");
    else if (choice.ambiguous())
        errors.push_back(std::string(1, '\'').append(printable_name(name)) + "' is no engine of " +
                         path + ", and " + std::to_string(choice.agreeing.size()) +
                         " agree with its first four characters; give one in full");
    else
        errors.push_back("no engine in " + path + " matches '" + printable_name(name) + "'");
    for (const ImportedEngine& e : engines)
        errors.push_back(std::string(2, ' ').append(printable_name(e.name)));
    return false;
}

// The ending is matched in lower case only: "a/x.dat" gives "a/x.sections.json", but "a/x.DAT"
// gives "a/x.DAT.sections.json".
std::string sections_path(const std::string& data_path) {
    const std::string data_extension = ".dat";
    std::string base = data_path;
    if (base.size() > data_extension.size() &&
        base.compare(base.size() - data_extension.size(), data_extension.size(), data_extension) ==
            0)
        base.resize(base.size() - data_extension.size());
    return base + ".sections" + SHEET_EXTENSION;
}

bool read_sections(const std::string& data_path, std::vector<EngineSheet>& sections,
                   std::vector<std::string>& errors) {
    sections.clear();
    const std::string path = sections_path(data_path);
    struct stat st {};
    // ENOENT alone counts as having no sections. Any other failure goes on to read_sheet, which
    // reports it; taking it for an empty list would let change_sections write over sections that
    // are still there.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    std::vector<ImportedEngine> engines;
    if (!read_sheet(path, SheetKind::SECTIONS, engines, errors)) {
        errors.push_back("the sections of the engines in " + data_path +
                         " cannot be read; mend or remove " + path);
        return false;
    }
    for (ImportedEngine& e : engines)
        sections.push_back(std::move(e.sheet));
    return true;
}

bool add_stored_sections(const std::string& data_path, EngineSheet& sheet,
                         std::vector<std::string>& errors) {
    std::vector<EngineSheet> sections;
    if (!read_sections(data_path, sections, errors)) return false;
    if (const EngineSheet* found = find_sections(sections, sheet.engine.name)) {
        // The entry found comes from a file without dimensions, so the engine's own record is put
        // back after the copy. With no entry of that name the sheet stays as it was, which is
        // still success.
        const EngineRecord engine = sheet.engine;
        sheet = *found;
        sheet.engine = engine;
    }
    return true;
}

bool write_sections(const std::string& data_path, const std::vector<EngineSheet>& sections,
                    std::string& error) {
    std::vector<EngineSheet> kept;
    for (const EngineSheet& s : sections)
        if (has_extras(s)) kept.push_back(s);
    const std::string path = sections_path(data_path);
    struct stat st {};
    // An empty list is skipped only while there is no file. If one exists it is replaced by a
    // sheet listing no engine, since otherwise the removed entries would come back at the next
    // read.
    if (kept.empty() && stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
    std::string text;
    std::vector<std::string> faults;
    SheetForm form;
    form.dimensions = false;
    form.version_always = true;
    sheets_json(kept, {}, form, text, faults); // without dimensions nothing can fail
    return write_file_atomically(path, std::vector<unsigned char>(text.begin(), text.end()), error);
}

// The pointer leads into the vector and holds until the vector grows or loses entries. If a name
// occurs twice, the first entry is the one found.
EngineSheet* find_sections(std::vector<EngineSheet>& sections, const std::string& name) {
    for (EngineSheet& s : sections)
        if (name == s.engine.name) return &s;
    return nullptr;
}

void put_sections(std::vector<EngineSheet>& sections, const EngineSheet& sheet) {
    EngineSheet* found = find_sections(sections, sheet.engine.name);
    if (found != nullptr)
        *found = sheet;
    else
        sections.push_back(sheet);
}

CylinderLine cylinder_line_of(const EngineSheet& sheet) {
    CylinderLine line{};
    if (sheet.cylinder) {
        line.inclination_deg = sheet.cylinder->inclination_deg;
        line.offset = sheet.cylinder->offset;
    }
    return line;
}

void remove_sections(std::vector<EngineSheet>& sections, const std::string& name) {
    std::erase_if(sections, [&](const EngineSheet& s) { return name == s.engine.name; });
}

// Ends as put_sections called for each sheet in turn would, but finds names through a hash table
// instead of searching the list every time. A name given twice in sheets keeps its last sheet.
void put_all_sections(std::vector<EngineSheet>& sections,
                      const std::vector<ImportedEngine>& sheets) {
    // Holds places, not pointers, because push_back may move the entries. emplace keeps the first
    // place of a repeated name, the same entry find_sections would return.
    std::unordered_map<std::string, size_t> by_name(sections.size() + sheets.size());
    for (size_t k = 0; k < sections.size(); ++k)
        by_name.emplace(sections[k].engine.name, k);
    for (const ImportedEngine& e : sheets) {
        // The size before push_back is the place the new entry will get. With A and B stored and
        // sheets C, A, C: C is added at 2, A replaces 0, and the second C replaces 2.
        auto [at, fresh] = by_name.emplace(e.name, sections.size());
        if (fresh)
            sections.push_back(e.sheet);
        else
            sections[at->second] = e.sheet;
    }
}
