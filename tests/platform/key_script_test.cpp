// tests/platform/key_script_test.cpp: the key file's characters and names as key codes.
#include <string>

#include <gtest/gtest.h>

#include "platform/key_script.h"

namespace {

// Feeds key scripts to parse_key_script and checks its result, the codes and the error text
// together. Each row starts with fresh strings, so nothing carries over from the row before. Good
// scripts must match byte for byte, while failures need only contain the expected message.
TEST(KeyScript, CharactersAndNames) {
    using std::string;
    // Arrow, editing and function keys give two bytes, the first zero. Those rows pass a length, 8
    // bytes for four keys, because a plain literal would end at its first zero.
    struct Case {
        string text, codes;
    } cases[] = {
        {"abc", "abc"},
        {"1\n2\r\n3", "123"}, // line ends are skipped
        {"<Enter><Bksp><Esc><Tab><Space><lt>", "\r\b\x1b\t <"},
        {"<Up><Down><Left><Right>", string("\0\x48\0\x50\0\x4b\0\x4d", 8)},
        {"<Home><End><PgUp><PgDn><Ins><Del>", string("\0\x47\0\x4f\0\x49\0\x51\0\x52\0\x53", 12)},
        {"<F1><F10><F11><F12>", string("\0\x3b\0\x44\0\x85\0\x86", 8)},
        {"a>b", "a>b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        string codes, error;
        EXPECT_TRUE(parse_key_script(c.text, codes, error)) << c.text << ": " << error;
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

TEST(KeyScript, BadNamesAreErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"<Foo>", "unknown key name <Foo>"},
        {"<enter>", "unknown key name <enter>"}, // names are exact
        {"<F13>", "unknown key name <F13>"},
        {"a<b", "unclosed key name"},
        {"<Enter\n>", "unclosed key name"},
    };
    for (const Case& c : cases) {
        // A name must close on its own line: the break in the last row makes it unclosed although
        // a > follows.
        std::string codes, error;
        EXPECT_FALSE(parse_key_script(c.text, codes, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(KeyScript, MissingFileIsAnError) {
    std::string codes, error;
    EXPECT_FALSE(load_key_script("/nonexistent/keys.txt", codes, error));
    EXPECT_NE(error.find("/nonexistent/keys.txt"), std::string::npos);
}

} // namespace
