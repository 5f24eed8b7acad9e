// platform/console.cpp: the keyboard and console text over the standard streams and the screen.
// Keys come from a set sequence, the display's window or the terminal, in that order.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/platform_state.h"
#include "platform/raster.h"

namespace {

[[noreturn]] void keys_ran_out() {
    std::fputs("key script ended\n", stderr);
    end_program(2);
}

// A terminal key without echo; a line end reads as Enter, DEL as Backspace.
int read_terminal_key() {
    termios saved{};
    bool raw = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    unsigned char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (n != 1) keys_ran_out();
    if (c == '\n') return 13;
    if (c == 127) return 8;
    return c;
}

void screen_text(const char* text) {
    if (graphics_active()) console_screen_write(text);
}
} // namespace

int read_key() {
    Display& display = current_display();
    // NOTE: the second code of an extended key is already there: no new wait, no picture.
    if (!platform_state.keys.second_half) display.before_key_wait();
    int code;
    if (platform_state.keys.scripted) {
        if (platform_state.keys.next >= platform_state.keys.codes.size()) keys_ran_out();
        code = static_cast<unsigned char>(platform_state.keys.codes[platform_state.keys.next++]);
    } else if (display.has_keyboard()) {
        code = display.wait_key();
    } else {
        code = read_terminal_key();
    }
    platform_state.keys.second_half = code == 0 && !platform_state.keys.second_half;
    return code;
}

void read_key_if_terminal() {
    if (isatty(STDIN_FILENO)) read_terminal_key();
}

void set_key_codes(const std::string& codes) {
    platform_state.keys.scripted = true;
    platform_state.keys.codes = codes;
    platform_state.keys.next = 0;
    platform_state.keys.second_half = false;
}

void clear_key_codes() {
    platform_state.keys = KeySource{};
}

void delay_ms(int ms) {
    if (ms <= 0) return;
    current_display().pause(ms);
}

void console_clear() {
    if (!graphics_active()) return;
    clear_device();
    console_screen_home();
}

void console_out(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
    screen_text(text);
}

void console_err(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    screen_text(text);
}

void console_perror(const char* text) {
    int saved = errno;
    std::string line = std::string(text) + ": " + std::strerror(saved) + "\n";
    console_err(line.c_str());
}

void end_program(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    current_display().finish();
    if (platform_state.end_hook != nullptr) platform_state.end_hook(status); // never returns
    std::exit(status);
}

void set_end_program_hook(EndProgramHook hook) {
    platform_state.end_hook = hook;
}
