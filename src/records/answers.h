// records/answers.h: one-key answers to the yes/no and letter-choice questions.
// Needs read_key and console_out of the platform console.
#pragma once

// Reads keys until one, in upper case, equals a character of allowed; returns it in upper case.
// Rejected keys are passed over without a word.
char read_answer(const char* allowed);

// As read_answer, but each rejected key gets "Not a valid answer  please re-enter\n".
char read_answer_warn(const char* allowed);
