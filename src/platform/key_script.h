// platform/key_script.h: reads a key file for the headless run into key codes.
// Every character is one key; line ends are skipped; <Name> stands for one named key.
#pragma once

#include <cstddef>
#include <string>

// Turns the text of a key file into key codes (extended keys as 0 and their second code).
// False, with a message naming the bad part, for an unknown or unclosed name.
bool parse_key_script(const std::string& text, std::string& codes, std::string& error);

constexpr size_t MAX_KEY_SCRIPT_BYTES = size_t{16} << 20; // 16 MiB

// Reads and parses a key file; path "-" reads standard input.  False with a message when
// the file cannot be read (a folder, or more than MAX_KEY_SCRIPT_BYTES) or does not parse.
bool load_key_script(const std::string& path, std::string& codes, std::string& error);
