// platform/console.cpp: the keyboard and console text over the standard streams.
// A provisional back end: keys come from a set sequence or from the terminal.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {
struct KeySource {
    bool scripted = false; // keys come from codes, not the terminal
    std::string codes;     // the scripted key codes
    size_t next = 0;       // index of the next scripted code
};
KeySource key_source;

int read_terminal_key() {
    termios saved{};
    bool raw = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= ~(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    unsigned char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (n != 1) {
        std::fputs("key script ended\n", stderr);
        end_program(2);
    }
    if (c == '\n') return 13;
    if (c == 127) return 8;
    return c;
}
} // namespace

int read_key() {
    if (!key_source.scripted) return read_terminal_key();
    if (key_source.next >= key_source.codes.size()) {
        std::fputs("key script ended\n", stderr);
        end_program(2);
    }
    return static_cast<unsigned char>(key_source.codes[key_source.next++]);
}

void set_key_codes(const std::string& codes) {
    key_source.scripted = true;
    key_source.codes = codes;
    key_source.next = 0;
}

void delay_ms(int ms) {
    if (key_source.scripted || ms <= 0) return;
    usleep(static_cast<useconds_t>(ms) * 1000u);
}

void console_clear() {}

void console_out(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void console_err(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void console_perror(const char* text) {
    int saved = errno;
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(saved));
    std::fflush(stderr);
}

void end_program(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}
