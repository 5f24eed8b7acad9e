// records/sheet_sections.h: the optional sections of an engine sheet, each described once by a
// function over its fields that the reading, the writing and the checks all walk.
//
// A section is one row of SHEET_SECTIONS; a field is one line of its section's function
// ("f.number("offset", c.offset, ANY_LENGTH)"), so that a new field or section is one line or
// one row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/engine_sheet.h"

constexpr int SHEET_VERSION = 1; // the version this program reads and writes

// The values a number may take: from lo to hi, each end in or out.
struct Bounds {
    double lo, hi;
    bool lo_in = true, hi_in = true;
    bool contains(double v) const {
        return (lo_in ? v >= lo : v > lo) && (hi_in ? v <= hi : v < hi);
    }
    std::string text() const; // "from -90 to 90", "greater than 0"
};

extern const Bounds ANY_NUMBER;   // any finite number
extern const Bounds POSITIVE;     // greater than zero
extern const Bounds NOT_NEGATIVE; // zero or more
extern const Bounds ARM_ANGLE;    // a lifting-arm angle from mid gear, -90 to 90 degrees

// What walks a section's fields: the reader fills them from the file, the writer writes them.
// A field's key is its name in the file; each call names one field.
struct SheetFields {
    virtual ~SheetFields() = default;
    virtual void number(const char* key, double& value, const Bounds& bounds) = 0;
    virtual void optional_number(const char* key, std::optional<double>& value,
                                 const Bounds& bounds) = 0;
    virtual void optional_count(const char* key, std::optional<int>& value, int lo, int hi) = 0;
    virtual void notches(const char* key, std::vector<SheetNotch>& value) = 0;
    // A word from a short list ("psi", "bar", "kPa").
    virtual void optional_word(const char* key, std::optional<std::string>& value,
                               std::span<const char* const> words) = 0;
};

// One section of an engine: its key, whether an engine has it, and its fields (made present
// first when the reader asks for them).
struct SheetSection {
    const char* key;
    bool (*present)(const EngineSheet&);
    void (*fields)(SheetFields&, EngineSheet&);
};
extern const std::span<const SheetSection> SHEET_SECTIONS;

// The keys an engine of a sheet may hold, for the message of an unknown one.
std::string engine_keys_text();

// Faults between the fields of one engine (an offset the crank cannot reach dead centre with,
// a notch outside the reverser's range), each as the field's place under the engine
// ("cylinder.offset") and what is wrong.
struct SheetFault {
    std::string place;
    std::string what;
};
std::vector<SheetFault> sheet_faults(const EngineSheet& sheet);

// Whether the sheet holds more than the name and the 24 numbers.
bool has_extras(const EngineSheet& sheet);

// The names of the extras the sheet holds ("note, cylinder, reverser"), for a path that keeps
// the 24 numbers only.
std::string extras_text(const EngineSheet& sheet);
