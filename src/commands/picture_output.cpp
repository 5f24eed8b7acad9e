// commands/picture_output.cpp: the engine loaded for a picture, the picture's file written, the
// degrees of its labels and its run's warnings. Reads the data file only.
#include "commands/picture_output.h"

#include <cstdio>

#include "commands/command_support.h"
#include "core/run_report.h"
#include "graphics/start_graphics.h"
#include "platform/atomic_file.h"
#include "platform/graphics.h"
#include "records/sheet_file.h"

bool load_engine_for_output(EngineSheet& sheet, const std::string& data_path,
                            const std::string& name, const std::string& output_path) {
    // The path is checked only once the engine has loaded, so a loading error is reported first.
    return load_engine(sheet, data_path, name) &&
           output_spares_data_file(output_path, data_path, "-o");
}

bool load_engine_on_screen(MechanismState& s, const std::string& data_path, const std::string& name,
                           const std::string& output_path) {
    EngineSheet sheet;
    if (!load_engine_for_output(sheet, data_path, name, output_path)) return false;
    // The record and its cylinder line are set together, before the graphics start.
    s.current_record = sheet.engine;
    s.cylinder_line = cylinder_line_of(sheet);
    // The headless display has to be chosen before the graphics start.
    choose_headless_display("");
    start_graphics(GRAPHICS_MODE_HIGH);
    return true;
}

bool write_picture_file(const std::string& path, bool made, const std::vector<unsigned char>& bytes,
                        std::string error, const char* what) {
    // The drawing's error gets the path put before it; one from the file writer is printed as it
    // comes.
    if (!made) error = path + ": " + error;
    // Nothing is written unless error is empty, so a caller with made true must pass an empty one.
    if (error.empty() && write_file_atomically(path, bytes, error)) return true;
    std::fprintf(stderr, "valvegear: cannot write the %s %s\n", what, error.c_str());
    return false;
}

std::string degrees_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    // The point ends the loop, so zeros before it are kept: 100.00 becomes 100. and then 100,
    // while 12.50 becomes 12.5.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A small negative such as -0.001 is rounded to -0.00 and cut to -0, which is shown as 0.
    return s == "-0" ? "0" : s;
}

int warn_run_failures(const MechanismState& s) {
    std::vector<std::string> failures = describe_run_failures(s);
    for (const std::string& line : failures)
        std::fprintf(stderr, "warning: %s\n", line.c_str());
    return failures.empty() ? 0 : 3;
}
