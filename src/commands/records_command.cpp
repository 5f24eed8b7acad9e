// commands/records_command.cpp: list, export and import the stored engines.
// Needs the record bytes and the atomic replace of records/engine_file.cpp.
#include "commands/records_command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/plausibility.h"
#include "records/engine_file.h"

namespace {
// [SECTION] Positions of the values in a JSON text

// Where each value of an already well-formed JSON text starts, by its place ("engines[0].name"),
// and the places of keys that repeat in their object.
struct JsonPlaces {
    std::map<std::string, size_t> start;     // of each value
    std::map<std::string, size_t> key_start; // of the key of each member
    std::vector<std::pair<std::string, size_t>> repeated_keys;
};

constexpr int PLACE_DEPTH = 8; // deeper values are passed over: no engine field lies there

bool is_identifier(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string member_place(const std::string& parent, const std::string& key) {
    if (is_identifier(key)) return parent.empty() ? key : parent + "." + key;
    return parent + "[" + nlohmann::json(key).dump() + "]";
}

std::string element_place(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

// A walk over text that nlohmann has accepted, so that it needs no error checks.
struct PlaceScanner {
    const std::string& text;
    JsonPlaces& places;
    size_t i = 0;

    void blanks() {
        while (i < text.size() && std::strchr(" \t\r\n", text[i]) && text[i])
            ++i;
    }
    std::string string_token() {
        size_t first = i++;
        while (text[i] != '"')
            i += text[i] == '\\' ? 2 : 1;
        ++i;
        return nlohmann::json::parse(text.substr(first, i - first)).get<std::string>();
    }
    // NOTE: iterative, so that a deeply nested file cannot exhaust the stack
    void skip_value() {
        int depth = 0;
        do {
            char c = text[i];
            if (c == '"') {
                string_token();
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') --depth;
            ++i;
            if (depth == 0 && c != '{' && c != '[' && c != '}' && c != ']')
                while (i < text.size() && !std::strchr(",]} \t\r\n", text[i]))
                    ++i;
        } while (depth > 0);
    }
    void value(const std::string& place, int depth) {
        blanks();
        places.start[place] = i;
        if (depth >= PLACE_DEPTH) return skip_value();
        if (text[i] == '{') return object(place, depth);
        if (text[i] == '[') return array(place, depth);
        skip_value();
    }
    void object(const std::string& place, int depth) {
        std::set<std::string> keys;
        ++i;
        blanks();
        while (text[i] != '}') {
            blanks();
            size_t key_at = i;
            std::string key = string_token();
            std::string child = member_place(place, key);
            if (!keys.insert(key).second) places.repeated_keys.push_back({child, key_at});
            places.key_start.insert({child, key_at});
            blanks();
            ++i; // ':'
            value(child, depth + 1);
            blanks();
            if (text[i] == ',') ++i;
        }
        ++i;
    }
    void array(const std::string& place, int depth) {
        ++i;
        blanks();
        for (size_t index = 0; text[i] != ']'; ++index) {
            value(element_place(place, index), depth + 1);
            blanks();
            if (text[i] == ',') ++i;
            blanks();
        }
        ++i;
    }
};

// 1-based line and column (in bytes) of an offset.
std::string line_column(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The first number literal of the text that is too large for a double, as "line:column" and
// the literal; nlohmann says only that there is one.
bool find_overflowing_number(const std::string& text, size_t& at, std::string& literal) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            continue;
        }
        if (text[i] != '-' && !std::isdigit(static_cast<unsigned char>(text[i]))) continue;
        size_t end = i;
        while (end < text.size() && std::strchr("+-0123456789.eE", text[end]) && text[end])
            ++end;
        std::string token = text.substr(i, end - i);
        if (!std::isfinite(std::strtod(token.c_str(), nullptr))) {
            at = i;
            literal = token;
            return true;
        }
        i = end - 1;
    }
    return false;
}

// [SECTION] Checking an engines file

const char* type_word(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "true or false";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "a list";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

// Collects the faults of one file, each with its place and position.
struct Checker {
    const std::string& text;
    const std::string& label;
    JsonPlaces places;
    std::vector<std::pair<size_t, std::string>> faults; // offset in the text, message

    void fault_at(size_t at, const std::string& place, const std::string& what) {
        faults.push_back({at, label + ":" + line_column(text, at) + ": " +
                                  (place.empty() ? "" : place + ": ") + what});
    }
    void fault(const std::string& place, const std::string& what) {
        auto found = places.start.find(place);
        fault_at(found == places.start.end() ? 0 : found->second, place, what);
    }
    // A fault of the member itself (an unknown field), placed at its key.
    void key_fault(const std::string& place, const std::string& what) {
        auto found = places.key_start.find(place);
        fault_at(found == places.key_start.end() ? 0 : found->second, place, what);
    }
};

// What is wrong with a name, or "" when it will do.
std::string name_fault(const std::string& name) {
    if (name.empty()) return "the name is empty; a name has 1 to 29 characters";
    if (name.size() > ENGINE_NAME_SIZE - 1)
        return "the name \"" + (name.size() > 40 ? name.substr(0, 36) + "..." : name) + "\" is " +
               std::to_string(name.size()) + " bytes long; a name holds at most 29";
    for (size_t k = 0; k < name.size(); ++k) {
        unsigned char c = name[k];
        bool c1 =
            c == 0xC2 && k + 1 < name.size() && static_cast<unsigned char>(name[k + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X",
                          c1 ? static_cast<unsigned char>(name[k + 1]) : c);
            return std::string("the name holds the control character ") + code + " at byte " +
                   std::to_string(k + 1);
        }
    }
    return "";
}

bool finite_number(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

void check_dimensions(Checker& c, const nlohmann::json& dims, const std::string& place,
                      DimensionSet& out) {
    if (!dims.is_object()) {
        c.fault(place,
                std::string("must be an object of the 24 dimensions, not ") + type_word(dims));
        return;
    }
    for (auto it = dims.begin(); it != dims.end(); ++it) {
        std::string child = member_place(place, it.key());
        int k = dimension_index(it.key().c_str());
        if (k < 0)
            c.key_fault(child, "unknown dimension \"" + it.key() + "\"");
        else if (!it->is_number())
            c.fault(child, std::string("must be a number, not ") + type_word(*it));
        else if (!finite_number(*it))
            c.fault(child, "must be a finite number");
        else
            dimension(out, k) = it->get<double>();
    }
    std::string missing, given;
    int count = 0;
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        std::string& list = dims.contains(DIMENSION_NAMES[k]) ? given : missing;
        list += std::string(list.empty() ? "" : ", ") + DIMENSION_NAMES[k];
        if (&list == &missing) ++count;
    }
    if (count == 1)
        c.fault(place, "the dimension " + missing + " is missing");
    else if (count == DIMENSION_COUNT)
        c.fault(place, "all 24 dimensions are missing");
    else if (count > DIMENSION_COUNT / 2)
        c.fault(place, std::to_string(count) + " of the 24 dimensions are missing: only " + given +
                           " given");
    else if (count > 1)
        c.fault(place, std::to_string(count) + " dimensions are missing: " + missing);
}

void check_engine(Checker& c, const nlohmann::json& engine, const std::string& place,
                  ImportedEngine& out) {
    if (!engine.is_object()) {
        c.fault(place, std::string("an engine must be an object with \"name\" and "
                                   "\"dimensions\", not ") +
                           type_word(engine));
        return;
    }
    for (auto it = engine.begin(); it != engine.end(); ++it) {
        const std::string& key = it.key();
        std::string child = member_place(place, key);
        if (key == "name") {
            if (!it->is_string())
                c.fault(child, std::string("the name must be a string, not ") + type_word(*it));
            else if (std::string why = name_fault(it->get<std::string>()); !why.empty())
                c.fault(child, why);
            else
                out.name = it->get<std::string>();
        } else if (key == "dimensions") {
            check_dimensions(c, *it, child, out.dimensions);
        } else if (key == "note") {
            if (!it->is_string())
                c.fault(child, std::string("the note must be a string, not ") + type_word(*it));
        } else if (key == "lifting_arm_range_deg") {
            if (!it->is_array() || it->size() != 2 || !finite_number((*it)[0]) ||
                !finite_number((*it)[1]))
                c.fault(child, "the range must be a list of two angles in degrees");
        } else {
            c.key_fault(child,
                        "unknown field \"" + key +
                            "\" (an engine has name, dimensions, note and lifting_arm_range_deg)");
        }
    }
    if (!engine.contains("name")) c.fault(place, "the engine has no \"name\"");
    if (!engine.contains("dimensions")) c.fault(place, "the engine has no \"dimensions\"");
}

void check_engines(Checker& c, const nlohmann::json& doc, std::vector<ImportedEngine>& engines) {
    if (!doc.is_object()) {
        c.fault("", std::string("the file must hold an object {\"engines\": [...]}, not ") +
                        type_word(doc));
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "engines")
            c.key_fault(member_place("", it.key()),
                        "unknown field \"" + it.key() + "\" (the file has only \"engines\")");
    if (!doc.contains("engines")) {
        c.fault("", "the file has no \"engines\" list");
        return;
    }
    const nlohmann::json& list = doc["engines"];
    if (!list.is_array()) {
        c.fault("engines", std::string("must be a list of engines, not ") + type_word(list));
        return;
    }
    if (list.empty()) c.fault("engines", "the list is empty: there is nothing to import");
    std::map<std::string, std::string> first_place; // name -> place of its first engine
    for (size_t n = 0; n < list.size(); ++n) {
        std::string place = element_place("engines", n);
        ImportedEngine engine{};
        check_engine(c, list[n], place, engine);
        if (engine.name.empty()) continue;
        auto [seen, fresh] = first_place.insert({engine.name, place});
        if (!fresh)
            c.fault(member_place(place, "name"),
                    "\"" + engine.name + "\" is also the name of " + seen->second);
        engines.push_back(engine);
    }
}

// [SECTION] The data file

// Every byte of the data file, or an empty set when there is none yet.
bool read_data_bytes(const std::string& path, std::vector<unsigned char>& bytes, bool& exists,
                     std::string& error) {
    bytes.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    exists = f != nullptr || errno != ENOENT;
    if (f == nullptr) {
        if (!exists) return true;
        error = path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    bool failed = std::ferror(f);
    int err = errno;
    std::fclose(f);
    if (failed) {
        error = path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

// The records of a data file's bytes; bytes after the last whole record are named in a warning.
std::vector<EngineRecord> decode_all(const std::vector<unsigned char>& bytes,
                                     const std::string& path, const char* what_happens) {
    std::vector<EngineRecord> records(bytes.size() / ENGINE_RECORD_SIZE);
    for (size_t k = 0; k < records.size(); ++k)
        decode_record(bytes.data() + k * ENGINE_RECORD_SIZE, records[k]);
    size_t tail = bytes.size() % ENGINE_RECORD_SIZE;
    if (tail)
        std::fprintf(stderr, "warning: %s: the %zu bytes after the last whole record are %s\n",
                     path.c_str(), tail, what_happens);
    return records;
}

bool read_records(const std::string& path, std::vector<EngineRecord>& records,
                  const char* what_happens) {
    std::vector<unsigned char> bytes;
    bool exists;
    std::string error;
    if (!read_data_bytes(path, bytes, exists, error) || !exists) {
        std::fprintf(stderr, "valvegear: %s\n",
                     exists ? error.c_str() : (path + ": " + std::strerror(ENOENT)).c_str());
        return false;
    }
    records = decode_all(bytes, path, what_happens);
    return true;
}

// Records chosen for export: every record of each name given exactly, else the one the load
// command would take. Prints the names that match nothing.
bool choose_records(const std::vector<EngineRecord>& records, const std::vector<std::string>& names,
                    const std::string& path, std::vector<bool>& chosen) {
    chosen.assign(records.size(), names.empty());
    bool all_found = true;
    for (const std::string& name : names) {
        bool exact = false;
        for (size_t k = 0; k < records.size(); ++k)
            if (name == records[k].name) chosen[k] = exact = true;
        if (exact) continue;
        int k = find_engine_for_load(records, name.c_str());
        if (k >= 0) {
            chosen[k] = true;
            continue;
        }
        std::fprintf(stderr, "valvegear: no engine in %s matches '%s'\n", path.c_str(),
                     name.c_str());
        all_found = false;
    }
    if (!all_found) {
        std::fprintf(stderr, "stored engines:\n");
        for (const EngineRecord& r : records)
            std::fprintf(stderr, "  %s\n", r.name);
    }
    return all_found;
}

// Whole-string UTF-8 check, as JSON text needs.
bool is_utf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

void print_faults(const std::vector<std::string>& faults) {
    constexpr size_t shown = 50;
    for (size_t k = 0; k < faults.size() && k < shown; ++k)
        std::fprintf(stderr, "valvegear: %s\n", faults[k].c_str());
    if (faults.size() > shown)
        std::fprintf(stderr, "valvegear: ... and %zu more\n", faults.size() - shown);
}
} // namespace

std::string engine_name_fault(const std::string& name) {
    return is_utf8(name) ? name_fault(name) : "the name is not UTF-8 text";
}

bool parse_engines_json(const std::string& text, const std::string& label,
                        std::vector<ImportedEngine>& engines, std::vector<std::string>& faults) {
    engines.clear();
    faults.clear();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: syntax error ..."
        std::string what = e.what();
        size_t column = what.find(", column ");
        size_t colon = column == std::string::npos ? column : what.find(": ", column);
        std::string why = colon == std::string::npos ? what : what.substr(colon + 2);
        size_t at = e.byte > 0 ? e.byte - 1 : 0;
        faults.push_back(label + ":" + line_column(text, at) + ": not JSON: " + why);
        return false;
    } catch (const nlohmann::json::exception&) {
        size_t at = 0;
        std::string literal;
        if (find_overflowing_number(text, at, literal))
            faults.push_back(label + ":" + line_column(text, at) + ": the number " + literal +
                             " is too large");
        else
            faults.push_back(label + ": not JSON");
        return false;
    }
    Checker checker{text, label, {}, {}};
    PlaceScanner{text, checker.places}.value("", 0);
    // NOTE: nlohmann keeps the last of repeated keys, so the earlier value is never checked
    for (const auto& [place, at] : checker.places.repeated_keys)
        checker.fault_at(at, place, "the field appears twice in its object");
    check_engines(checker, doc, engines);
    std::stable_sort(checker.faults.begin(), checker.faults.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, what] : checker.faults)
        faults.push_back(std::move(what));
    if (!faults.empty()) engines.clear();
    return faults.empty();
}

bool engines_json(const std::vector<EngineRecord>& records, const std::vector<int>& numbers,
                  std::string& text, std::vector<std::string>& faults) {
    nlohmann::ordered_json doc;
    doc["engines"] = nlohmann::ordered_json::array();
    std::map<std::string, int> first_number;
    for (size_t n = 0; n < records.size(); ++n) {
        const EngineRecord& r = records[n];
        std::string where = "record " + std::to_string(numbers[n]);
        std::string name = r.name;
        std::string why = is_utf8(name) ? name_fault(name) : "the name is not UTF-8 text";
        if (!why.empty())
            faults.push_back(where + ": " + why + "; the import would not take it back");
        auto [seen, fresh] = first_number.insert({name, numbers[n]});
        if (!fresh)
            std::fprintf(stderr,
                         "warning: %s has the name of record %d, \"%s\"; the import takes "
                         "each name once\n",
                         where.c_str(), seen->second, name.c_str());
        nlohmann::ordered_json dims;
        for (int k = 0; k < DIMENSION_COUNT; ++k) {
            double v = dimension(r.dimensions, k);
            if (!std::isfinite(v))
                faults.push_back(where + " (" + (why.empty() ? name : "?") +
                                 "): " + DIMENSION_NAMES[k] + " is not a finite number");
            dims[DIMENSION_NAMES[k]] = v;
        }
        if (!why.empty()) continue;
        doc["engines"].push_back({{"name", name}, {"dimensions", dims}});
    }
    if (!faults.empty()) return false;
    text = doc.dump(2) + "\n";
    return true;
}

int run_records_list(const RecordsOptions& options) {
    std::vector<EngineRecord> records;
    if (!read_records(options.data_path, records, "not an engine")) return 1;
    if (records.empty()) std::fprintf(stderr, "%s holds no engines\n", options.data_path.c_str());
    int width = static_cast<int>(std::to_string(records.size()).size());
    for (size_t k = 0; k < records.size(); ++k)
        std::printf("%*zu  %s\n", width, k + 1, records[k].name);
    return 0;
}

int run_records_export(const RecordsOptions& options) {
    std::vector<EngineRecord> records;
    if (!read_records(options.data_path, records, "not an engine and not exported")) return 1;
    std::vector<bool> chosen;
    if (!choose_records(records, options.names, options.data_path, chosen)) return 1;
    std::vector<EngineRecord> kept;
    std::vector<int> numbers;
    for (size_t k = 0; k < records.size(); ++k) {
        if (!chosen[k]) continue;
        kept.push_back(records[k]);
        numbers.push_back(static_cast<int>(k) + 1);
    }
    std::string text;
    std::vector<std::string> faults;
    if (!engines_json(kept, numbers, text, faults)) {
        print_faults(faults);
        std::fprintf(stderr,
                     "valvegear: nothing exported; name the other engines to export them\n");
        return 1;
    }
    if (options.output_path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "valvegear: cannot write the export: %s\n", std::strerror(errno));
            return 1;
        }
        return 0;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(options.output_path, options.data_path, ec)) {
        std::fprintf(stderr, "valvegear: -o names the data file %s itself; nothing exported\n",
                     options.data_path.c_str());
        return 1;
    }
    std::string error;
    if (!write_bytes_atomically(options.output_path,
                                std::vector<unsigned char>(text.begin(), text.end()), error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int run_records_import(const RecordsOptions& options) {
    std::vector<unsigned char> source;
    bool exists;
    std::string error;
    if (!read_data_bytes(options.import_path, source, exists, error) || !exists) {
        std::fprintf(stderr, "valvegear: %s\n",
                     exists ? error.c_str()
                            : (options.import_path + ": " + std::strerror(ENOENT)).c_str());
        return 1;
    }
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    if (!parse_engines_json(std::string(source.begin(), source.end()), options.import_path, engines,
                            faults)) {
        print_faults(faults);
        std::fprintf(stderr, "valvegear: nothing imported; %s is unchanged\n",
                     options.data_path.c_str());
        return 1;
    }

    std::vector<unsigned char> bytes;
    if (!read_data_bytes(options.data_path, bytes, exists, error)) {
        std::fprintf(stderr, "valvegear: %s\n", error.c_str());
        return 1;
    }
    std::vector<EngineRecord> records =
        decode_all(bytes, options.data_path, "left out of the new file");
    bytes.resize(records.size() * ENGINE_RECORD_SIZE);

    // records that are kept keep every stored byte; a replaced or added one is encoded afresh
    std::vector<std::string> report;
    std::vector<size_t> placed;
    for (const ImportedEngine& engine : engines) {
        EngineRecord record{};
        std::memcpy(record.name, engine.name.c_str(), engine.name.size());
        record.dimensions = engine.dimensions;
        size_t k = 0;
        while (k < records.size() && engine.name != records[k].name)
            ++k;
        bool added = k == records.size();
        if (added) {
            records.push_back(record);
            bytes.resize(records.size() * ENGINE_RECORD_SIZE);
        } else {
            records[k] = record;
        }
        encode_record(record, bytes.data() + k * ENGINE_RECORD_SIZE);
        report.push_back(std::string(added ? "added" : "replaced") + " record " +
                         std::to_string(k + 1) + ": " + engine.name);
        placed.push_back(k);
    }
    if (!write_bytes_atomically(options.data_path, bytes, error)) {
        std::fprintf(stderr, "valvegear: %s\nvalvegear: nothing imported; %s is unchanged\n",
                     error.c_str(), options.data_path.c_str());
        return 1;
    }
    for (const std::string& line : report)
        std::printf("%s\n", line.c_str());
    // stored files may hold anything: say what cannot be built, and import it all the same
    for (const ImportedEngine& engine : engines) {
        std::vector<CheckFinding> findings;
        ::check_dimensions(engine.dimensions, findings); // the plausibility checks
        for (const CheckFinding& f : findings)
            std::fprintf(stderr, "warning: %s: %s\n", engine.name.c_str(), check_text(f).c_str());
    }
    // an engine is chosen by its first four characters, so an earlier namesake hides it
    for (size_t k : placed) {
        int first = find_engine_for_load(records, records[k].name);
        if (first >= 0 && static_cast<size_t>(first) != k)
            std::fprintf(stderr,
                         "warning: record %zu, \"%s\", cannot be chosen by the first four "
                         "characters of its name: record %d, \"%s\", comes first\n",
                         k + 1, records[k].name, first + 1, records[first].name);
    }
    return 0;
}
