// records/engines_json.h: the engines file ({"engines": [{"name", "dimensions"}, ...]}):
// read with every fault placed and positioned, and written from stored records.
//
// A name is written as JSON text; a byte of it that is not part of UTF-8 is written as the
// escape \udcXX (XX the byte: a lone low surrogate stands for no character, so it cannot be
// mistaken for one), which the reading turns back into the byte.
#pragma once

#include <string>
#include <vector>

#include "core/engine_sheet.h"
#include "core/state.h"

// One engine of an engines file: its name and dimensions, and the whole sheet of it (the name
// and dimensions again in sheet.engine, and the sections the file gives).
struct ImportedEngine {
    std::string name;
    DimensionSet dimensions;
    EngineSheet sheet;
};

// What a file of engines holds: whole sheets, or only the sections of stored engines (whose
// dimensions live in the data file; such a file may list no engine).
enum class SheetKind { ENGINES, SECTIONS };

// Reads the text of an engines file, which is an engine sheet: {"version": 1, "engines":
// [{"name", "dimensions", and optionally "note", "units", "lifting_arm_range_deg" and the
// sections of records/sheet_sections.h}]}; a file without a version is of version 1. On
// failure returns false with every fault in faults, in the order of the text, each as
// "label:line:column: place: what is wrong".
bool parse_engines_json(const std::string& text, const std::string& label,
                        std::vector<ImportedEngine>& engines, std::vector<std::string>& faults,
                        SheetKind kind = SheetKind::ENGINES);

// How sheets are written: whole, or the sections of stored engines only; and whether the
// version is written when no engine holds more than its name and dimensions.
struct SheetForm {
    bool dimensions = true;
    bool version_always = false;
};

// The sheet of these engines, in their order. On failure (a dimension that is not a finite
// number) returns false with one line per fault; numbers are the engines' numbers in the data
// file, for the messages (empty: their places in the list).
bool sheets_json(const std::vector<EngineSheet>& sheets, const std::vector<int>& numbers,
                 const SheetForm& form, std::string& text, std::vector<std::string>& faults);

// The engines file of these records, in their order, names and dimensions only. On failure
// (a dimension that is not a finite number) returns false with one line per fault; numbers
// are the records' numbers in the data file, for the messages.
bool engines_json(const std::vector<EngineRecord>& records, const std::vector<int>& numbers,
                  std::string& text, std::vector<std::string>& faults);

// True when text is one JSON value as the JSON library reads it (RFC 8259; a byte order mark
// may come first), the name escape \udc80 to \udcff allowed as well.
bool is_well_formed_json(const std::string& text);

// The double a JSON number literal stands for, as the JSON library gives it (an integer
// literal -0 is +0). The literal must be well formed.
double json_number_value(const char* first, const char* last);
