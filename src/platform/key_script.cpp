// platform/key_script.cpp: the key file of the headless run, read into key codes.
// The names give the codes of the old console: Enter 13, Backspace 8, extended keys as 0 and a code.
#include "platform/key_script.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

struct KeyName {
    const char* name;
    const char* codes; // one code, or 0 and the second code of an extended key
    int length;
};

const KeyName KEY_NAMES[] = {
    {"Enter", "\r", 1},      {"Bksp", "\b", 1},       {"Esc", "\x1b", 1},     {"Tab", "\t", 1},
    {"Space", " ", 1},       {"lt", "<", 1},          {"Up", "\0\x48", 2},    {"Down", "\0\x50", 2},
    {"Left", "\0\x4b", 2},   {"Right", "\0\x4d", 2},  {"Home", "\0\x47", 2},  {"End", "\0\x4f", 2},
    {"PgUp", "\0\x49", 2},   {"PgDn", "\0\x51", 2},   {"Ins", "\0\x52", 2},   {"Del", "\0\x53", 2},
    {"F1", "\0\x3b", 2},     {"F2", "\0\x3c", 2},     {"F3", "\0\x3d", 2},    {"F4", "\0\x3e", 2},
    {"F5", "\0\x3f", 2},     {"F6", "\0\x40", 2},     {"F7", "\0\x41", 2},    {"F8", "\0\x42", 2},
    {"F9", "\0\x43", 2},     {"F10", "\0\x44", 2},    {"F11", "\0\x85", 2},   {"F12", "\0\x86", 2},
};

} // namespace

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
        codes.append(found->codes, found->length);
        i = close;
    }
    return true;
}

bool load_key_script(const std::string& path, std::string& codes, std::string& error) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot read key file " + path + ": " + std::strerror(errno);
            return false;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    if (!parse_key_script(text, codes, error)) {
        error = "key file " + path + ": " + error;
        return false;
    }
    return true;
}
