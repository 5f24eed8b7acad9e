// platform/console.h: the keyboard, the delay, console text and the program's end.
// Console text goes to the real standard streams and, while graphics are active, over the screen.
#pragma once

#include <string>

// One key code without echo: Enter 13, Backspace 8, an extended key as 0 then its second code.
// Keys come from the key script when one is set, else from the window, else from the terminal.
int read_key();

// Reads one key from the terminal if standard input is one; returns at once otherwise.
void read_key_if_terminal();

// Pauses for ms milliseconds (the headless back end does not wait).
void delay_ms(int ms);

// Clears the text screen (over graphics: the whole screen) and puts the text cursor home.
void console_clear();

// Writes text to standard output (and over the graphics screen when it is active).
void console_out(const char* text);
// Writes text to standard error (and over the graphics screen when it is active).
void console_err(const char* text);
// Writes "text: <system error text>\n" to standard error, as perror does, for the current errno.
void console_perror(const char* text);

// Ends the program with status, after the back end has finished what it owes (last picture,
// flushed streams).  Every exit of the program goes through here.
[[noreturn]] void end_program(int status);

// NOTE: for the fuzz targets only, which run the program many times in one process. When set,
// end_program calls the hook (after flushing and finishing the display) instead of exit; the
// hook must not return: it throws back to the fuzz target's entry. nullptr restores exit.
using EndProgramHook = void (*)(int status);
void set_end_program_hook(EndProgramHook hook);

// Replaces the key source with a fixed sequence of codes (tests and the headless back end).
// When the sequence runs out, read_key prints "key script ended" and ends with status 2.
void set_key_codes(const std::string& codes);
// Back to keys from the window or the terminal.
void clear_key_codes();
