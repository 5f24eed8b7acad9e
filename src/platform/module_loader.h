// platform/module_loader.h: the modules of our own that the program loads at run time, the
// window and the pictures, so that their libraries never load with the program.
#pragma once

#include <string>

// A module that was found and loaded: the address of its entry and the file it came from.
struct ModuleEntry {
    void* entry = nullptr;
    std::string path;
};

// Loads the module file (a name such as "valvegear-window.so") and finds its entry: from
// chosen_path when that is not empty, else beside the program (the build folder), else in the
// module folder of an installed program. False with a message that names the module by what
// ("window"): missing (and where it was looked for), not loadable, or without the entry.
// NOTE: a module is never closed again: its libraries may keep threads and handlers.
bool load_module(const std::string& chosen_path, const char* file, const char* entry,
                 const char* what, ModuleEntry& found, std::string& message);

// The message for a module whose entry or table is not that of this program.
std::string foreign_module_message(const char* what, const std::string& path);

// Loads a module (as load_module) and takes its table from the entry: nullptr with a message
// when the module cannot be loaded or its table is not of this program's version.
template <typename Table>
const Table* load_module_table(const std::string& chosen_path, const char* file, const char* entry,
                               const char* what, int version, std::string& message) {
    ModuleEntry found;
    if (!load_module(chosen_path, file, entry, what, found, message)) return nullptr;
    using Entry = const Table* (*)();
    const Table* table = reinterpret_cast<Entry>(found.entry)();
    if (!table || table->version != version) {
        message = foreign_module_message(what, found.path);
        return nullptr;
    }
    return table;
}

// Where the picture module is to be loaded from, instead of beside the program or where it is
// installed (tests and benchmarks, whose program is not the valvegear program).
void set_picture_module_path(const std::string& path);
