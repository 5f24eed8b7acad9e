// fuzz/fuzz_engine_file.cpp: arbitrary bytes as the engine data file, then a sequence of record
// commands read from the input. A model of the file follows every command; after each one the
// data file must hold exactly the model's records (and any stray tail the model keeps), the
// names listed must be the model's, and no command may end the program.
//
// Input: two bytes (little-endian) give the length of the data file, those bytes follow, and
// the rest is commands, each an operation byte and its operands (see run_commands).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/state.h"
#include "fuzz_support.h"
#include "platform/console.h"
#include "records/engine_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Record = std::vector<unsigned char>; // 222 bytes

constexpr size_t MAX_COMMANDS = 64;
constexpr const char* LINK_FOLDER = "library";             // where a linked data file lies
constexpr const char* LINKED_FILE = "library/engines.dat"; // the link's target

// What the data file must hold.
struct Model {
    std::vector<Record> records;
    Bytes tail; // bytes after the last whole record
    bool has_temp = false;
    Bytes temp; // what temp.dat must hold once a deletion has written it
};

// The input, read from the front; reads past the end give zeros.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t next = 0;
    bool done() const { return next >= size; }
    unsigned char byte() { return next < size ? data[next++] : 0; }
};

std::string stored_name(const Record& record) {
    char name[ENGINE_NAME_SIZE];
    std::memcpy(name, record.data(), ENGINE_NAME_SIZE);
    name[ENGINE_NAME_SIZE - 1] = '\0';
    return name;
}

Bytes file_image(const Model& model) {
    Bytes bytes;
    for (const Record& record : model.records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.insert(bytes.end(), model.tail.begin(), model.tail.end());
    return bytes;
}

EngineRecord current_record; // the record in hand; zeroed for every input

Record current_bytes() {
    Record record(ENGINE_RECORD_SIZE);
    encode_record(current_record, record.data());
    return record;
}

int first_match(const Model& model, const std::string& name, bool prefix) {
    for (size_t k = 0; k < model.records.size(); ++k) {
        std::string stored = stored_name(model.records[k]);
        bool agrees = prefix ? std::strncmp(stored.c_str(), name.c_str(), LOAD_MATCH_LENGTH) == 0
                             : stored == name;
        if (agrees) return static_cast<int>(k);
    }
    return -1;
}

void append_current(Model& model) {
    model.records.push_back(current_bytes());
    model.tail.clear(); // the new record goes at the boundary, over any stray tail
}

// The name a command acts on: a stored name whole or cut short, or one spelled out in the input.
std::string read_name(Reader& in, const Model& model) {
    unsigned char how = in.byte();
    if (how < 128 && !model.records.empty()) {
        std::string name = stored_name(model.records[(how & 63) % model.records.size()]);
        if (how >= 64) name = name.substr(0, 1 + (how & 7) % 6);
        return name;
    }
    std::string name;
    size_t length = how & 31; // up to 31: longer than a name field holds
    for (size_t k = 0; k < length; ++k) {
        char c = static_cast<char>(in.byte());
        if (c == '\0') break;
        name.push_back(c);
    }
    return name;
}

// What a caller does before a store: the name and its terminator over the name field.
void set_current_name(const std::string& name) {
    size_t n = std::min<size_t>(name.size(), ENGINE_NAME_SIZE - 1);
    std::memcpy(current_record.name, name.data(), n);
    current_record.name[n] = '\0';
}

EngineFile engine_file; // the data file the commands act on

int32_t command(const std::string& name, char letter) {
    return engine_file_command(engine_file, current_record, name.c_str(), letter, ENGINE_DATA_FILE,
                               ENGINE_TEMP_FILE);
}

bool linked = false; // the data file is a symbolic link into LINK_FOLDER

// No copy of a replacement is ever left beside the data file or its target.
bool no_copies_left(const char* folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".vg-copy-") != std::string::npos) return false;
    return true;
}

// The data file, temp.dat and the list of names against the model.
void check(const Model& model, bool listed) {
    Bytes on_disk;
    FUZZ_CHECK(read_fuzz_file(ENGINE_DATA_FILE, on_disk));
    FUZZ_CHECK(on_disk == file_image(model));
    struct stat st {};
    FUZZ_CHECK(lstat(ENGINE_DATA_FILE, &st) == 0 && S_ISLNK(st.st_mode) == linked);
    FUZZ_CHECK(no_copies_left(".") && (!linked || no_copies_left(LINK_FOLDER)));
    if (model.has_temp) {
        Bytes temp;
        FUZZ_CHECK(read_fuzz_file(ENGINE_TEMP_FILE, temp));
        FUZZ_CHECK(temp == model.temp);
    }
    if (!listed) return;
    FUZZ_CHECK(engine_file.name_count == static_cast<int32_t>(model.records.size()));
    std::vector<std::string> expected;
    for (const Record& record : model.records)
        expected.push_back(stored_name(record));
    std::vector<std::string> listed_names = engine_file.engine_names;
    FUZZ_CHECK(listed_names.size() == expected.size());
    for (size_t k = 1; k < listed_names.size(); ++k)
        FUZZ_CHECK(std::strncmp(listed_names[k - 1].c_str(), listed_names[k].c_str(),
                                SORT_KEY_LENGTH) <= 0);
    std::sort(listed_names.begin(), listed_names.end());
    std::sort(expected.begin(), expected.end());
    FUZZ_CHECK(listed_names == expected);
}

// Moves the data file to LINK_FOLDER and puts a symbolic link to it in its place.
void relink_data_file() {
    if (linked) return;
    mkdir(LINK_FOLDER, 0755);
    FUZZ_CHECK(std::rename(ENGINE_DATA_FILE, LINKED_FILE) == 0);
    FUZZ_CHECK(symlink(LINKED_FILE, ENGINE_DATA_FILE) == 0);
    linked = true;
}

void run_commands(Reader& in, Model& model) {
    for (size_t step = 0; step < MAX_COMMANDS && !in.done(); ++step) {
        unsigned char op = in.byte();
        switch (op % 8) {
        case 0: { // list
            FUZZ_CHECK(command("", 'V') == static_cast<int32_t>(model.records.size()));
            check(model, true);
            break;
        }
        case 1: { // load
            std::string name = read_name(in, model);
            int k = first_match(model, name, true);
            int32_t result = command(name, 'L');
            if (k >= 0) {
                Record expected = model.records[static_cast<size_t>(k)];
                expected[ENGINE_NAME_SIZE - 1] = 0; // an unterminated name is cut to 29
                FUZZ_CHECK(current_bytes() == expected);
            } else {
                append_current(model);
            }
            FUZZ_CHECK(result == static_cast<int32_t>(model.records.size()));
            check(model, true);
            break;
        }
        case 2: { // store under a name
            std::string name = read_name(in, model);
            set_current_name(name);
            int k = first_match(model, name, false);
            int32_t result = command(name, 'S');
            if (k >= 0)
                model.records[static_cast<size_t>(k)] = current_bytes();
            else
                append_current(model);
            FUZZ_CHECK(result == static_cast<int32_t>(model.records.size()));
            check(model, true);
            break;
        }
        case 3: { // delete
            std::string name = read_name(in, model);
            int k = first_match(model, name, false);
            int32_t result = command(name, 'D');
            if (k >= 0) {
                model.temp.clear();
                for (size_t j = 0; j < model.records.size(); ++j) {
                    Record copy = model.records[j];
                    if (static_cast<int>(j) == k) std::memcpy(copy.data(), DELETED_MARK, 7);
                    model.temp.insert(model.temp.end(), copy.begin(), copy.end());
                }
                model.has_temp = true;
                model.records.erase(model.records.begin() + k);
                model.tail.clear();
            }
            FUZZ_CHECK(result == static_cast<int32_t>(model.records.size()));
            check(model, true);
            break;
        }
        case 4: { // close and open again
            command("", 'X');
            FUZZ_CHECK(engine_file.stream == nullptr);
            FUZZ_CHECK(command("", 'I') == 0);
            check(model, false);
            break;
        }
        case 5: { // change one dimension of the record in hand to any 64-bit pattern
            int k = in.byte() % DIMENSION_COUNT;
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b)
                bits |= static_cast<uint64_t>(in.byte()) << (8 * b);
            std::memcpy(&dimension(current_record.dimensions, k), &bits, 8);
            break;
        }
        case 6: {
            command("", 'X');
            if (in.byte() & 1) { // the file moves elsewhere while closed, a link in its place
                relink_data_file();
                FUZZ_CHECK(command("", 'I') == 0);
                check(model, false);
                break;
            }
            // the file disappears while closed; opened again, an empty one is made (through
            // the link, when there is one)
            remove_fuzz_file(linked ? LINKED_FILE : ENGINE_DATA_FILE);
            model = Model{{}, {}, model.has_temp, model.temp};
            set_key_codes("y");
            FUZZ_CHECK(command("", 'I') == 0);
            check(model, false);
            break;
        }
        default: { // stray bytes land after the records while the file is open
            size_t count = 1 + static_cast<size_t>(in.byte() % (ENGINE_RECORD_SIZE - 1));
            Bytes image = file_image(model);
            model.tail.insert(model.tail.end(), count, 0xA5);
            if (model.tail.size() >= ENGINE_RECORD_SIZE) { // a whole record now: keep it small
                model.tail.resize(model.tail.size() - count);
                break;
            }
            Bytes grown = file_image(model);
            FILE* file = std::fopen(ENGINE_DATA_FILE, "ab");
            FUZZ_CHECK(file != nullptr);
            FUZZ_CHECK(std::fwrite(grown.data() + image.size(), 1, count, file) == count);
            FUZZ_CHECK(std::fclose(file) == 0);
            check(model, false);
            break;
        }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    start_fuzz_target("engine-file", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    size_t length = in.byte();
    length |= static_cast<size_t>(in.byte()) << 8;
    length = std::min(length, size - std::min(size, in.next));
    const unsigned char* file = data + in.next;
    in.next += length;

    Model model;
    for (size_t k = 0; k + ENGINE_RECORD_SIZE <= length; k += ENGINE_RECORD_SIZE)
        model.records.emplace_back(file + k, file + k + ENGINE_RECORD_SIZE);
    model.tail.assign(file + model.records.size() * ENGINE_RECORD_SIZE, file + length);

    current_record = EngineRecord{};
    abandon_engine_file(engine_file); // after a failed run
    remove_fuzz_file(ENGINE_TEMP_FILE);
    remove_fuzz_file(ENGINE_DATA_FILE); // a link is removed, not written through
    remove_fuzz_file(LINKED_FILE);
    linked = false;
    write_fuzz_file(ENGINE_DATA_FILE, file, length);
    try {
        FUZZ_CHECK(command("", 'I') == 0);
        run_commands(in, model);
        command("", 'X');
    } catch (const ProgramEnded& end) {
        std::fprintf(stderr, "the program ended with status %d\n", end.status);
        fuzz_failure("no record command may end the program here");
    }
    FUZZ_CHECK(engine_file.stream == nullptr);
    return 0;
}
