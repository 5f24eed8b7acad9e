// fuzz/fuzz_key_script.cpp: arbitrary keys through the whole headless program, from the title
// screen on, against a small data file of three engines. The program ends when the user quits,
// when an engine is left empty, or when the keys run out; each end comes back here. No end may
// be a failure of the program's own files, and the data file must stay whole records.
//
// Input: the key codes, at most MAX_KEYS of them. One input in eight, chosen by a hash of its
// keys, draws every screen; the others run the same session with the screen unseen (no pixel
// drawn), which is most of the cost of a key: the flow, the fields, the records and the
// calculation are the same either way, and the drawn quarter keeps the drawing of every
// screen the keys reach under the sanitizers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/result_files.h"
#include "core/state.h"
#include "displays/start_screens.h"
#include "fuzz_support.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "program/driver.h"
#include "program/engine_loop.h"
#include "records/dialogues.h"
#include "records/engine_file.h"

namespace {

constexpr size_t MAX_KEYS = 2000;
constexpr int KEYS_RAN_OUT = 2; // the status of read_key when the script is exhausted

std::vector<unsigned char> example_data;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    start_fuzz_target("key-script", argc, argv);
    choose_headless_display("");
    std::string path = std::string(VALVEGEAR_SOURCE_DIR) + "/examples/tor_data.dat";
    if (!read_fuzz_file(path.c_str(), example_data) || example_data.empty() ||
        example_data.size() % ENGINE_RECORD_SIZE != 0)
        fuzz_failure("examples/tor_data.dat must hold whole records");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_KEYS) return -1; // not added to the corpus
    write_fuzz_file(ENGINE_DATA_FILE, example_data.data(), example_data.size());
    remove_fuzz_file(ENGINE_TEMP_FILE);
    remove_fuzz_file(RESULTS_FILE_NAME);
    remove_fuzz_file(VALVE_FILE_NAME);
    auto state = std::make_unique<MechanismState>(); // the program's one state, fresh per input
    Session session{};

    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t k = 0; k < size; ++k)
        hash = (hash ^ data[k]) * 16777619u;
    set_screen_unseen((hash >> 13) % 8 != 0);
    set_key_codes(std::string(reinterpret_cast<const char*>(data), size));
    int status = -1;
    try {
        start_graphics(GRAPHICS_MODE_HIGH);
        show_title_screen();
        run_engines(*state, session);
    } catch (const ProgramEnded& end) {
        status = end.status;
    }
    if (status != 0 && status != KEYS_RAN_OUT) {
        std::fprintf(stderr, "the program ended with status %d\n", status);
        fuzz_failure("keys alone never make the program fail");
    }
    std::vector<unsigned char> stored;
    FUZZ_CHECK(read_fuzz_file(ENGINE_DATA_FILE, stored));
    FUZZ_CHECK(stored.size() % ENGINE_RECORD_SIZE == 0);
    abandon_engine_file(session.data_file); // a run that ended midway leaves it open and locked
    close_graphics();
    return 0;
}
