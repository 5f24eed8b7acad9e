// commands/design_command.cpp: the requirements read from the options and a requirements
// file, the design's report, and the sheet written or the engine stored.
// The layout itself is design/synthesis.cpp's.
#include "commands/design_command.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "commands/check_command.h"
#include "commands/command_support.h"
#include "commands/events_command.h"
#include "commands/tune_command.h"
#include "design/synthesis.h"
#include "platform/atomic_file.h"
#include "records/engines_json.h"
#include "records/sheet_file.h"

namespace {
// One number of the requirements: the option's text, else the file's value.
bool read_number(const char* option, const std::string& text, const nlohmann::json& file,
                 const char* key, double& value) {
    // The typed option wins over the file: a given text is parsed and the file is not consulted,
    // so a bad option fails even when the file holds a good number.
    if (!text.empty()) {
        if (parse_decimal(text, value)) return true;
        std::fprintf(stderr, "valvegear: %s must be a number, not '%s'\n", option, text.c_str());
        return false;
    }
    // A missing key is success with value untouched, so whatever Requirements held before the call
    // stands.
    if (!file.contains(key)) return true;
    if (file[key].is_number()) {
        value = file[key].get<double>();
        return true;
    }
    std::fprintf(stderr, "valvegear: the requirements file's %s must be a number\n", key);
    return false;
}

// Takes the same precedence as read_number. An empty option text counts as not given, so it cannot
// blank out a text the file sets.
bool read_text(const std::string& text, const nlohmann::json& file, const char* key,
               std::string& value) {
    if (!text.empty()) {
        value = text;
        return true;
    }
    if (!file.contains(key)) return true;
    if (file[key].is_string()) {
        value = file[key].get<std::string>();
        return true;
    }
    std::fprintf(stderr, "valvegear: the requirements file's %s must be a text\n", key);
    return false;
}

// Turns one of two words into a bool and leaves value alone when the text is empty, which keeps
// the default. For example, --admission outside matches the no word and makes inside_admission
// false.
bool choose(const char* option, const std::string& text, const char* yes, const char* no,
            bool& value) {
    if (text.empty()) return true;
    if (text == yes || text == no) {
        value = text == yes;
        return true;
    }
    std::fprintf(stderr, "valvegear: %s must be %s or %s, not '%s'\n", option, yes, no,
                 text.c_str());
    return false;
}

// The requirements given as numbers: the option, its text, the file's key, the value.
struct NumberRequirement {
    const char* option;
    // Pointers to members let one loop in read_requirements copy from any text field of
    // DesignOptions to the matching double of Requirements.
    std::string DesignOptions::*text;
    const char* key;
    double Requirements::*value;
};
// One row serves both the reading loop and known_requirement, so a key listed here is accepted in
// the file and read from it by the same entry.
const NumberRequirement NUMBER_REQUIREMENTS[] = {
    {"--stroke", &DesignOptions::stroke, "stroke", &Requirements::stroke},
    {"--connecting-rod", &DesignOptions::connecting_rod, "connecting_rod",
     &Requirements::connecting_rod},
    {"--lap", &DesignOptions::lap, "lap", &Requirements::lap},
    {"--lead", &DesignOptions::lead, "lead", &Requirements::lead},
    {"--port", &DesignOptions::port, "port", &Requirements::port},
    {"--travel", &DesignOptions::travel, "travel", &Requirements::travel},
    {"--full-gear-cutoff", &DesignOptions::full_gear_cutoff, "full_gear_cutoff",
     &Requirements::full_gear_cut_off},
    {"--exhaust-lap", &DesignOptions::exhaust_lap, "exhaust_lap", &Requirements::exhaust_lap},
    {"--valve-height", &DesignOptions::valve_height, "valve_height", &Requirements::valve_height},
    {"--link-x", &DesignOptions::link_x, "link_x", &Requirements::link_x},
    {"--inclination", &DesignOptions::inclination, "inclination", &Requirements::inclination_deg},
    {"--offset", &DesignOptions::offset, "offset", &Requirements::offset},
    {"--link-swing-limit", &DesignOptions::link_swing_limit, "link_swing_limit",
     &Requirements::link_swing_limit_deg},
};

// The requirements given as words, besides the engine's name.
const char* const TEXT_REQUIREMENTS[] = {"name", "admission", "support", "units", "range"};

bool known_requirement(const std::string& key) {
    for (const NumberRequirement& n : NUMBER_REQUIREMENTS)
        if (key == n.key) return true;
    for (const char* k : TEXT_REQUIREMENTS)
        if (key == k) return true;
    return false;
}

// Fills file only when a path is given; with an empty path the caller's empty object stays, and
// each later lookup finds no key.
bool read_requirements_file(const std::string& path, nlohmann::json& file) {
    if (path.empty()) return true;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open leaves the stream in its failed state, which is tested here after the copy. An
    // empty file passes this test and is refused by the parse below.
    if (!in) {
        std::fprintf(stderr, "valvegear: cannot read the requirements file %s\n", path.c_str());
        return false;
    }
    // The false argument turns exceptions off, so malformed text comes back as a discarded value.
    // The object test then refuses valid JSON of another shape, such as an array, because the
    // lookups by key need an object.
    file = nlohmann::json::parse(text.str(), nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
        std::fprintf(stderr, "valvegear: %s is not a JSON object of requirements\n", path.c_str());
        return false;
    }
    // A misspelt key must stop the command here: read_number and read_text treat an absent key as
    // not given, so the slip would otherwise pass unnoticed and a default would be used.
    for (const auto& item : file.items()) {
        if (!known_requirement(item.key())) {
            std::fprintf(stderr, "valvegear: %s: unknown requirement '%s'\n", path.c_str(),
                         item.key().c_str());
            return false;
        }
    }
    return true;
}

// Merges the options over the requirements file into r. The file is read first because each reader
// looks its key up there; on failure r may be partly filled and must not be used.
bool read_requirements(const DesignOptions& o, Requirements& r) {
    nlohmann::json file = nlohmann::json::object();
    if (!read_requirements_file(o.requirements_path, file)) return false;
    r.name = o.name;
    std::string admission, support, range;
    bool ok = true;
    // The short circuit stops reading at the first bad value, so one message is printed rather
    // than one for each requirement.
    for (const NumberRequirement& n : NUMBER_REQUIREMENTS)
        ok = ok && read_number(n.option, o.*n.text, file, n.key, r.*n.value);
    ok = ok && read_text(o.admission, file, "admission", admission) &&
         read_text(o.support, file, "support", support) &&
         read_text(o.units, file, "units", r.units) && read_text(o.range, file, "range", range);
    if (!ok) return false;
    if (!choose("--admission", admission, "inside", "outside", r.inside_admission) ||
        !choose("--support", support, "slot", "suspension", r.die_in_slot))
        return false;
    // Empty units pass and stay empty in r; only a given text is held to the two names.
    if (!r.units.empty() && r.units != "in" && r.units != "mm") {
        std::fprintf(stderr, "valvegear: --units must be in or mm, not '%s'\n", r.units.c_str());
        return false;
    }
    // The angles are copied only for a given range, so without one the values already in r
    // survive.
    if (!range.empty()) {
        NotchingLimits limits;
        if (!parse_range(range, limits)) return false;
        r.back_deg = limits.back_deg;
        r.forward_deg = limits.forward_deg;
    }
    return true;
}

// [SECTION] The report

void print_steps(const Design& d) {
    std::printf("  %-28s %12s  set by\n", "dimension", "value");
    for (const DesignStep& s : d.steps)
        std::printf("  %-28s %12.4f  %s\n", s.dimension.c_str(), s.value, s.rule.c_str());
}

// Searches the designed engine for a set of cut-offs within its own reverser's range and prints
// the events at each notch found. The sheet must have its reverser set, since it is dereferenced
// without a test.
void print_events(const EngineSheet& sheet) {
    std::vector<AskedCutOff> cutoffs;
    parse_cutoffs("15,25,...,75,full", cutoffs);
    NotchingLimits limits;
    limits.range_given = true;
    limits.back_deg = sheet.reverser->back_deg;
    limits.forward_deg = sheet.reverser->forward_deg;
    std::vector<EventsRow> rows;
    std::vector<UnreachedCutOff> unreached;
    find_asked_notches(sheet.engine, cylinder_line_of(sheet), cutoffs, limits, rows, unreached);
    std::printf("  Events by cut-off\n  %-8s %6s %9s %9s %9s %9s %9s\n", "gear", "asked", "arm deg",
                "cut-off", "head", "crank", "lead");
    for (const EventsRow& row : rows)
        std::printf("  %-8s %6s %9.3f %9.2f %9.2f %9.2f %9.4f\n",
                    row.gear == FORWARD_GEAR ? "forward" : "back", row.asked.c_str(),
                    row.notch.angle_deg, mean_cut_off(row.notch), row.notch.events[HEAD_CUT_OFF],
                    row.notch.events[CRANK_CUT_OFF], row.notch.summary.lead_head_end);
    // A cut-off the gear cannot reach is listed with its reason instead of dropping out of the
    // table.
    for (const UnreachedCutOff& u : unreached)
        std::printf("  %s %s: %s\n", u.gear == FORWARD_GEAR ? "forward" : "back", u.asked.c_str(),
                    u.reason.c_str());
}

// Runs the design on a worker; on a terminal, after a second, a line says what it is doing.
Design design_with_progress(const Requirements& r, int threads) {
    // The mutex guards stage alone, which the worker writes and this thread prints. The design
    // needs no lock, because it is read only after the join.
    std::mutex mutex;
    std::string stage = "starting";
    std::atomic<bool> done{false};
    Design design;
    std::thread worker([&] {
        design = design_gear(r, threads, [&](const std::string& s) {
            std::lock_guard<std::mutex> lock(mutex);
            stage = s;
        });
        done = true;
    });
    // The progress line goes to standard error, so that stream decides: when it is redirected to a
    // file, no carriage returns are written into it.
    bool terminal = isatty(2) != 0;
    bool shown = false;
    auto start = std::chrono::steady_clock::now();
    // Polling at 50 ms means that even a quick design waits out the current sleep before it
    // returns.
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Testing done again after the sleep avoids redrawing the line once the worker has
        // finished.
        if (!terminal || seconds < 1 || done) continue;
        std::lock_guard<std::mutex> lock(mutex);
        // The carriage return redraws in place, and padding the stage to 40 columns wipes the rest
        // of a longer earlier one. The line is 8 + 40 + 1 + 7 = 56 columns for stages and times
        // that fit their fields, so the 60 blanks printed at the end cover it.
        std::fprintf(stderr, "\rdesign: %-40s %5.1f s", stage.c_str(), seconds);
        shown = true;
    }
    worker.join();
    if (shown) std::fprintf(stderr, "\r%60s\r", "");
    return design;
}
} // namespace

// Checks the input, the destination and the name before designing, so a bad request fails without
// waiting for the layout.
int run_design_command(const DesignOptions& options) {
    Requirements r;
    int threads = 0;
    if (!read_requirements(options, r) || !parse_threads(options.threads_text, threads)) return 1;
    // The two flags must differ in this sense: store with an empty path, or no store with a path.
    // Both given compares true with false, neither given compares false with true, and both cases
    // are refused.
    if (options.store != options.output_path.empty()) {
        std::fprintf(stderr, "valvegear: give -o NEW.json or --store, one of them\n");
        return 1;
    }
    // The name is checked for validity first, and the data file is consulted only for a name that
    // passes.
    if (options.store &&
        (!valid_store_name(r.name) || !store_name_is_free(options.data_path, r.name)))
        return 1;
    // The limit counts bytes, not characters, so a name with multi-byte letters reaches it sooner.
    if (!options.store && (r.name.empty() || r.name.size() >= ENGINE_NAME_SIZE)) {
        std::fprintf(stderr, "valvegear: the engine's name must be 1 to %d bytes\n",
                     ENGINE_NAME_SIZE - 1);
        return 1;
    }
    Design design = design_with_progress(r, threads);
    // Without a made design the command ends here, before the report dereferences the sheet's
    // reverser.
    if (!design.made) {
        for (const RequirementConflict& c : design.conflicts)
            std::fprintf(stderr, "valvegear: cannot design %s: %s; %s\n",
                         printable_name(r.name).c_str(), c.conflict.c_str(), c.resolution.c_str());
        return 1;
    }
    std::printf("  DESIGN: %s\n", printable_name(r.name).c_str());
    print_steps(design);
    std::printf(
        "  Full gear: forward at %.3f deg, back at %.3f deg (travel %.4f, cut-off %.2f %%)\n",
        design.sheet.reverser->forward_deg, design.sheet.reverser->back_deg, design.reached_travel,
        design.reached_cut_off);
    print_events(design.sheet);
    print_layout_check(design.sheet.engine, design.check, r.units);
    // The report is already printed by now, so a failure to store or write still leaves it on
    // standard output, while the status is 1.
    if (options.store) {
        if (!store_engine(options.data_path, r.name, design.sheet.engine.dimensions, design.sheet))
            return 1;
        std::fprintf(stderr, "stored %s in %s\n", printable_name(r.name).c_str(),
                     options.data_path.c_str());
    } else {
        std::string text, error;
        std::vector<std::string> faults;
        // The whole sheet is turned into text before the output path is touched, so faults in it
        // end the command with no file written.
        if (!sheets_json({design.sheet}, {}, SheetForm{}, text, faults)) {
            for (const std::string& line : faults)
                std::fprintf(stderr, "valvegear: %s\n", line.c_str());
            return 1;
        }
        if (!write_file_atomically(options.output_path,
                                   std::vector<unsigned char>(text.begin(), text.end()), error)) {
            std::fprintf(stderr, "valvegear: cannot write %s: %s\n", options.output_path.c_str(),
                         error.c_str());
            return 1;
        }
    }
    // The sheet has been stored or written even when the check fails; status 4 reports a result
    // that breaks a rule, not a missing one.
    return layout_holds(design.check) ? 0 : 4;
}
