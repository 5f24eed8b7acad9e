// The one rule for engine names, their printable form, and the choice among stored names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/engine_name.h"

// Bytes are counted from 1 in the messages: the tab in "Tab\there" is byte 4, and U+0085, two
// bytes long, is placed at its first, byte 6. The rejected sequences are an overlong form (C0 AF),
// a surrogate (ED A0 80) and a code point past U+10FFFF (F4 90 80 80). A stored name may hold
// these, but not a zero character or more than 29 bytes.
TEST(EngineNameRule, StoredNamesAreWhatARecordHoldsAndNewNamesAreText) {
    struct Case {
        std::string name;
        const char* stored; // the fault as a stored name ("" none)
        const char* fresh;  // the fault as a new name
    } const cases[] = {
        {"Atlantic", "", ""},
        {std::string(29, 'A'), "", ""},
        {"Caf\xC3\xA9 \xF0\x9F\x92\x80", "", ""},
        {"", "", "the name is empty; a new engine name has 1 to 29 characters"},
        {std::string(30, 'A'),
         "the name \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\" is 30 bytes long; a name holds at most 29",
         "the name \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\" is 30 bytes long; a new engine name has 1 to "
         "29 "
         "characters"},
        {std::string("Nul\0x", 5), "the name holds the control character U+0000 at byte 4",
         "the name holds the control character U+0000 at byte 4"},
        {"Tab\there", "",
         "the name holds the control character U+0009 at byte 4; a new engine name holds no "
         "control "
         "characters"},
        {"Del\x7f", "",
         "the name holds the control character U+007F at byte 4; a new engine name holds no "
         "control "
         "characters"},
        {"Next \xC2\x85", "",
         "the name holds the control character U+0085 at byte 6; a new engine name holds no "
         "control "
         "characters"},
        {"\xFF\xFE", "", "the name \"\\xff\\xfe\" is not UTF-8 text, as a new engine name must be"},
        {"Over\xC0\xAF", "",
         "the name \"Over\\xc0\\xaf\" is not UTF-8 text, as a new engine name must be"},
        {"Sur\xED\xA0\x80", "",
         "the name \"Sur\\xed\\xa0\\x80\" is not UTF-8 text, as a new engine name must be"},
        {"Past\xF4\x90\x80\x80", "",
         "the name \"Past\\xf4\\x90\\x80\\x80\" is not UTF-8 text, as a new engine name must be"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine_name_fault(c.name, NameOrigin::STORED), c.stored) << c.name;
        EXPECT_EQ(engine_name_fault(c.name, NameOrigin::NEW), c.fresh) << c.name;
    }
}

TEST(PrintableName, EscapesWhatATerminalWouldActOn) {
    const std::pair<std::string, std::string> cases[] = {
        {"Atlantic 4-4-2", "Atlantic 4-4-2"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"Back\\slash", "Back\\\\slash"},
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"\x1b[2J\r\n\t", "\\x1b[2J\\r\\n\\t"},
        {"Del\x7f", "Del\\x7f"},
        {"C1 \xC2\x9b"
         "31m",
         "C1 \\u009b31m"},
        {"No-break\xC2\xA0space", "No-break\xC2\xA0space"},
        {"Latin-1 \xE9", "Latin-1 \\xe9"},
        {"Cut \xE2\x82", "Cut \\xe2\\x82"},
        // what reorders, joins or breaks the text shows as its code; what shows stays
        {"Mogul\xE2\x80\xAE"
         "lugoM",
         "Mogul\\u202elugoM"},
        {"Two\xE2\x80\xA8lines", "Two\\u2028lines"},
        {"Zero\xE2\x80\x8Bwidth", "Zero\\u200bwidth"},
        {"\xEF\xBB\xBF"
         "BOM",
         "\\ufeffBOM"},
        {"Tag\xF3\xA0\x81\x81", "Tag\\U000e0041"},
        {"Euro \xE2\x82\xAC", "Euro \xE2\x82\xAC"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(printable_name(name), shown) << shown;
}

// The key of the load command stands for its strncmp over four characters, and the choice over
// record bytes for the choice over their names.
TEST(EngineChoice, KeysAndRecordBytesAgreeWithTheComparisonsTheyReplace) {
    const std::vector<std::string> names = {"",
                                            "a",
                                            "ab",
                                            "abc",
                                            "abcd",
                                            "abcde",
                                            "abce",
                                            "Abcd",
                                            "ab\xC3\xA9",
                                            std::string(29, 'Q'),
                                            std::string(28, 'Q')};
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_EQ(load_key(a) == load_key(b), agrees_for_load(a.c_str(), b.c_str()))
                << a << " / " << b;

    // record fields as they may lie: bytes after the terminator, a name of 30 bytes unterminated
    std::vector<std::vector<unsigned char>> records;
    for (const std::string& name : names) {
        std::vector<unsigned char> record(ENGINE_RECORD_SIZE, 0x5A);
        std::memcpy(record.data(), name.c_str(), name.size() + 1);
        records.push_back(record);
    }
    records.push_back(std::vector<unsigned char>(ENGINE_RECORD_SIZE, 'Q')); // 30 Q, no terminator
    for (const std::string& asked : names) {
        EngineChoice by_name(asked), by_bytes(asked);
        for (size_t k = 0; k < records.size(); ++k) {
            char stored[ENGINE_NAME_SIZE];
            std::memcpy(stored, records[k].data(), ENGINE_NAME_SIZE);
            stored[ENGINE_NAME_SIZE - 1] = '\0';
            bool went_on = by_name.consider(k, stored);
            EXPECT_EQ(by_bytes.consider_record(k, records[k].data()), went_on) << asked << " " << k;
            if (!went_on) break;
        }
        EXPECT_EQ(by_bytes.exact, by_name.exact) << asked;
        EXPECT_EQ(by_bytes.agreeing, by_name.agreeing) << asked;
        EXPECT_EQ(by_bytes.beginning, by_name.beginning) << asked;
        EXPECT_EQ(by_bytes.chosen(), by_name.chosen()) << asked;
    }
    EngineChoice q(std::string(29, 'Q'));
    EXPECT_TRUE(q.consider_record(0, records.back().data()) == false); // the 29 characters read
    EXPECT_EQ(q.chosen(), 0);
}

// The names offered for a mistyped one: near by their beginning, by their first four
// characters or by two letters at most, and nothing far.
TEST(NearNames, AreThoseAMistypeCouldHaveMeant) {
    const std::vector<std::string> stored = {"Atlantic", "Mogul", "Mogul 2-6-0", "Pacific 5in",
                                             "Tenwheeler tuned"};
    struct Case {
        const char* typed;
        std::vector<std::string> near;
    } const cases[] = {
        {"Moguls-new-design", {"Mogul", "Mogul 2-6-0"}}, // begins with one, four agree
        {"Mogul 2", {"Mogul", "Mogul 2-6-0"}},           // two letters more; begins another
        {"atlantic", {"Atlantic"}},                      // one letter changed
        {"Atlnatic", {"Atlantic"}},                      // two letters changed
        {"Atnltica", {}},                                // three
        {"Tenwheeler 7in", {"Tenwheeler tuned"}},        // the first four characters
        {"Pacific", {"Pacific 5in"}},                    // begins a stored name
        {"Boxpok", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(near_names(stored, c.typed), c.near);
    }
}
