// records/engine_name.h: the one rule for a stored engine's name, its printable form, and how an
// engine is chosen by name: the dialogues' four characters, the batch commands' full name or
// unique prefix.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/state.h"

constexpr int LOAD_MATCH_LENGTH = 4; // characters the load command compares

// Where a name comes from, for the one rule below.
enum class NameOrigin {
    STORED, // a record's name as it may stand in the file: what the import takes back
    NEW,    // a name given for a new record on the command line (tune --store, records rename)
};

// What is wrong with name, or "" when it will do. A STORED name has at most 29 bytes and no NUL
// byte (which would end it): every such name the export writes and the import takes back byte
// for byte. A NEW name is in addition 1 to 29 bytes of UTF-8 text without control characters
// (C0, DEL, C1), so that it can be typed, shown and exported as it is.
std::string engine_name_fault(const std::string& name, NameOrigin origin);

// True when name is UTF-8 text throughout.
bool is_utf8(const std::string& name);
// Length of the UTF-8 sequence that begins at name[k], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF are not UTF-8).
size_t utf8_sequence_length(const std::string& name, size_t k);

// The name as a terminal may show it: backslash, control characters (C0, DEL, C1), the
// invisible characters that reorder or break text (U+202E, U+2028, U+200B...) and bytes that are
// not UTF-8 escaped (\\, \t, \n, \r, \x1b, \u0085, \u202e, \xff); anything else as it is.
std::string printable_name(const std::string& name);

// True when stored agrees with name as the load command compares them (strncmp over
// LOAD_MATCH_LENGTH, case-sensitive).
bool agrees_for_load(const char* stored, const char* name);

// Index of the first record whose name agrees with name for the load command, or -1.
int find_engine_for_load(const std::vector<EngineRecord>& records, const char* name);

// The batch commands' choice among stored names, fed one name at a time in file order: the
// first name equal to the one asked for wins; else the one name that begins with it; else,
// when none begins with it, the one name that agrees in its first four characters. Two or more
// where the choice falls make it ambiguous.
struct EngineChoice {
    std::string asked;
    long exact = -1;               // first record with exactly the asked name
    std::vector<size_t> beginning; // records whose names begin with a non-empty asked name
    std::vector<std::string> beginning_names;
    std::vector<size_t> agreeing; // records agreeing for the load command, in file order
    std::vector<std::string> agreeing_names;

    explicit EngineChoice(std::string name) : asked(std::move(name)) {}
    // Takes record k's name; false once the exact name is found (nothing can change then).
    bool consider(size_t k, const char* stored);
    // The same for record k's bytes as stored, compared where they lie.
    bool consider_record(size_t k, const unsigned char* record);
    // Where the choice falls short of the exact name: the names beginning with the asked one,
    // else those agreeing in four characters.
    bool by_prefix() const { return !beginning.empty(); }
    const std::vector<size_t>& candidates() const { return by_prefix() ? beginning : agreeing; }
    const std::vector<std::string>& candidate_names() const {
        return by_prefix() ? beginning_names : agreeing_names;
    }
    // The record chosen, or -1 when none or ambiguous.
    long chosen() const;
    bool ambiguous() const { return exact < 0 && candidates().size() > 1; }
};

// What the load command compares of a name: its first LOAD_MATCH_LENGTH bytes, or the whole
// name and its terminator when it is shorter. Two names agree for the load command exactly
// when their keys are equal, so a hash of keys finds the record a name would load.
std::string load_key(const std::string& name);

// The stored names near a mistyped one, in file order: those that agree with it for the load
// command, that begin it or begin with it, or that differ from it by at most NEAR_EDITS
// characters (inserted, removed or changed).
constexpr size_t NEAR_EDITS = 2;
std::vector<std::string> near_names(const std::vector<std::string>& stored,
                                    const std::string& name);
