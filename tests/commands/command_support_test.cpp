// Tests of what the batch commands share: the number parser, the angle's reach, file names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/command_support.h"

TEST(ParseDecimal, TakesDecimalsAsWrittenAndTheNearestDouble) {
    struct Case {
        const char* text;
        double value;
    };
    // Values are compared exactly, so "1E-2" must give the very double that the literal 0.01
    // gives. Leading zeros do not mean octal: "007" is 7.
    const Case cases[] = {
        {"10", 10},       {"-12.5", -12.5},     {"+5", 5},      {".5", 0.5},
        {"5.", 5},        {"2e1", 20},          {"1E-2", 0.01}, {"007", 7},
        {"1e308", 1e308}, {"-1e-320", -1e-320}, // a subnormal: the nearest double
        {"1e-400", 0},                          // below the least subnormal: zero
    };
    for (const Case& c : cases) {
        // No case expects -7, so a parser that returned true without storing a value would be
        // noticed.
        double value = -7;
        EXPECT_TRUE(parse_decimal(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // -0 == 0 holds for doubles, so only signbit can show that the minus sign was kept. Starting
    // from 1 proves that a value was stored.
    double zero = 1;
    ASSERT_TRUE(parse_decimal("-0", zero));
    EXPECT_TRUE(zero == 0 && std::signbit(zero));
}

TEST(ParseDecimal, RefusesAnythingElseAndLeavesTheValue) {
    // A number too large for a double ("1e309") is refused, whereas one too small ("1e-400" above)
    // is taken as zero. Blanks and line ends are refused on both sides, not skipped.
    for (const char* text :
         {"",         " 10", "10 ", "\t10",  "10\n",   "0x10", "0X1p4", "inf",   "-inf",
          "infinity", "nan", "NAN", "1e309", "-1e309", "1e",   "1e+",   "e5",    ".",
          "-",        "+",   "+-1", "--1",   "1.2.3",  "1,5",  "10deg", "1_000", "\xd9\xa1"}) {
        double value = -7;
        EXPECT_FALSE(parse_decimal(text, value)) << "'" << text << "'";
        EXPECT_EQ(value, -7) << text;
    }
}

TEST(ParseWholeNumber, TakesDigitsOnlyWithinAnInt) {
    // "0179" is read as decimal; 9 would not even be an octal digit. 2147483647 is the greatest
    // 32-bit int, and the next number up is among the refused texts below.
    const std::pair<const char*, int> taken[] = {
        {"5", 5}, {"+7", 7}, {"-3", -3}, {"0179", 179}, {"2147483647", 2147483647}};
    for (const auto& [text, expected] : taken) {
        int value = -7;
        EXPECT_TRUE(parse_whole_number(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    for (const char* text :
         {"", " 5", "5 ", "0x10", "5.0", "1e2", "2147483648", "-", "+", "+-5", "five"}) {
        int value = -7;
        EXPECT_FALSE(parse_whole_number(text, value)) << "'" << text << "'";
        EXPECT_EQ(value, -7) << text;
    }
}

TEST(ReadAngle, TheLiftingArmReachesNinetyDegreesEitherWay) {
    struct Case {
        const char* text;
        AngleText kind;
    };
    // Both limits belong to the range, and 90.000001 is already outside it. A readable number that
    // is merely too large, such as 1e300, is OUT_OF_RANGE; NOT_A_NUMBER is kept for text that is
    // no decimal at all.
    const Case cases[] = {
        {"90", AngleText::ANGLE},
        {"-90", AngleText::ANGLE},
        {"9e1", AngleText::ANGLE},
        {"1e-320", AngleText::ANGLE},
        {"90.000001", AngleText::OUT_OF_RANGE},
        {"-90.5", AngleText::OUT_OF_RANGE},
        {"180", AngleText::OUT_OF_RANGE},
        {"720", AngleText::OUT_OF_RANGE},
        {"1e300", AngleText::OUT_OF_RANGE},
        {"0x10", AngleText::NOT_A_NUMBER},
        {" 10", AngleText::NOT_A_NUMBER},
        {"nan", AngleText::NOT_A_NUMBER},
    };
    for (const Case& c : cases) {
        double angle = -7;
        EXPECT_EQ(read_angle(c.text, angle), c.kind) << c.text;
        // A refused text must leave the caller's angle alone, whichever of the two refusals it
        // was.
        if (c.kind != AngleText::ANGLE) {
            EXPECT_EQ(angle, -7) << c.text;
        }
    }
}

TEST(HasExtension, TheFileNameMustBeMoreThanTheExtension) {
    // Case does not matter, and only the last extension counts: "a.svg.png" passes, "a.png.svg"
    // does not. In "dir/.png" the folder does not help, since the file name proper is nothing but
    // the extension, and "x.png/" ends in a folder separator.
    const std::pair<const char*, bool> cases[] = {
        {"x.png", true},      {"dir/X.PNG", true}, {"a.svg.png", true}, {"x.svg", false},
        {".png", false},      {"dir/.png", false}, {"png", false},      {"x.png/", false},
        {"a.png.svg", false}, {"xpng", false},     {"", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(has_extension(path, ".png"), expected) << path;
}
