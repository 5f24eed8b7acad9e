// commands/picture_output.h: what the commands that write one picture of one engine share: the
// engine loaded for its output file, the file written, the degrees of labels and the warnings.
#pragma once

#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "core/state.h"

// Loads the engine of name (a stored engine or a sheet, as load_engine does) and refuses an
// output path (-o) that names the data file itself; prints the error and returns false.
bool load_engine_for_output(EngineSheet& sheet, const std::string& data_path,
                            const std::string& name, const std::string& output_path);

// For the commands that draw the program's screens: loads the engine into s as above, then
// starts the headless display in the high mode.
bool load_engine_on_screen(MechanismState& s, const std::string& data_path, const std::string& name,
                           const std::string& output_path);

// Writes the bytes of a picture to path, atomically, where they were made (made true); else, or
// when the write fails, prints "cannot write the <what> <path>: <error>" and returns false.
bool write_picture_file(const std::string& path, bool made, const std::vector<unsigned char>& bytes,
                        std::string error, const char* what);

// Degrees as a person writes them: at most two decimals, no trailing zeros.
std::string degrees_text(double value);

// One warning line for each failure of the run in s; returns the exit status: 3 when there was
// one, else 0.
int warn_run_failures(const MechanismState& s);
