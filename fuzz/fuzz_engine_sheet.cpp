// fuzz/fuzz_engine_sheet.cpp: arbitrary bytes as an engine sheet and as the sections file of a
// data file. The reader must not crash, must give a fault line for every refusal, and what it
// takes must be written back as a sheet it reads again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "records/engines_json.h"

namespace {

std::vector<EngineSheet> sheets_of(const std::vector<ImportedEngine>& engines) {
    std::vector<EngineSheet> sheets;
    for (const ImportedEngine& e : engines)
        sheets.push_back(e.sheet);
    return sheets;
}

void read_and_write_back(const std::string& text, SheetKind kind) {
    std::vector<ImportedEngine> engines;
    std::vector<std::string> faults;
    if (!parse_engines_json(text, "fuzz.json", engines, faults, kind)) {
        if (faults.empty() || !engines.empty()) std::abort(); // a refusal says why, keeps none
        return;
    }
    SheetForm form;
    form.dimensions = kind == SheetKind::ENGINES;
    std::string written, again;
    std::vector<std::string> write_faults;
    // a dimension the reader took is finite, so the writing cannot fail
    if (!sheets_json(sheets_of(engines), {}, form, written, write_faults)) std::abort();
    std::vector<ImportedEngine> reread;
    if (!parse_engines_json(written, "again.json", reread, faults, kind)) std::abort();
    if (!sheets_json(sheets_of(reread), {}, form, again, write_faults) || again != written)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    start_fuzz_target("engine_sheet", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    read_and_write_back(text, SheetKind::ENGINES);
    read_and_write_back(text, SheetKind::SECTIONS);
    return 0;
}
