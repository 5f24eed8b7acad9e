// platform/key_script.cpp: the key file of the headless run, read into key codes.
// The names give the codes of the old console: Enter 13, Backspace 8, extended keys as 0 and a
// code.
#include "platform/key_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loading runs in two stages: load_key_script opens the path or takes standard input, and
// read_bounded collects its bytes into a string. parse_key_script then walks that string once,
// copying plain characters and replacing each bracketed name with its bytes from KEY_NAMES. The
// stages share no state; text, codes and error message travel through reference parameters, and a
// false return ends the run at the first fault.
struct KeyName {
    const char* name;
    const char* codes; // one code, or 0 and the second code of an extended key
    // Stored because extended codes begin with a zero byte, where a C string length would stop at
    // 0.
    int length;
};

const KeyName KEY_NAMES[] = {
    {"Enter", "\r", 1},    {"Bksp", "\b", 1},      {"Esc", "\x1b", 1},    {"Tab", "\t", 1},
    {"Space", " ", 1},     {"lt", "<", 1},         {"Up", "\0\x48", 2},   {"Down", "\0\x50", 2},
    {"Left", "\0\x4b", 2}, {"Right", "\0\x4d", 2}, {"Home", "\0\x47", 2}, {"End", "\0\x4f", 2},
    {"PgUp", "\0\x49", 2}, {"PgDn", "\0\x51", 2},  {"Ins", "\0\x52", 2},  {"Del", "\0\x53", 2},
    {"F1", "\0\x3b", 2},   {"F2", "\0\x3c", 2},    {"F3", "\0\x3d", 2},   {"F4", "\0\x3e", 2},
    {"F5", "\0\x3f", 2},   {"F6", "\0\x40", 2},    {"F7", "\0\x41", 2},   {"F8", "\0\x42", 2},
    {"F9", "\0\x43", 2},   {"F10", "\0\x44", 2},   {"F11", "\0\x85", 2},  {"F12", "\0\x86", 2},
};

} // namespace

// On failure codes keeps the keys parsed before the bad name, so use it only after true.
bool parse_key_script(const std::string& text, std::string& codes, std::string& error) {
    codes.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r') continue;
        if (c != '<') {
            codes += c;
            continue;
        }
        size_t close = text.find('>', i + 1);
        size_t line_end = text.find_first_of("\r\n", i + 1);
        // A name must close on its own line: in "<Up\n>" close is 4 and line_end 3, so it is
        // refused. On a last line without a line end, line_end is npos, the largest size_t, and
        // any found close passes.
        if (close == std::string::npos || close > line_end) {
            error = "unclosed key name at \"" + text.substr(i, std::min<size_t>(12, line_end - i)) +
                    "\" (write <lt> for a plain <)";
            return false;
        }
        std::string name = text.substr(i + 1, close - i - 1);
        const KeyName* found = nullptr;
        for (const KeyName& k : KEY_NAMES)
            if (name == k.name) found = &k;
        if (!found) {
            error = "unknown key name <" + name + ">";
            return false;
        }
        codes.append(found->codes, static_cast<size_t>(found->length));
        // The loop's ++i then steps past the '>': in "a<lt>b" i goes from 1 to 4, and b is read
        // next at 5.
        i = close;
    }
    return true;
}

namespace {

// The whole text of an open key file, up to MAX_KEY_SCRIPT_BYTES: a device such as /dev/zero
// would otherwise be read until memory runs out.
bool read_bounded(int fd, const std::string& path, std::string& text, std::string& error) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read key file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        text.append(buffer, static_cast<size_t>(n));
        // Tested after the append, so text may pass the limit by at most one buffer; exactly the
        // limit is accepted.
        if (text.size() > MAX_KEY_SCRIPT_BYTES) {
            error = "key file " + path + ": longer than " +
                    std::to_string(MAX_KEY_SCRIPT_BYTES >> 20) +
                    " MiB, the most a key script may be";
            return false;
        }
    }
}

} // namespace

bool load_key_script(const std::string& path, std::string& codes, std::string& error) {
    std::string text;
    int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = "cannot read key file " + path + ": " + std::strerror(errno);
        if (fd > STDIN_FILENO) close(fd);
        return false;
    }
    bool read = !S_ISDIR(st.st_mode) && read_bounded(fd, path, text, error);
    // A folder can be opened read-only without an error, so its message is made here from EISDIR.
    if (S_ISDIR(st.st_mode)) error = "cannot read key file " + path + ": " + std::strerror(EISDIR);
    if (fd != STDIN_FILENO) close(fd);
    if (!read) return false;
    if (!parse_key_script(text, codes, error)) {
        error = "key file " + path + ": " + error;
        return false;
    }
    return true;
}
