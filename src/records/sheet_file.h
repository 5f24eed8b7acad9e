// records/sheet_file.h: engine sheets as files: a sheet named on the command line
// ("FILE.json" or "FILE.json#NAME"), and the sections file beside a data file, which keeps what
// the 222-byte records cannot hold of the stored engines.
//
// The sections file of "DIR/tor_data.dat" is "DIR/tor_data.sections.json" (of a data file
// whose name does not end in ".dat", that name and ".sections.json": a name of its own, so
// that it is never an export kept beside the data file): a sheet {"version": 1, "engines": [...]}
// of the stored engines that have a note, units or sections, each by its exact name and without
// dimensions (the data file holds those). Only the batch commands and the workbench read it;
// the interactive program knows the data file alone.
#pragma once

#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "records/engines_json.h"

// Whether an engine argument names a sheet: it ends in ".json" (any case), or holds
// ".json#" followed by an engine's name.
bool is_sheet_argument(const std::string& argument);

// The whole text of a file: a regular file as long as it is, anything else up to 64 MiB.
// False with error "path: reason".
bool read_text_file(const std::string& path, std::string& text, std::string& error);

// The engine a sheet argument chooses: the file's only engine, or with "#NAME" the engine of
// that name (as a stored engine is chosen: the full name, else the one agreeing in its first
// four characters). False with the lines of error to print (the file's faults, or which
// engines there are).
bool load_sheet_argument(const std::string& argument, EngineSheet& sheet,
                         std::vector<std::string>& errors);

// Every engine of the sheet a sheet argument names, its path, and which one the argument
// chooses (as load_sheet_argument), for a program that writes the sheet back.
struct SheetFile {
    std::string path;
    std::vector<EngineSheet> engines;
    size_t chosen = 0;
};
bool load_sheet_file(const std::string& argument, SheetFile& file,
                     std::vector<std::string>& errors);

// Writes: the sheet file at path, replaced in one step, with these engines. False with error
// "path: reason".
bool write_sheet_file(const std::string& path, const std::vector<EngineSheet>& engines,
                      std::string& error);

// [SECTION] The sections file beside a data file

std::string sections_path(const std::string& data_path);

// The stored engines' sections: none when there is no sections file. False with the lines of
// error to print for a file that cannot be read or is no sheet of sections.
bool read_sections(const std::string& data_path, std::vector<EngineSheet>& sections,
                   std::vector<std::string>& errors);

// The sections of the stored engine of exactly this name into sheet (whose engine is set);
// false with errors as read_sections.
bool add_stored_sections(const std::string& data_path, EngineSheet& sheet,
                         std::vector<std::string>& errors);

// Writes: the sections file of data_path, replaced in one step (platform/atomic_file.h), with
// the entries of sections that hold more than a name; no file is made for none. The caller
// holds the data file's lock. False with error "path: reason".
bool write_sections(const std::string& data_path, const std::vector<EngineSheet>& sections,
                    std::string& error);

// Writes: the sections file, changed by change (which edits the list read from it) under the
// lock the caller holds on the data file. False with the lines of error to print.
template <typename Change>
bool change_sections(const std::string& data_path, Change change,
                     std::vector<std::string>& errors) {
    std::vector<EngineSheet> sections;
    if (!read_sections(data_path, sections, errors)) return false;
    change(sections);
    std::string error;
    if (write_sections(data_path, sections, error)) return true;
    errors.push_back(error);
    return false;
}

// The entry of exactly this name, or nullptr.
EngineSheet* find_sections(std::vector<EngineSheet>& sections, const std::string& name);
// Removes the entry of exactly this name.
void remove_sections(std::vector<EngineSheet>& sections, const std::string& name);
// Sets the entry of sheet's name to sheet's extras (an entry without any is not written).
void put_sections(std::vector<EngineSheet>& sections, const EngineSheet& sheet);
// The same for many sheets at once, in their order.
void put_all_sections(std::vector<EngineSheet>& sections,
                      const std::vector<ImportedEngine>& sheets);

// The line of stroke the sheet's cylinder gives; zeros (through the axle) without one.
CylinderLine cylinder_line_of(const EngineSheet& sheet);
