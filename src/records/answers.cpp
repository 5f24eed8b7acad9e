// records/answers.cpp: one-key answers to the yes/no and letter-choice questions.
// Needs read_key and console_out of the platform console.
#include "records/answers.h"

#include <cctype>

#include "platform/console.h"

namespace {

// The first character of allowed equal to key, or 0 when none is.
// NOTE: not strchr: strchr would find the terminator for key 0, the lead code of an extended key.
char allowed_match(const char* allowed, int key) {
    for (const char* c = allowed; *c != '\0'; ++c)
        if (static_cast<unsigned char>(*c) == key) return *c;
    return 0;
}

char read_checked_answer(const char* allowed, bool warn) {
    for (;;) {
        // NOTE: the key is raised to upper case before the comparison, so a lower-case letter
        // in allowed can never match; "YyNn" accepts y, Y, n and N alike.
        int key = std::toupper(read_key());
        char answer = allowed_match(allowed, key);
        if (answer != 0) return answer;
        if (warn) console_out("Not a valid answer  please re-enter\n");
    }
}

} // namespace

char read_answer(const char* allowed) {
    return read_checked_answer(allowed, false);
}

char read_answer_warn(const char* allowed) {
    return read_checked_answer(allowed, true);
}
