// Test support: the bundled example engines, read from examples/engines.json.
#include "support/example_engines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "records/engine_file.h"
#include <system_error>
#include <unistd.h>

// Reads the example engines once, at the first call, and builds the tests' records and mechanism
// states from that one list. Lookups return references into it, while records and states take
// copies that a test may change. The folder helpers work apart from it: each new folder is noted
// in a shared list, which is emptied from disk when the program ends.
const std::vector<ExampleEngine>& example_engines() {
    static std::vector<ExampleEngine> engines = [] {
        std::ifstream in(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/engines.json");
        nlohmann::json doc = nlohmann::json::parse(in);
        std::vector<ExampleEngine> list;
        // Members are fetched with at(), so an example lacking a dimension or its range throws
        // instead of reading as zero.
        for (const auto& e : doc.at("engines")) {
            ExampleEngine engine{};
            engine.name = e.at("name").get<std::string>();
            for (int k = 0; k < DIMENSION_COUNT; ++k)
                dimension(engine.dimensions, k) =
                    e.at("dimensions").at(DIMENSIONS[k].name).get<double>();
            engine.range_from_deg = e.at("lifting_arm_range_deg").at(0).get<double>();
            engine.range_to_deg = e.at("lifting_arm_range_deg").at(1).get<double>();
            list.push_back(engine);
        }
        return list;
    }();
    return engines;
}

const ExampleEngine& example_engine(const std::string& name) {
    for (const ExampleEngine& e : example_engines())
        if (e.name == name) return e;
    // Throwing makes a mistyped name fail at once.
    throw std::runtime_error("no example engine " + name);
}

EngineRecord record_of(const std::string& name, const DimensionSet& dims) {
    EngineRecord record{};
    // The record starts zeroed and the last byte of the name is not written, so a longer name is
    // cut and still terminated.
    std::strncpy(record.name, name.c_str(), ENGINE_NAME_SIZE - 1);
    record.dimensions = dims;
    return record;
}

EngineRecord record_of(const std::string& name) {
    return record_of(name, example_engine(name).dimensions);
}

std::string record_bytes(const EngineRecord& record) {
    unsigned char bytes[ENGINE_RECORD_SIZE];
    encode_record(record, bytes);
    // The length is passed because a record may hold zero bytes, which would otherwise end the
    // string early.
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

DimensionSet short_link_pacific() {
    // A copy, so the shared example keeps its own link length.
    DimensionSet dims = example_engine("Pacific 5in").dimensions;
    dims.suspension_link_length = 6;
    return dims;
}

std::unique_ptr<MechanismState> example_state(const ExampleEngine& engine) {
    auto s = std::make_unique<MechanismState>();
    std::strncpy(s->current_record.name, engine.name.c_str(), ENGINE_NAME_SIZE - 1);
    s->current_record.dimensions = engine.dimensions;
    return s;
}

namespace {
// The folders the tests made; removed when the test program ends (not when a forked child
// of a death test ends, while its parent still uses them).
struct TempDirs {
    std::vector<std::string> paths;
    // Taken when the program starts; a forked child inherits the value but has another process id,
    // which is how the destructor tells them apart.
    pid_t owner = getpid();
    ~TempDirs() {
        if (getpid() != owner) return;
        // With an error code remove_all does not throw on a failed removal; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        for (const std::string& path : paths)
            std::filesystem::remove_all(path, ignored);
    }
};
TempDirs temp_dirs;
} // namespace

std::string make_temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/valvegear-test-XXXXXX";
    // mkdtemp writes the final name over the six X's, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    temp_dirs.paths.push_back(buffer.data());
    return buffer.data();
}

// Tests work on a copy of the data file, leaving the one in the source tree unchanged.
std::string examples_dir() {
    std::string dir = make_temp_dir();
    std::filesystem::copy_file(std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat",
                               dir + "/tor_data.dat");
    return dir;
}

std::vector<std::string> folder_tree(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.push_back(entry.path().lexically_relative(dir).string());
    // Directory iteration has no fixed order, so the names, folders included, are sorted for
    // comparison.
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
