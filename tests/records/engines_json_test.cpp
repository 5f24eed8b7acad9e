// The engines file's own walk over JSON text must take exactly the texts the JSON library takes
// and read each number to the same double, since the import trusts it in place of a tree.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "records/engines_json.h"
#include "support/example_engines.h"

namespace {

// The reference for every comparison here: accept only checks the text, and answers false for a
// bad one instead of throwing.
bool library_takes(const std::string& text) {
    return nlohmann::json::accept(text);
}

} // namespace

// Agreement is tested in both directions, so refusing a good text fails like taking a bad one. The
// cases cover number grammar and overflow, escapes and surrogate pairs, raw UTF-8, nesting and the
// byte order mark.
TEST(EnginesJson, TakesTheTextsTheJsonLibraryTakes) {
    const std::string cases[] = {
        "",
        " ",
        "{}",
        "[]",
        " \t\r\n[ ]\n",
        "\f[]",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{,}",
        "[1 2]",
        "{\"a\":1}{}",
        "01",
        "-",
        "-0",
        "-01",
        "1.",
        ".5",
        "1e",
        "1e+",
        "1E5",
        "1e-5",
        "2.5E+10",
        "1e400",
        "-1e400",
        "1e-400",
        std::string(400, '9'),
        std::string(300, '9'),
        "0." + std::string(500, '0') + "1e-400",
        "true",
        "tru",
        "nul",
        "null ",
        "[true,false,null]",
        "\"\\u12\"",
        "\"\\u00e9\"",
        "\"\\uD800\"",
        "\"\\uD800\\uDC00\"",
        "\"\\uDBFF\\uDFFF\"",
        "\"\\uDC00\"",
        "\"\\uD800\\u0041\"",
        "\"\\/\\b\\f\\n\\r\\t\\\\\\\"\"",
        "\"\\a\"",
        "\"\\\"",
        "\"\x01\"",
        "\"\x7f\"",
        "\"\xff\"",
        "\"\xc0\x80\"",
        "\"\xc3\xa9\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\xf0\x9f\x92\x80\"",
        "\"\xe2\x82\"",
        "\xEF\xBB\xBF{}",
        "{}\xEF\xBB\xBF",
        std::string("[1\0]", 4),
        std::string(10000, '[') + std::string(10000, ']'),
        std::string(10000, '[') + std::string(9999, ']'),
        "{\"a\":{\"b\":[1,{\"c\":\"d\"}]}}",
        "{\"a\":1,\"a\":2}",
        "[\"unterminated]",
        "{\"k\":}",
        "{1:2}",
    };
    // The message is cut to 60 bytes because some texts run to 20000 brackets.
    for (const std::string& text : cases)
        EXPECT_EQ(is_well_formed_json(text), library_takes(text)) << text.substr(0, 60);
}

// Texts a byte away from an engines file, and further: the two must agree on every one.
TEST(EnginesJson, AgreesWithTheJsonLibraryOnMangledEngineFiles) {
    const std::string good = read_file_bytes(VALVEGEAR_SOURCE_DIR "/examples/engines.json");
    const char alphabet[] = "{}[],:\"\\ue-+.0159aAfnt \t\n\x01\xc3\xa9\xff";
    uint64_t seed = 12345;
    // A linear congruential generator with a fixed seed, wrapping at 64 bits, gives the same texts
    // on every run, so a failing number can be repeated. The shift drops the low bits, which are
    // the least random; the bound must not be 0.
    const auto next = [&](uint64_t bound) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return (seed >> 33) % bound;
    };
    int checked = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string text = good;
        for (int edits = 1 + static_cast<int>(next(3)); edits > 0; --edits) {
            // The position may be one past the end, which lets an insertion append; the other two
            // edits skip it.
            size_t at = next(text.size() + 1);
            // The size of the array includes the terminating zero, which is left out of the
            // choice.
            char c = alphabet[next(sizeof alphabet - 1)];
            switch (next(3)) {
            case 0:
                if (at < text.size()) text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                // Between 1 and 8 bytes go; erase stops at the end of the text by itself.
                if (at < text.size()) text.erase(at, 1 + next(8));
            }
        }
        if (text.find("\\udc") != std::string::npos || text.find("\\uDC") != std::string::npos)
            continue; // the name escape is ours alone
        ASSERT_EQ(is_well_formed_json(text), library_takes(text)) << "mangled text " << n;
        ++checked;
        std::vector<ImportedEngine> engines;
        std::vector<std::string> faults;
        bool parsed = parse_engines_json(text, "x", engines, faults);
        // A parse succeeds exactly when it reports no fault and exactly when it delivers engines,
        // so a failed one must not leave a partial list behind.
        EXPECT_EQ(parsed, faults.empty());
        EXPECT_EQ(parsed, !engines.empty());
    }
    // Guards the test itself: if skipped texts became common, it would pass while checking little.
    EXPECT_GT(checked, 2500);
}

TEST(EnginesJson, ReadsEachNumberToTheLibrarysDouble) {
    // The values sit where conversions differ: near the smallest and largest doubles, at the ends
    // of the 64-bit integers, and at 9007199254740993, which is 2^53 + 1 and lies halfway between
    // two doubles.
    const char* literals[] = {
        "0",
        "-0",
        "-0.0",
        "0e5",
        "-0e5",
        "1e-400",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.2250738585072011e-308",
        "1.7976931348623157e308",
        "0.1",
        "1E2",
        "-1.5e-7",
        "123456789012345678901",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "9007199254740993",
        "0.30000000000000004",
    };
    for (const char* literal : literals) {
        double library = nlohmann::json::parse(literal).get<double>();
        double ours = json_number_value(literal, literal + std::strlen(literal));
        // Bits are compared because == takes 0.0 and -0.0 as equal. The library reads "-0" as an
        // integer, which has no negative zero, but "-0.0" as a double, which does.
        EXPECT_EQ(std::bit_cast<uint64_t>(ours), std::bit_cast<uint64_t>(library)) << literal;
    }
}
