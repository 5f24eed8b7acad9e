// records/engine_name.cpp: the rule for a stored name, its printable form and the choice of an
// engine by name. Needs nothing but the record layout of core/state.h.
#include "records/engine_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void append_code(std::string& out, const char* form, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, form, value);
    out += text;
}

// The first control character of name (C0, DEL, or C1 as UTF-8), as its byte position, or npos.
size_t first_control(const std::string& name, unsigned& code) {
    // A C1 character is the byte C2 followed by 80 to 9F, and that second byte is also its code:
    // C2 85 is U+0085, reported at the position of the C2. The test looks only for a second byte
    // below A0, so it is exact only on text already known to be UTF-8.
    for (size_t k = 0; k < name.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(name[k]);
        bool c1 =
            c == 0xC2 && k + 1 < name.size() && static_cast<unsigned char>(name[k + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            code = c1 ? static_cast<unsigned char>(name[k + 1]) : c;
            return k;
        }
    }
    return std::string::npos;
}

// Length is counted in bytes before escaping: 40 bytes are shown whole, 41 are cut to 36 and
// "...". A cut inside a multi-byte character leaves its first bytes to be shown as \x escapes.
std::string shortened(const std::string& name) {
    return printable_name(name.size() > 40 ? name.substr(0, 36) : name) +
           (name.size() > 40 ? "..." : "");
}

} // namespace

size_t utf8_sequence_length(const std::string& name, size_t k) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(name[i]); };
    unsigned char c = byte(k);
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so all of
    // these get length 0.
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // The size test must come before the loop, which reads up to length - 1 bytes past k.
    if (length == 0 || c > 0xF4 || k + length > name.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(k + i) & 0xC0) != 0x80) return 0;
    // For these four lead bytes the second byte settles the range. After E0, for example, a second
    // byte below A0 gives a value under 0x800, which fits in two bytes.
    unsigned char second = byte(k + 1);
    if (c == 0xE0 && second < 0xA0) return 0;  // overlong
    if (c == 0xED && second >= 0xA0) return 0; // a surrogate
    if (c == 0xF0 && second < 0x90) return 0;  // overlong
    if (c == 0xF4 && second >= 0x90) return 0; // past U+10FFFF
    return length;
}

// The first fault found is the one reported. Length and NUL are checked for both origins; the
// UTF-8 test has to precede the search for control characters, which relies on well-formed
// sequences.
std::string engine_name_fault(const std::string& name, NameOrigin origin) {
    const bool fresh = origin == NameOrigin::NEW;
    const char* rule = fresh ? "; a new engine name has 1 to 29 characters" : "";
    if (name.size() > ENGINE_NAME_SIZE - 1)
        return "the name \"" + shortened(name) + "\" is " + std::to_string(name.size()) +
               " bytes long" + (fresh ? rule : "; a name holds at most 29");
    if (fresh && name.empty()) return std::string("the name is empty") + rule;
    // A std::string can carry a NUL inside it, but a stored name would end there. Positions in the
    // messages count from 1, hence the + 1.
    size_t nul = name.find('\0');
    if (nul != std::string::npos)
        return "the name holds the control character U+0000 at byte " + std::to_string(nul + 1);
    if (!fresh) return "";
    if (!is_utf8(name))
        return "the name \"" + shortened(name) +
               "\" is not UTF-8 text, as a new engine name must be";
    unsigned code = 0;
    size_t at = first_control(name, code);
    if (at == std::string::npos) return "";
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return std::string("the name holds the control character ") + text + " at byte " +
           std::to_string(at + 1) + "; a new engine name holds no control characters";
}

// Each step moves by a whole sequence, so k stands at the start of a character. An empty name
// passes.
bool is_utf8(const std::string& name) {
    for (size_t k = 0; k < name.size();) {
        size_t length = utf8_sequence_length(name, k);
        if (length == 0) return false;
        k += length;
    }
    return true;
}

namespace {
// Characters that show nothing themselves but reorder, join or break the text around them
// (Unicode's format characters and the line and paragraph separators): a name holding them
// could print as another name, or break a listing's lines.
struct CodeRange {
    char32_t first, last;
};
constexpr CodeRange INVISIBLE_CODES[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C},   {0x180E, 0x180E},   {0x200B, 0x200F},
    {0x2028, 0x202E}, {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// The code point of the UTF-8 sequence of length bytes at name[k].
char32_t code_point(const std::string& name, size_t k, size_t length) {
    const unsigned char lead = static_cast<unsigned char>(name[k]);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(name[k + i]) & 0x3F);
    return code;
}

bool is_invisible(char32_t code) {
    for (const CodeRange& r : INVISIBLE_CODES)
        if (code >= r.first && code <= r.last) return true;
    return false;
}
} // namespace

std::string printable_name(const std::string& name) {
    bool plain = true; // printable ASCII and no backslash: most names, shown as they are
    for (char c : name)
        plain = plain && c >= 0x20 && c < 0x7F && c != '\\';
    if (plain) return name;
    std::string out;
    for (size_t k = 0; k < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[k]);
        size_t length = utf8_sequence_length(name, k);
        if (length == 0) {
            append_code(out, "\\x%02x", c);
            ++k;
            continue;
        }
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            append_code(out, "\\x%02x", c);
        } else if (c == 0xC2 && static_cast<unsigned char>(name[k + 1]) < 0xA0) {
            append_code(out, "\\u%04x", static_cast<unsigned char>(name[k + 1]));
        } else if (length > 1 && is_invisible(code_point(name, k, length))) {
            const auto code = static_cast<unsigned>(code_point(name, k, length));
            append_code(out, code > 0xFFFF ? "\\U%08x" : "\\u%04x", code);
        } else {
            out.append(name, k, length);
        }
        k += length;
    }
    return out;
}

// The comparison also ends at a terminator: "King" agrees with "Kings", but "Kin" does not agree
// with "King".
bool agrees_for_load(const char* stored, const char* name) {
    return std::strncmp(stored, name, LOAD_MATCH_LENGTH) == 0;
}

int find_engine_for_load(const std::vector<EngineRecord>& records, const char* name) {
    for (size_t k = 0; k < records.size(); ++k)
        if (agrees_for_load(records[k].name, name)) return static_cast<int>(k);
    return -1;
}

std::string load_key(const std::string& name) {
    size_t end = name.find('\0');
    size_t length = end == std::string::npos ? name.size() : end;
    if (length >= LOAD_MATCH_LENGTH) return name.substr(0, LOAD_MATCH_LENGTH);
    return name.substr(0, length) + '\0';
}

bool EngineChoice::consider(size_t k, const char* stored) {
    if (asked == stored) {
        exact = static_cast<long>(k);
        return false;
    }
    if (!asked.empty() && std::strncmp(stored, asked.c_str(), asked.size()) == 0) {
        beginning.push_back(k);
        beginning_names.emplace_back(stored);
    }
    if (agrees_for_load(stored, asked.c_str())) {
        agreeing.push_back(k);
        agreeing_names.emplace_back(stored);
    }
    return true;
}

bool EngineChoice::consider_record(size_t k, const unsigned char* record) {
    // NOTE: memcmp over the asked name and its terminator is strcmp against the stored name
    // (which ends at byte 29 at the latest); a name that begins with the asked one or agrees
    // with it in four characters shares its first min(4, length) bytes (the empty name: its
    // terminator).
    const size_t length = asked.size();
    const bool may_equal =
        length < ENGINE_NAME_SIZE - 1
            ? std::memcmp(record, asked.c_str(), length + 1) == 0
            : length == ENGINE_NAME_SIZE - 1 && std::memcmp(record, asked.data(), length) == 0;
    const size_t key = length == 0 ? 1 : std::min<size_t>(LOAD_MATCH_LENGTH, length);
    if (!may_equal && std::memcmp(record, asked.c_str(), key) != 0) return true;
    char stored[ENGINE_NAME_SIZE];
    std::memcpy(stored, record, ENGINE_NAME_SIZE);
    stored[ENGINE_NAME_SIZE - 1] = '\0';
    return consider(k, stored);
}

long EngineChoice::chosen() const {
    if (exact >= 0) return exact;
    return candidates().size() == 1 ? static_cast<long>(candidates().front()) : -1;
}

namespace {

// Levenshtein distance, stopping early once it must exceed limit (limit + 1 then).
size_t edit_distance(const std::string& a, const std::string& b, size_t limit) {
    const size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    if (gap > limit) return limit + 1;
    std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        size_t least = next[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] != b[j - 1])});
            least = std::min(least, next[j]);
        }
        if (least > limit) return limit + 1;
        row.swap(next);
    }
    return row[b.size()];
}

bool begins_with(const std::string& text, const std::string& start) {
    return !start.empty() && text.compare(0, start.size(), start) == 0;
}

} // namespace

std::vector<std::string> near_names(const std::vector<std::string>& stored,
                                    const std::string& name) {
    std::vector<std::string> near;
    for (const std::string& s : stored)
        if (agrees_for_load(s.c_str(), name.c_str()) || begins_with(name, s) ||
            begins_with(s, name) || edit_distance(s, name, NEAR_EDITS) <= NEAR_EDITS)
            near.push_back(s);
    return near;
}
