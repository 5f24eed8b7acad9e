// tests/graphics/field_entry_test.cpp: field entry driven by key scripts.
// Checks the value or text kept, the keys left over and what the screen shows afterwards.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/field_entry.h"
#include "graphics/start_graphics.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

// Fractions of the panel, not of the screen. In the box from entry_box() they land at column 549,
// (0.05 + 0.9 x 0.9) x 639 = 549.54, and row 64, (1 - 0.74 - 0.25 x 0.5) x 479 = 64.67, both
// truncated.
constexpr double FIELD_X = 0.9, FIELD_Y = 0.5;

std::vector<int> pixels() {
    std::vector<int> all;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            all.push_back(get_pixel(x, y));
    return all;
}

// A painted entry box, as the dialogues leave it before a field.
Panel entry_box() {
    // Starting graphics again clears the screen and resets the drawing state, so nothing from the
    // previous case shows in the next comparison.
    start_graphics(GRAPHICS_MODE_HIGH);
    Panel panel{};
    fill_panel(panel, 0.05, 0.74, 0.9, 0.25, WHITE, RED);
    return panel;
}

// The screen of the same box with text drawn at the field, in white.
std::vector<int> box_showing(const char* text) {
    Panel panel = entry_box();
    PixelPoint at = panel_to_pixels(panel, FIELD_X, FIELD_Y);
    // For an empty text the expected screen is the bare box.
    if (*text) out_text_xy(at.column, at.row, text);
    return pixels();
}

struct NumberCase {
    const char* name;
    std::string keys;  // the script, "|" and after it left for the next reader
    double expected;   // the value after the field (starting from 5.5)
    const char* shown; // what the field shows at the end
};

TEST(EnterNumberField, KeyScripts) {
    // "1.5\b\b.25\r" erases the 5 and then the point, so ".25" is accepted after the 1 and gives
    // 1.25. Strings holding a zero byte are built with an explicit length, since a plain literal
    // would end there. The "3" after "\xb9" is a literal of its own, or it would be read as part
    // of the hex escape.
    const NumberCase cases[] = {
        {"immediate Enter keeps the value", "\r", 5.5, ""},
        {"digits and Enter", "42\r", 42.0, "42"},
        {"typed then erased keeps the value", "12\b\b\r", 5.5, ""},
        {"Backspace erases on the screen", "12\b\r", 1.0, "1"},
        {"a second point is refused", "1.5.\r", 1.5, "1.5"},
        {"removing the point allows one again", "1.5\b\b.25\r", 1.25, "1.25"},
        {"a lone minus is zero", "-\r", 0.0, "-"},
        {"minus only first", "-1-2\r", -12.0, "-12"},
        {"a leading point", ".5\r", 0.5, ".5"},
        {"Backspace on an empty field is ignored", "\b7\r", 7.0, "7"},
        {"refused keys leave no sign", "a 1,e+x\r", 1.0, "1"},
        {"codes from 128 are refused",
         "\xb5\xb9"
         "3\r",
         3.0, "3"},
        {"an extended key's second code is judged alone",
         std::string("\0\x48", 2) + std::string("\0\x35", 2) + "\r", 5.0, "5"},
        {"the tenth character ends the field", "1234567890|\r", 1234567890.0, "1234567890"},
        {"ten with a point and minus", "-12.456789|9\r", -12.456789, "-12.456789"},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the field is run: building the expected picture repaints the same
        // screen that the field draws on.
        std::vector<int> expected_screen = box_showing(c.shown);
        size_t bar = c.keys.find('|');
        std::string keys = c.keys;
        if (bar != std::string::npos) keys.erase(bar, 1);
        // The 0x7f is a marker behind the script. If the field reads one key too many, the marker
        // is gone when the test asks for it; if it stops early, another key comes first.
        set_key_codes(keys + "\x7f");
        Panel panel = entry_box();
        double value = 5.5;
        enter_number_field(panel, FIELD_X, FIELD_Y, value);
        EXPECT_DOUBLE_EQ(value, c.expected);
        if (bar != std::string::npos) {
            // The bar was erased from the script but not from c.keys, so the keys left start at
            // bar + 1. For "1234567890|\r" that is the Enter, which the full field did not wait
            // for.
            for (size_t k = bar + 1; k < c.keys.size(); ++k)
                EXPECT_EQ(read_key(), static_cast<unsigned char>(c.keys[k]));
        }
        EXPECT_EQ(read_key(), 0x7f); // nothing else was read
        // The whole screen is compared, so an erased character must also have its background
        // restored: after "12\b\r" only the "1" may differ from the bare box.
        EXPECT_TRUE(pixels() == expected_screen);
        EXPECT_EQ(get_colour(), WHITE);
    }
}

struct TextCase {
    const char* name;
    std::string keys;
    int max_length;
    const char* expected; // the destination after the field (starting from "Castle")
    const char* left;     // keys left for the next reader
};

TEST(EnterTextField, KeyScripts) {
    const TextCase cases[] = {
        {"immediate Enter keeps the name", "\r", 15, "Castle", ""},
        {"a name", "King2\r", 15, "King2", ""},
        {"signs between 58 and 96 count", "A:@[`z\r", 15, "A:@[`z", ""},
        {"space, hyphen, point and brace are refused", "A B-C.D{E\r", 15, "ABCDE", ""},
        {"codes from 128 are refused", "\xe9X\r", 15, "X", ""},
        {"extended key enters its second code", std::string("\0\x48", 2) + "\r", 15, "H", ""},
        {"typed then erased keeps the name", "AB\b\b\r", 15, "Castle", ""},
        {"Backspace on an empty field is ignored", "\bQ\r", 15, "Q", ""},
        {"the max_length-th character ends the field", "abcd\r", 3, "abc", "d\r"},
        {"one character", "xy", 1, "x", "y"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_key_codes(c.keys + "\x7f");
        Panel panel = entry_box();
        // Larger than the longest max_length used here, 15, plus the closing zero.
        char name[32] = "Castle";
        enter_text_field(panel, static_cast<int16_t>(c.max_length), FIELD_X, FIELD_Y, name);
        EXPECT_STREQ(name, c.expected);
        // The third character of "abcd\r" ends a field of length 3, so 'd' and Enter must still be
        // waiting, in that order, before the marker.
        for (const char* k = c.left; *k; ++k)
            EXPECT_EQ(read_key(), static_cast<unsigned char>(*k));
        EXPECT_EQ(read_key(), 0x7f);
    }
}

TEST(EnterTextField, EchoesInTheCurrentColourUntilTheFirstBackspace) {
    Panel panel = entry_box();
    // Set after entry_box(), because painting the panel leaves its white border colour as the
    // current one.
    set_colour(YELLOW);
    set_key_codes("AB\r");
    char name[16] = "";
    enter_text_field(panel, 15, FIELD_X, FIELD_Y, name);
    EXPECT_EQ(get_colour(), YELLOW);
    PixelPoint at = panel_to_pixels(panel, FIELD_X, FIELD_Y);
    int yellow = 0;
    // Fourteen rows from the text origin are enough for a line of the start-up font, which is 12
    // pixels tall.
    for (int y = at.row; y < at.row + 14; ++y)
        for (int x = at.column; x < 640; ++x)
            yellow += get_pixel(x, y) == YELLOW;
    EXPECT_GT(yellow, 10);

    set_colour(YELLOW);
    // B is erased and C takes its place, so the name becomes "AC".
    set_key_codes("AB\bC\r");
    enter_text_field(panel, 15, FIELD_X, FIELD_Y, name);
    EXPECT_STREQ(name, "AC");
    EXPECT_EQ(get_colour(), WHITE); // the border colour after a Backspace
}

TEST(ReadKey, ARunOutScriptEndsTheProgram) {
    set_key_codes("a");
    EXPECT_EQ(read_key(), 'a');
    // The call runs in a child process, so its exit with status 2 does not stop the test run. The
    // 'a' was read before, which leaves the script empty.
    EXPECT_EXIT(read_key(), ::testing::ExitedWithCode(2), "key script ended");
}

} // namespace
