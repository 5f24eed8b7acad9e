// records/engines_json.cpp: the engines file, read in two passes over its text (is it JSON at
// all; then the engines, with the place and position of each fault) and written through the
// JSON library. Needs nlohmann/json (the texts of syntax errors, the writing) and the name
// rule of records/engine_name.
//
// NOTE: the text is walked where it lies: no tree of it is built and no position is kept but
// those of the faults, so that a file of 100,000 engines takes little more than its own size.
#include "records/engines_json.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <locale.h>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

#include "records/engine_name.h"
#include "records/sheet_sections.h"

namespace {

constexpr int PLACE_DEPTH = 8;          // keys that repeat deeper than this are not looked for
constexpr size_t MEMBERS_EXPECTED = 32; // room for an engine's 24 dimensions at once
constexpr size_t ENDS_DEPTH = 3;        // containers whose ends the check of form keeps: the file,
                                        // the list, the engines and their dimensions

// The check of is_well_formed_json; also keeps where the shallow containers end, when asked.
bool check_form(const std::string& text, std::vector<std::pair<size_t, size_t>>* ends);

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hex digits at text[i]; -1 when they are not.
long hex4(const std::string& text, size_t i) {
    if (i + 4 > text.size()) return -1;
    long value = 0;
    for (size_t k = 0; k < 4; ++k) {
        int digit = hex_digit(text[i + k]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool is_high_surrogate(long code) {
    return code >= 0xD800 && code <= 0xDBFF;
}
bool is_low_surrogate(long code) {
    return code >= 0xDC00 && code <= 0xDFFF;
}
bool is_name_byte_escape(long code) {
    return code >= 0xDC80 && code <= 0xDCFF;
}

size_t after_byte_order_mark(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// [SECTION] Well-formed text

// Checks the string literal at text[i] and moves i past it.
bool scan_string(const std::string& text, size_t& i) {
    ++i;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') { // most of any text
            ++i;
            continue;
        }
        if (c == '"') {
            ++i;
            return true;
        }
        if (c < 0x20) return false;
        if (c != '\\') {
            size_t length = utf8_sequence_length(text, i);
            if (length == 0) return false;
            i += length;
            continue;
        }
        if (i + 1 >= text.size()) return false;
        char e = text[i + 1];
        if (std::strchr("\"\\/bfnrt", e) != nullptr && e != '\0') {
            i += 2;
            continue;
        }
        long code = e == 'u' ? hex4(text, i + 2) : -1;
        if (code < 0) return false;
        i += 6;
        if (is_high_surrogate(code)) {
            long low = text.compare(i, 2, "\\u") == 0 ? hex4(text, i + 2) : -1;
            if (!is_low_surrogate(low)) return false;
            i += 6;
        } else if (is_low_surrogate(code) && !is_name_byte_escape(code)) {
            return false;
        }
    }
    return false;
}

bool is_digit(const std::string& text, size_t i) {
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

// Checks the number literal at text[i] and moves i past it; a number too large for a double
// is not taken, as the JSON library does not take it.
bool scan_number(const std::string& text, size_t& i) {
    size_t first = i;
    if (text[i] == '-') ++i;
    if (!is_digit(text, i)) return false;
    if (text[i] == '0')
        ++i;
    else
        while (is_digit(text, i))
            ++i;
    bool plain = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!is_digit(text, i)) return false;
        while (is_digit(text, i))
            ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain = false;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!is_digit(text, i)) return false;
        while (is_digit(text, i))
            ++i;
    }
    // only a long literal or one with an exponent can reach past the largest double
    if (plain && i - first < 300) return true;
    return std::isfinite(json_number_value(text.data() + first, text.data() + i));
}

bool scan_scalar(const std::string& text, size_t& i) {
    char c = text[i];
    if (c == '"') return scan_string(text, i);
    if (c == '-' || (c >= '0' && c <= '9')) return scan_number(text, i);
    for (const char* word : {"true", "false", "null"})
        if (text.compare(i, std::strlen(word), word) == 0) {
            i += std::strlen(word);
            return true;
        }
    return false;
}

void skip_blanks(const std::string& text, size_t& i) {
    while (i < text.size() && is_blank(text[i]))
        ++i;
}

// After '{' or ',' in an object: a key and its colon.
bool scan_key(const std::string& text, size_t& i) {
    skip_blanks(text, i);
    if (i >= text.size() || text[i] != '"' || !scan_string(text, i)) return false;
    skip_blanks(text, i);
    if (i >= text.size() || text[i] != ':') return false;
    ++i;
    return true;
}

// [SECTION] Walking well-formed text

// The end of the string literal at text[i]: the first quote after it that no odd run of
// backslashes escapes.
size_t string_end(const std::string& text, size_t i) {
    const char* data = text.data();
    for (++i;;) {
        const char* quote = static_cast<const char*>(std::memchr(data + i, '"', text.size() - i));
        size_t at = static_cast<size_t>(quote - data);
        size_t backslashes = 0;
        while (at - backslashes > i && data[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0) return at + 1;
        i = at + 1;
    }
}

// The end of a number or a literal at text[i].
size_t scalar_end(const std::string& text, size_t i) {
    while (i < text.size()) {
        char c = text[i];
        if (c == ',' || c == ']' || c == '}' || is_blank(c)) break;
        ++i;
    }
    return i;
}

// The end of the value at text[i], walked. NOTE: iterative, so that deep nesting cannot
// exhaust the stack.
size_t walk_value(const std::string& text, size_t i) {
    int depth = 0;
    do {
        char c = text[i];
        if (c == '"') {
            i = string_end(text, i);
        } else if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            --depth;
            ++i;
        } else if (is_blank(c) || c == ',' || c == ':') {
            ++i;
        } else {
            i = scalar_end(text, i);
        }
    } while (depth > 0);
    return i;
}

void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The bytes of the string literal at text[i]; \udc80 to \udcff give the byte 80 to ff.
std::string decode_string(const std::string& text, size_t i) {
    std::string out;
    for (++i; text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        char e = text[++i];
        const char* plain = std::strchr("\"\\/bfnrt", e);
        if (e != 'u') {
            out += "\"\\/\b\f\n\r\t"[plain - "\"\\/bfnrt"];
            continue;
        }
        long code = hex4(text, i + 1);
        i += 4;
        if (is_high_surrogate(code)) {
            long low = hex4(text, i + 3);
            i += 6;
            long pair = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            append_utf8(out, static_cast<unsigned long>(pair));
        } else if (is_name_byte_escape(code)) {
            out += static_cast<char>(code - 0xDC00);
        } else {
            append_utf8(out, static_cast<unsigned long>(code));
        }
    }
    return out;
}

// A member of an object: its key, where the key and the value begin.
struct Member {
    std::string_view key; // into the text, or into the decoded keys of a key with escapes
    size_t key_at;
    size_t value_at;
};

// Well-formed text and where its shallow containers end, found by the check of its form, so
// that walking past an engine or the list of them takes one look.
struct JsonText {
    const std::string& text;
    std::vector<std::pair<size_t, size_t>> ends; // start and end of containers, by start
    mutable std::deque<std::string> decoded;     // keys that hold escapes, decoded

    size_t value_end(size_t i) const {
        if (text[i] != '{' && text[i] != '[')
            return text[i] == '"' ? string_end(text, i) : scalar_end(text, i);
        auto known = std::lower_bound(ends.begin(), ends.end(), std::make_pair(i, size_t{0}));
        if (known != ends.end() && known->first == i) return known->second;
        return walk_value(text, i);
    }
    std::vector<Member> members_of(size_t i) const;
    template <typename Visit> size_t each_element(size_t i, Visit visit) const;
};

// The members of the object at text[i], in the order of the text.
std::vector<Member> JsonText::members_of(size_t i) const {
    std::vector<Member> members;
    members.reserve(MEMBERS_EXPECTED);
    ++i;
    skip_blanks(text, i);
    while (text[i] != '}') {
        skip_blanks(text, i);
        Member m;
        m.key_at = i;
        size_t end = string_end(text, i);
        if (std::memchr(text.data() + i, '\\', end - i) == nullptr)
            m.key = std::string_view(text.data() + i + 1, end - i - 2);
        else
            m.key = decoded.emplace_back(decode_string(text, i));
        i = end;
        skip_blanks(text, i);
        ++i; // ':'
        skip_blanks(text, i);
        m.value_at = i;
        i = value_end(i);
        skip_blanks(text, i);
        if (text[i] == ',') ++i;
        members.push_back(std::move(m));
    }
    return members;
}

// Calls visit(offset, index) for each element of the array at text[i]; returns their count.
template <typename Visit> size_t JsonText::each_element(size_t i, Visit visit) const {
    size_t count = 0;
    ++i;
    skip_blanks(text, i);
    while (text[i] != ']') {
        visit(i, count++);
        i = value_end(i);
        skip_blanks(text, i);
        if (text[i] == ',') ++i;
        skip_blanks(text, i);
    }
    return count;
}

const char* type_word(char first) {
    switch (first) {
    case 'n':
        return "null";
    case 't':
    case 'f':
        return "true or false";
    case '"':
        return "a string";
    case '[':
        return "a list";
    case '{':
        return "an object";
    default:
        return "a number";
    }
}

bool is_number_at(const std::string& text, size_t i) {
    return text[i] == '-' || (text[i] >= '0' && text[i] <= '9');
}

double number_at(const std::string& text, size_t i) {
    size_t end = scalar_end(text, i);
    return json_number_value(text.data() + i, text.data() + end);
}

// [SECTION] Places

bool is_identifier(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

std::string member_place(const std::string& parent, std::string_view key) {
    if (is_identifier(key))
        return parent.empty() ? std::string(key) : parent + "." + std::string(key);
    return parent + "[" +
           nlohmann::json(std::string(key))
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           "]";
}

constexpr size_t NO_INDEX = static_cast<size_t>(-1);

// Where a value lies in the file ("engines[0].dimensions.stroke"), as a chain of members and
// elements up to the file itself; spelt out only for a fault.
struct Place {
    const Place* parent = nullptr; // nullptr: the file itself
    std::string_view key;          // a member's key, or
    size_t index = NO_INDEX;       // an element's index

    std::string text() const {
        if (parent == nullptr) return "";
        std::string up = parent->text();
        if (index != NO_INDEX) return up + "[" + std::to_string(index) + "]";
        return member_place(up, key);
    }
    Place member(std::string_view name) const { return {this, name, NO_INDEX}; }
    Place element(size_t k) const { return {this, {}, k}; }
};

// The field names as views, compared without a search for their end.
const std::string_view* dimension_views() {
    static const auto views = [] {
        std::array<std::string_view, DIMENSION_COUNT> v;
        for (int k = 0; k < DIMENSION_COUNT; ++k)
            v[static_cast<size_t>(k)] = DIMENSIONS[k].name;
        return v;
    }();
    return views.data();
}

// [SECTION] Checking an engines file

using namespace std::string_view_literals;

struct Fault {
    size_t at; // offset in the text
    std::string place;
    std::string what;
};

// The members of one object as the JSON library keeps them: each key once, with the first
// place of its key and the value of its last appearance. The keys that appear again are faults.
struct ObjectMembers {
    std::vector<Member> distinct;
    std::vector<Member> earlier; // values shadowed by a later one of the same key
    const Member* find(std::string_view key) const {
        for (const Member& m : distinct)
            if (m.key == key) return &m;
        return nullptr;
    }
};

// Length and end bytes of a key in one word: keys that differ there differ.
uint64_t signature_of(std::string_view key) {
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, key.data(), std::min<size_t>(key.size(), 8));
    if (key.size() > 8) std::memcpy(&tail, key.data() + key.size() - 8, 8);
    return (head ^ (tail * 0x9E3779B97F4A7C15u)) + key.size();
}

struct Checker {
    const JsonText& json;
    const std::string& text;
    std::vector<Fault> faults;
    std::vector<uint64_t> signatures; // of one object's distinct keys, while it is read
    bool dimensions_required = true;  // false for the sections of stored engines
    std::unordered_map<std::string, size_t> field_at; // one engine's fields read, by place

    void fault(size_t at, const Place& place, std::string what) {
        faults.push_back({at, place.text(), std::move(what)});
    }

    // The keys of the object at text[i] that appear twice, and the object's members.
    ObjectMembers object(size_t i, const Place& place, int depth) {
        ObjectMembers o;
        o.distinct = json.members_of(i);
        size_t kept = 0; // the distinct members so far, at the front
        signatures.clear();
        for (size_t next = 0; next < o.distinct.size(); ++next) {
            const Member m = o.distinct[next];
            const uint64_t signature = signature_of(m.key);
            size_t same = 0;
            while (same < kept && (signatures[same] != signature || o.distinct[same].key != m.key))
                ++same;
            if (same == kept) {
                o.distinct[kept++] = m;
                signatures.push_back(signature);
                continue;
            }
            Member& first = o.distinct[same];
            fault(m.key_at, place.member(m.key), "the field appears twice in its object");
            o.earlier.push_back(first);
            first.value_at = m.value_at; // the last value counts; the first key is its place
        }
        o.distinct.resize(kept);
        for (const Member& shadowed : o.earlier)
            repeats(shadowed.value_at, place.member(shadowed.key), depth + 1);
        return o;
    }

    // Keys that appear twice anywhere in a value the engines do not use.
    void repeats(size_t i, const Place& place, int depth) {
        if (depth >= PLACE_DEPTH) return;
        if (text[i] == '{') {
            ObjectMembers o = object(i, place, depth);
            for (const Member& m : o.distinct)
                repeats(m.value_at, place.member(m.key), depth + 1);
        } else if (text[i] == '[') {
            json.each_element(
                i, [&](size_t at, size_t index) { repeats(at, place.element(index), depth + 1); });
        }
    }

    int dimension_of(std::string_view key, int expected) const;
    void dimensions(size_t i, const Place& place, int depth, DimensionSet& out);
    void missing_dimensions(size_t i, const Place& place, const bool given[DIMENSION_COUNT]);
    std::optional<SheetReverser> range(const Member& m, const Place& place, int depth);
    bool bounded_number(const Member& m, const Place& place, int depth, const Bounds& bounds,
                        double& value, const std::string& field);
    bool text_field(const Member& m, const Place& place, int depth, const char* what,
                    std::string& out);
    void notch_list(const Member& m, const Place& place, int depth, std::vector<SheetNotch>& out,
                    const std::string& prefix);
    bool engine(size_t i, const Place& place, int depth, ImportedEngine& out, size_t& name_at);
    void version(const Member& m);
    void engines(size_t root, std::vector<ImportedEngine>& out);
    std::string number_text(size_t i) const { return text.substr(i, scalar_end(text, i) - i); }
};

// The index of the dimension named key, or -1; expected is tried first, since the dimensions
// mostly come in their own order.
int Checker::dimension_of(std::string_view key, int expected) const {
    const std::string_view* names = dimension_views();
    if (expected < DIMENSION_COUNT && key == names[expected]) return expected;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        if (key == names[k]) return k;
    return -1;
}

void Checker::dimensions(size_t i, const Place& place, int depth, DimensionSet& out) {
    if (text[i] != '{') {
        fault(i, place,
              "must be an object of the " + std::to_string(DIMENSION_COUNT) + " dimensions, not " +
                  type_word(text[i]));
        repeats(i, place, depth);
        return;
    }
    ObjectMembers o = object(i, place, depth);
    bool given[DIMENSION_COUNT] = {};
    int expected = 0;
    for (const Member& m : o.distinct) {
        int k = dimension_of(m.key, expected);
        if (k < 0) {
            fault(m.key_at, place.member(m.key),
                  "unknown dimension \"" + printable_name(std::string(m.key)) + "\"");
            repeats(m.value_at, place.member(m.key), depth + 1);
            continue;
        }
        given[k] = true;
        expected = k + 1;
        if (!is_number_at(text, m.value_at)) {
            fault(m.value_at, place.member(m.key),
                  std::string("must be a number, not ") + type_word(text[m.value_at]));
            repeats(m.value_at, place.member(m.key), depth + 1);
            continue;
        }
        dimension(out, k) = number_at(text, m.value_at);
    }
    missing_dimensions(i, place, given);
}

void Checker::missing_dimensions(size_t i, const Place& place, const bool given[DIMENSION_COUNT]) {
    int count = 0;
    for (int k = 0; k < DIMENSION_COUNT; ++k)
        count += !given[k];
    if (count == 0) return;
    std::string missing, present;
    for (int k = 0; k < DIMENSION_COUNT; ++k) {
        std::string& list = given[k] ? present : missing;
        list += std::string(list.empty() ? "" : ", ") + DIMENSIONS[k].name;
    }
    if (count == 1)
        fault(i, place, "the dimension " + missing + " is missing");
    else if (count == DIMENSION_COUNT)
        fault(i, place, "all " + std::to_string(DIMENSION_COUNT) + " dimensions are missing");
    else if (count > DIMENSION_COUNT / 2)
        fault(i, place,
              std::to_string(count) + " of the " + std::to_string(DIMENSION_COUNT) +
                  " dimensions are missing: only " + present + " given");
    else
        fault(i, place, std::to_string(count) + " dimensions are missing: " + missing);
}

std::optional<SheetReverser> Checker::range(const Member& m, const Place& place, int depth) {
    bool good = text[m.value_at] == '[';
    std::vector<double> angles;
    size_t count = good ? json.each_element(m.value_at,
                                            [&](size_t at, size_t) {
                                                good = good && is_number_at(text, at);
                                                if (good) angles.push_back(number_at(text, at));
                                            })
                        : 0;
    repeats(m.value_at, place, depth);
    if (!good || count != 2) {
        fault(m.value_at, place, "the range must be a list of two angles in degrees");
        return std::nullopt;
    }
    SheetReverser r;
    r.back_deg = angles[0];
    r.forward_deg = angles[1];
    return r;
}

// Reads one section's fields from its object in the file; what it does not ask for is unknown.
struct SectionReader final : SheetFields {
    Checker& c;
    const Place& place; // the section's
    size_t object_at;
    int depth;
    ObjectMembers o;
    std::vector<bool> used;
    std::string keys;   // the fields asked for, for the message of an unknown one
    std::string prefix; // the section's place under the engine, for the faults between fields

    SectionReader(Checker& checker, size_t i, const Place& p, int d, std::string under)
        : c(checker), place(p), object_at(i), depth(d), o(checker.object(i, p, d)),
          used(o.distinct.size()), prefix(std::move(under)) {}

    const Member* take(const char* key) {
        keys += (keys.empty() ? "" : ", ") + std::string(key);
        for (size_t k = 0; k < o.distinct.size(); ++k)
            if (o.distinct[k].key == key) {
                used[k] = true;
                return &o.distinct[k];
            }
        return nullptr;
    }
    bool read(const char* key, double& value, const Bounds& bounds) {
        const Member* m = take(key);
        if (m == nullptr) return false;
        return c.bounded_number(*m, place.member(m->key), depth + 1, bounds, value,
                                prefix + "." + key);
    }
    void number(const char* key, double& value, const Bounds& bounds) override {
        read(key, value, bounds);
    }
    void optional_number(const char* key, std::optional<double>& value,
                         const Bounds& bounds) override {
        double v = 0;
        if (read(key, v, bounds)) value = v;
    }
    void optional_count(const char* key, std::optional<int>& value, int lo, int hi) override {
        const Member* m = take(key);
        if (m == nullptr) return;
        double v = 0;
        const Bounds bounds{double(lo), double(hi)};
        if (!c.bounded_number(*m, place.member(m->key), depth + 1, bounds, v, prefix + "." + key))
            return;
        if (v != std::floor(v)) {
            c.fault(m->value_at, place.member(m->key), "must be a whole number");
            return;
        }
        value = static_cast<int>(v);
    }
    void notches(const char* key, std::vector<SheetNotch>& value) override {
        const Member* m = take(key);
        if (m != nullptr) c.notch_list(*m, place.member(m->key), depth + 1, value, prefix);
    }
    void optional_word(const char* key, std::optional<std::string>& value,
                       std::span<const char* const> words) override {
        const Member* m = take(key);
        if (m == nullptr) return;
        std::string list;
        for (const char* w : words)
            list += (list.empty() ? "" : ", ") + std::string(w);
        std::string word;
        if (!c.text_field(*m, place.member(m->key), depth + 1, key, word)) return;
        for (const char* w : words)
            if (word == w) {
                value = word;
                return;
            }
        c.fault(m->value_at, place.member(m->key),
                "must be one of " + list + ", not \"" + printable_name(word) + "\"");
    }
    void finish(const char* what) {
        for (size_t k = 0; k < o.distinct.size(); ++k) {
            if (used[k]) continue;
            const Member& m = o.distinct[k];
            c.fault(m.key_at, place.member(m.key),
                    "unknown field \"" + printable_name(std::string(m.key)) + "\" (" + what +
                        " has " + keys + ")");
            c.repeats(m.value_at, place.member(m.key), depth + 1);
        }
    }
};

bool Checker::bounded_number(const Member& m, const Place& place, int depth, const Bounds& bounds,
                             double& value, const std::string& field) {
    if (!is_number_at(text, m.value_at)) {
        fault(m.value_at, place,
              std::string("must be a number, not ") + type_word(text[m.value_at]));
        repeats(m.value_at, place, depth);
        return false;
    }
    double v = number_at(text, m.value_at);
    if (!bounds.contains(v)) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", v);
        fault(m.value_at, place, "must be " + bounds.text() + ", not " + shown);
        return false;
    }
    value = v;
    field_at[field] = m.value_at;
    return true;
}

// A text field (a note, a notch's name): a string of UTF-8 text.
bool Checker::text_field(const Member& m, const Place& place, int depth, const char* what,
                         std::string& out) {
    char first = text[m.value_at];
    if (first != '"') {
        fault(m.value_at, place, std::string(what) + " must be a string, not " + type_word(first));
        repeats(m.value_at, place, depth);
        return false;
    }
    std::string decoded = decode_string(text, m.value_at);
    if (!is_utf8(decoded)) {
        fault(m.value_at, place,
              std::string(what) + " must be text: the escapes \\udc80 to \\udcff are for names");
        return false;
    }
    out = std::move(decoded);
    return true;
}

void Checker::notch_list(const Member& m, const Place& place, int depth,
                         std::vector<SheetNotch>& out, const std::string& prefix) {
    if (text[m.value_at] != '[') {
        fault(m.value_at, place,
              std::string("must be a list of notches, not ") + type_word(text[m.value_at]));
        repeats(m.value_at, place, depth);
        return;
    }
    json.each_element(m.value_at, [&](size_t at, size_t k) {
        const Place element = place.element(k);
        if (text[at] != '{') {
            fault(at, element,
                  std::string("a notch must be an object {\"name\", \"angle_deg\"}, not ") +
                      type_word(text[at]));
            repeats(at, element, depth + 1);
            return;
        }
        SheetNotch notch{"", 0};
        SectionReader r(*this, at, element, depth + 1,
                        prefix + ".notches[" + std::to_string(k) + "]");
        if (const Member* name = r.take("name"))
            text_field(*name, element.member("name"), depth + 2, "the notch's name", notch.name);
        else
            fault(at, element, "the notch has no \"name\"");
        if (!r.read("angle_deg", notch.angle_deg, ARM_ANGLE) && r.o.find("angle_deg") == nullptr)
            fault(at, element, "the notch has no \"angle_deg\"");
        r.finish("a notch");
        out.push_back(std::move(notch));
    });
}

// Checks one engine; true when its name is good (the engine may still have other faults).
bool Checker::engine(size_t i, const Place& place, int depth, ImportedEngine& out,
                     size_t& name_at) {
    if (text[i] != '{') {
        fault(i, place,
              std::string("an engine must be an object with \"name\" and \"dimensions\", not ") +
                  type_word(text[i]));
        repeats(i, place, depth);
        return false;
    }
    ObjectMembers o = object(i, place, depth);
    bool named = false;
    field_at.clear();
    std::optional<SheetReverser> range; // the older spelling of the reverser's range
    for (const Member& m : o.distinct) {
        const Place child = place.member(m.key);
        char first = text[m.value_at];
        const SheetSection* section = nullptr;
        for (const SheetSection& s : SHEET_SECTIONS)
            if (m.key == s.key) section = &s;
        if (m.key == "name"sv) {
            if (first != '"') {
                fault(m.value_at, child,
                      std::string("the name must be a string, not ") + type_word(first));
                repeats(m.value_at, child, depth + 1);
            } else if (std::string name = decode_string(text, m.value_at),
                       why = engine_name_fault(name, NameOrigin::STORED);
                       !why.empty()) {
                fault(m.value_at, child, why);
            } else {
                out.name = std::move(name);
                name_at = m.value_at;
                named = true;
            }
        } else if (m.key == "dimensions"sv) {
            dimensions(m.value_at, child, depth + 1, out.dimensions);
        } else if (m.key == "note"sv) {
            text_field(m, child, depth + 1, "the note", out.sheet.note);
        } else if (m.key == "units"sv) {
            std::string units;
            if (text_field(m, child, depth + 1, "the units", units) && units != "in" &&
                units != "mm")
                fault(m.value_at, child,
                      "the units must be \"in\" or \"mm\", not \"" + printable_name(units) + "\"");
            else if (!units.empty())
                out.sheet.units = units;
        } else if (m.key == "lifting_arm_range_deg"sv) {
            range = this->range(m, child, depth + 1);
        } else if (section != nullptr) {
            if (first != '{') {
                fault(m.value_at, child,
                      std::string("the section must be an object, not ") + type_word(first));
                repeats(m.value_at, child, depth + 1);
                continue;
            }
            SectionReader r(*this, m.value_at, child, depth + 1, section->key);
            section->fields(r, out.sheet);
            r.finish((std::string("the section ") + section->key).c_str());
        } else {
            fault(m.key_at, child,
                  "unknown field \"" + printable_name(std::string(m.key)) + "\" (an engine has " +
                      engine_keys_text() + " and lifting_arm_range_deg)");
            repeats(m.value_at, child, depth + 1);
        }
    }
    // the older range is kept as the reverser's where it can be one, and checked as before
    if (range && !out.sheet.reverser && range->back_deg < range->forward_deg &&
        ARM_ANGLE.contains(range->back_deg) && ARM_ANGLE.contains(range->forward_deg))
        out.sheet.reverser = range;
    if (o.find("name"sv) == nullptr) fault(i, place, "the engine has no \"name\"");
    if (o.find("dimensions"sv) == nullptr && dimensions_required)
        fault(i, place, "the engine has no \"dimensions\"");
    else if (o.find("dimensions"sv) != nullptr && !dimensions_required)
        fault(o.find("dimensions"sv)->key_at, place.member("dimensions"sv),
              "the dimensions of a stored engine live in its data file, not here");
    if (named) std::memcpy(out.sheet.engine.name, out.name.data(), out.name.size());
    out.sheet.engine.dimensions = out.dimensions;
    if (dimensions_required)
        for (const SheetFault& f : sheet_faults(out.sheet)) {
            auto at = field_at.find(f.place);
            faults.push_back(
                {at == field_at.end() ? i : at->second, place.text() + "." + f.place, f.what});
        }
    return named;
}

void Checker::version(const Member& m) {
    const Place file;
    const Place place = file.member("version"sv);
    double v = 0;
    if (!bounded_number(m, place, 1, ANY_NUMBER, v, "version")) return;
    if (v != SHEET_VERSION)
        fault(m.value_at, place,
              "this valvegear reads sheets of version " + std::to_string(SHEET_VERSION) + ", not " +
                  number_text(m.value_at));
}

void Checker::engines(size_t root, std::vector<ImportedEngine>& out) {
    const Place file;
    if (text[root] != '{') {
        fault(root, file,
              std::string("the file must hold an object {\"engines\": [...]}, not ") +
                  type_word(text[root]));
        repeats(root, file, 0);
        return;
    }
    ObjectMembers o = object(root, file, 0);
    for (const Member& m : o.distinct) {
        if (m.key == "engines"sv) continue;
        if (m.key == "version"sv) {
            version(m);
            continue;
        }
        fault(m.key_at, file.member(m.key),
              "unknown field \"" + printable_name(std::string(m.key)) +
                  "\" (the file has only \"version\" and \"engines\")");
        repeats(m.value_at, file.member(m.key), 1);
    }
    const Member* list = o.find("engines"sv);
    if (list == nullptr) {
        fault(root, file, "the file has no \"engines\" list");
        return;
    }
    const Place engines = file.member("engines"sv);
    if (text[list->value_at] != '[') {
        fault(list->value_at, engines,
              std::string("must be a list of engines, not ") + type_word(text[list->value_at]));
        repeats(list->value_at, engines, 1);
        return;
    }
    std::unordered_map<std::string, size_t> first_with_name; // name -> index of its engine
    size_t count = json.each_element(list->value_at, [&](size_t at, size_t n) {
        const Place place = engines.element(n);
        ImportedEngine found{};
        size_t name_at = at;
        if (!engine(at, place, 2, found, name_at)) return;
        auto [seen, fresh] = first_with_name.emplace(found.name, n);
        if (!fresh) {
            std::string what = "\"";
            what += printable_name(found.name);
            what += "\" is also the name of ";
            what += engines.element(seen->second).text();
            fault(name_at, place.member("name"sv), std::move(what));
        }
        out.push_back(std::move(found));
    });
    if (count == 0 && dimensions_required)
        fault(list->value_at, engines, "the list is empty: there is nothing to import");
}

// [SECTION] Faults as text

// 1-based line and column (in bytes) of each fault, counted in one walk over the text.
std::vector<std::string> fault_lines(const std::string& text, const std::string& label,
                                     std::vector<Fault>& faults) {
    std::stable_sort(faults.begin(), faults.end(),
                     [](const Fault& a, const Fault& b) { return a.at < b.at; });
    std::vector<std::string> lines;
    size_t line = 1, line_start = 0, scanned = 0;
    for (const Fault& f : faults) {
        size_t at = std::min(f.at, text.size());
        for (; scanned < at; ++scanned)
            if (text[scanned] == '\n') {
                ++line;
                line_start = scanned + 1;
            }
        lines.push_back(label + ":" + std::to_string(line) + ":" +
                        std::to_string(at - line_start + 1) + ": " +
                        (f.place.empty() ? "" : f.place + ": ") + f.what);
    }
    return lines;
}

// 1-based line and column (in bytes) of an offset.
std::string line_column(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The first number literal of the text that is too large for a double, as its offset and the
// literal; the JSON library says only that there is one.
bool find_overflowing_number(const std::string& text, size_t& at, std::string& literal) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            continue;
        }
        if (text[i] != '-' && !std::isdigit(static_cast<unsigned char>(text[i]))) continue;
        size_t end = i;
        while (end < text.size() && std::strchr("+-0123456789.eE", text[end]) && text[end])
            ++end;
        std::string token = text.substr(i, end - i);
        if (!std::isfinite(std::strtod(token.c_str(), nullptr))) {
            at = i;
            literal = token;
            return true;
        }
        i = end - 1;
    }
    return false;
}

// The name escapes, which the JSON library does not take, as \u0000 (of the same length), so
// that it finds the fault that is really there.
std::string without_name_escapes(std::string text) {
    bool in_string = false, after_high = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!in_string) {
            in_string = text[i] == '"';
            continue;
        }
        if (text[i] == '"') {
            in_string = false;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            long code = text[i + 1] == 'u' ? hex4(text, i + 2) : -1;
            if (is_name_byte_escape(code) && !after_high) text.replace(i + 2, 4, "0000");
            after_high = is_high_surrogate(code);
            i += code >= 0 ? 5 : 1;
            continue;
        }
        after_high = false;
    }
    return text;
}

// The fault of a text that is not JSON, in the words of the JSON library.
std::string syntax_fault(const std::string& text, const std::string& label) {
    try {
        nlohmann::json parsed = nlohmann::json::parse(without_name_escapes(text));
        (void)parsed;
    } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: syntax error ..."
        std::string what = e.what();
        size_t column = what.find(", column ");
        size_t colon = column == std::string::npos ? column : what.find(": ", column);
        std::string why = colon == std::string::npos ? what : what.substr(colon + 2);
        size_t at = e.byte > 0 ? e.byte - 1 : 0;
        return label + ":" + line_column(text, at) + ": not JSON: " + why;
    } catch (const nlohmann::json::exception&) {
        size_t at = 0;
        std::string literal;
        if (find_overflowing_number(text, at, literal))
            return label + ":" + line_column(text, at) + ": the number " + literal +
                   " is too large";
    }
    return label + ": not JSON";
}

// [SECTION] Writing

// A name as a JSON string: the JSON library's own form for UTF-8 text; each byte that is not
// part of UTF-8 as \udcXX.
std::string name_literal(const std::string& name) {
    std::string out = "\"";
    for (size_t k = 0; k < name.size();) {
        size_t length = utf8_sequence_length(name, k);
        if (length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(name[k]));
            out += escape;
            ++k;
            continue;
        }
        std::string piece = nlohmann::json(name.substr(k, length)).dump();
        out.append(piece, 1, piece.size() - 2);
        k += length;
    }
    return out + "\"";
}

} // namespace

// [SECTION] Numbers and well-formed text

double json_number_value(const char* first, const char* last) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    char buffer[64];
    std::string longer;
    const size_t length = static_cast<size_t>(last - first);
    const char* literal = buffer;
    if (length < sizeof buffer) {
        std::memcpy(buffer, first, length);
        buffer[length] = '\0';
    } else {
        longer.assign(first, last);
        literal = longer.c_str();
    }
    double value = 0;
    // the exact value for all but a number past the range of doubles, where the C library
    // gives what the JSON library gives (an infinity, or zero for a number too small)
    auto [end, failed] = std::from_chars(literal, literal + length, value);
    if (failed != std::errc() || end != literal + length)
        value = strtod_l(literal, nullptr, c_locale);
    // the JSON library reads an integer literal as an integer: -0 is 0
    if (value == 0 && std::strpbrk(literal, ".eE") == nullptr) value = 0.0;
    return value;
}

bool is_well_formed_json(const std::string& text) {
    return check_form(text, nullptr);
}

namespace {
bool check_form(const std::string& text, std::vector<std::pair<size_t, size_t>>* ends) {
    size_t i = after_byte_order_mark(text);
    std::vector<char> open;     // the containers we are in, '{' or '['
    std::vector<size_t> starts; // where they begin
    const auto ended = [&](size_t start) {
        if (ends != nullptr && open.size() <= ENDS_DEPTH) ends->push_back({start, i});
    };
    for (;;) {
        skip_blanks(text, i);
        if (i >= text.size()) return false;
        char c = text[i];
        if (c == '{' || c == '[') {
            size_t start = i++;
            skip_blanks(text, i);
            char close = c == '{' ? '}' : ']';
            if (i < text.size() && text[i] == close) {
                ++i;
                ended(start);
            } else {
                open.push_back(c);
                starts.push_back(start);
                if (c == '{' && !scan_key(text, i)) return false;
                continue;
            }
        } else if (!scan_scalar(text, i)) {
            return false;
        }
        // a value has ended: what may follow it
        for (;;) {
            skip_blanks(text, i);
            if (open.empty()) return i == text.size();
            if (i >= text.size()) return false;
            char inside = open.back();
            if (text[i] == ',') {
                ++i;
                if (inside == '{' && !scan_key(text, i)) return false;
                break;
            }
            if (text[i] != (inside == '{' ? '}' : ']')) return false;
            ++i;
            open.pop_back();
            ended(starts.back());
            starts.pop_back();
        }
    }
}
} // namespace

// [SECTION] The engines file

bool parse_engines_json(const std::string& text, const std::string& label,
                        std::vector<ImportedEngine>& engines, std::vector<std::string>& faults,
                        SheetKind kind) {
    engines.clear();
    faults.clear();
    JsonText json{text, {}, {}};
    if (!check_form(text, &json.ends)) {
        faults.push_back(syntax_fault(text, label));
        return false;
    }
    std::sort(json.ends.begin(), json.ends.end());
    size_t root = after_byte_order_mark(text);
    skip_blanks(text, root);
    Checker checker{json, json.text, {}, {}, kind == SheetKind::ENGINES, {}};
    checker.engines(root, engines);
    faults = fault_lines(text, label, checker.faults);
    if (!faults.empty()) engines.clear();
    return faults.empty();
}

namespace {

// Writes a section's fields into a JSON object.
struct SectionWriter final : SheetFields {
    nlohmann::ordered_json& out;
    explicit SectionWriter(nlohmann::ordered_json& o) : out(o) {}
    void number(const char* key, double& value, const Bounds&) override { out[key] = value; }
    void optional_number(const char* key, std::optional<double>& value, const Bounds&) override {
        if (value) out[key] = *value;
    }
    void optional_count(const char* key, std::optional<int>& value, int, int) override {
        if (value) out[key] = *value;
    }
    void optional_word(const char* key, std::optional<std::string>& value,
                       std::span<const char* const>) override {
        if (value) out[key] = *value;
    }
    void notches(const char* key, std::vector<SheetNotch>& value) override {
        if (value.empty()) return;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SheetNotch& n : value)
            list.push_back({{"name", n.name}, {"angle_deg", n.angle_deg}});
        out[key] = list;
    }
};

// The engine's members but its name, in the order they are written.
void engine_members(const EngineSheet& sheet, const SheetForm& form, nlohmann::ordered_json& out,
                    const std::string& where, std::vector<std::string>& faults) {
    if (!sheet.note.empty()) out["note"] = sheet.note;
    if (sheet.units) out["units"] = *sheet.units;
    if (form.dimensions) {
        nlohmann::ordered_json dims;
        for (int k = 0; k < DIMENSION_COUNT; ++k) {
            double v = dimension(sheet.engine.dimensions, k);
            if (!std::isfinite(v))
                faults.push_back(where + " (" + printable_name(sheet.engine.name) +
                                 "): " + DIMENSIONS[k].name + " is not a finite number");
            dims[DIMENSIONS[k].name] = v;
        }
        out["dimensions"] = dims;
    }
    EngineSheet copy = sheet; // the fields are walked by reference
    for (const SheetSection& s : SHEET_SECTIONS) {
        if (!s.present(sheet)) continue;
        nlohmann::ordered_json section = nlohmann::ordered_json::object();
        SectionWriter writer(section);
        s.fields(writer, copy);
        out[s.key] = section;
    }
}

} // namespace

bool sheets_json(const std::vector<EngineSheet>& sheets, const std::vector<int>& numbers,
                 const SheetForm& form, std::string& text, std::vector<std::string>& faults) {
    nlohmann::ordered_json doc;
    bool extras = form.version_always;
    for (const EngineSheet& sheet : sheets)
        extras = extras || has_extras(sheet);
    if (extras) doc["version"] = SHEET_VERSION;
    doc["engines"] = nlohmann::ordered_json::array();
    std::unordered_map<std::string, int> first_number;
    std::vector<std::pair<std::string, std::string>> escaped; // stand-in, literal
    for (size_t n = 0; n < sheets.size(); ++n) {
        const EngineSheet& sheet = sheets[n];
        const int number = n < numbers.size() ? numbers[n] : static_cast<int>(n) + 1;
        std::string where = (numbers.empty() ? "engine " : "record ") + std::to_string(number);
        std::string name = sheet.engine.name;
        auto [seen, fresh] = first_number.insert({name, number});
        if (!fresh && form.dimensions)
            std::fprintf(stderr,
                         "warning: %s has the name of record %d, \"%s\"; the import takes "
                         "each name once\n",
                         where.c_str(), seen->second, printable_name(name).c_str());
        nlohmann::ordered_json engine;
        if (is_utf8(name)) {
            engine["name"] = name;
        } else {
            // NOTE: a stored name holds no NUL, so a stand-in that begins with one is no name
            std::string stand_in = std::string(1, '\0') + std::to_string(n);
            escaped.push_back({nlohmann::json(stand_in).dump(), name_literal(name)});
            engine["name"] = stand_in;
        }
        engine_members(sheet, form, engine, where, faults);
        doc["engines"].push_back(engine);
    }
    if (!faults.empty()) return false;
    text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    size_t from = 0;
    for (const auto& [stand_in, literal] : escaped) {
        size_t at = text.find(stand_in, from);
        text.replace(at, stand_in.size(), literal);
        from = at + literal.size();
    }
    return true;
}

bool engines_json(const std::vector<EngineRecord>& records, const std::vector<int>& numbers,
                  std::string& text, std::vector<std::string>& faults) {
    std::vector<EngineSheet> sheets(records.size());
    for (size_t n = 0; n < records.size(); ++n)
        sheets[n].engine = records[n];
    return sheets_json(sheets, numbers, SheetForm{}, text, faults);
}
