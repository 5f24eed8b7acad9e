// Tests of the one-key answers: which keys are taken, what the warning says, what is left.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "records/answers.h"

namespace {

struct AnswerCase {
    const char* allowed;
    std::string keys;  // the key codes pressed, the last one accepted
    char expected;     // the answer returned
    int rejected_keys; // keys refused before it
};

// NOTE: std::string(.., n) so that a zero code (an extended key's lead) stays in the script.
const AnswerCase ANSWER_CASES[] = {
    {"YyNn", "n", 'N', 0},
    {"YyNn", "y", 'Y', 0},
    {"YyNn", "\r5 N", 'N', 3}, // Enter, a digit and a blank are refused
    {"yYnN", "qy", 'Y', 1},    // the open command's question
    {"SDC", "d", 'D', 0},
    {"SDC", "xXs", 'S', 2},
    {"AD", "a", 'A', 0},
    {"AD", std::string("\0D", 2), 'D', 1}, // an extended key is two keys: 0 refused, then D
    {"AD", std::string("\0H", 2) + "d", 'D', 2},
    {"12", "x2", '2', 1}, // non-letters pass through toupper unchanged
};

std::string warnings(int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += "Not a valid answer  please re-enter\n";
    return text;
}

TEST(Answers, ReadAnswerTakesTheFirstAllowedKeySilently) {
    for (const AnswerCase& c : ANSWER_CASES) {
        SCOPED_TRACE(c.allowed + (" keys " + std::to_string(c.keys.size())));
        set_key_codes(c.keys + "!");
        testing::internal::CaptureStdout();
        char answer = read_answer(c.allowed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(read_key(), '!') << "consumed more keys than it tested";
    }
}

TEST(Answers, ReadAnswerWarnWarnsOncePerRefusedKey) {
    for (const AnswerCase& c : ANSWER_CASES) {
        SCOPED_TRACE(c.allowed + (" keys " + std::to_string(c.keys.size())));
        set_key_codes(c.keys + "!");
        testing::internal::CaptureStdout();
        char answer = read_answer_warn(c.allowed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), warnings(c.rejected_keys));
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(read_key(), '!') << "consumed more keys than it tested";
    }
}

// A lower-case letter in allowed can never match, since the key is raised first.
TEST(Answers, LowerCaseAllowedLettersNeverMatch) {
    EXPECT_EXIT(
        {
            set_key_codes("yYnN");
            read_answer("yn");
        },
        testing::ExitedWithCode(2), "key script ended");
    EXPECT_EXIT(
        {
            set_key_codes("y");
            read_answer_warn("y");
        },
        testing::ExitedWithCode(2), "key script ended");
}

} // namespace
