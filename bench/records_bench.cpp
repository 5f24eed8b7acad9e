// Benchmarks of the engine data file at 100,000 records, inside one process: choosing an engine
// as calc does, and reading an engines file as the import does (10,000 engines). The whole
// processes are measured by bench/records_large.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/command_support.h"
#include "core/state.h"
#include "records/engine_file.h"
#include "records/engines_json.h"

namespace {

// Times two ways of reading engines: picking one record out of a binary data file, and parsing the
// JSON text of 10,000 engines held in memory. Each benchmark builds its input before the timed
// loop, so the making of it is not measured. The data file lasts as long as the object that wrote
// it.
constexpr int RECORDS = 100000;

// A data file of RECORDS records in a folder of its own, the last one named "Mogul".
struct LargeDataFile {
    std::string folder, path;
    LargeDataFile() {
        // A writable array, because mkdtemp puts the folder's real name over the X's.
        char pattern[] = "/tmp/valvegear-bench-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/tor_data.dat";
        std::vector<unsigned char> bytes(static_cast<size_t>(RECORDS) * ENGINE_RECORD_SIZE);
        EngineRecord record{};
        for (int k = 0; k < RECORDS; ++k) {
            // The last name's format has no conversion, so k is passed but ignored there: k =
            // 99998 gives "Engine A099998", k = 99999 gives "Mogul".
            std::snprintf(record.name, sizeof record.name,
                          k + 1 < RECORDS ? "Engine A%06d" : "Mogul", k);
            for (int d = 0; d < DIMENSION_COUNT; ++d)
                dimension(record.dimensions, d) = 1 + d * 0.5 + k * 1e-6;
            encode_record(record, bytes.data() + static_cast<size_t>(k) * ENGINE_RECORD_SIZE);
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~LargeDataFile() {
        // The file goes first, since rmdir removes only an empty folder.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

void BM_ChooseTheLastOf100000(benchmark::State& state) {
    LargeDataFile file;
    EngineRecord record{};
    for (auto _ : state) {
        bool chosen = load_engine_read_only(record, file.path, "Mogul");
        benchmark::DoNotOptimize(chosen);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_ChooseTheLastOf100000)->Unit(benchmark::kMillisecond);

void BM_ReadAnEnginesFileOf10000(benchmark::State& state) {
    std::string text = "{\n  \"engines\": [\n";
    for (int k = 0; k < 10000; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "Engine B%06d", k);
        // The comma goes before each engine but the first, so none trails the last.
        text += std::string(k ? ",\n" : "") + "    {\n      \"name\": \"" + name +
                "\",\n      \"dimensions\": {\n";
        for (int d = 0; d < DIMENSION_COUNT; ++d) {
            char number[40];
            // Seventeen significant digits carry a double through text unchanged; engine 2,
            // dimension 3 is 1.25 + 1.5 + 0.000002 = 2.750002.
            std::snprintf(number, sizeof number, "%.17g", 1.25 + d * 0.5 + k * 1e-6);
            text += std::string("        \"") + DIMENSIONS[d].name + "\": " + number +
                    (d + 1 < DIMENSION_COUNT ? ",\n" : "\n");
        }
        text += "      }\n    }";
    }
    text += "\n  ]\n}\n";
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    for (auto _ : state) {
        bool read = parse_engines_json(text, "bench.json", engines, faults);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadAnEnginesFileOf10000)->Unit(benchmark::kMillisecond);

} // namespace
