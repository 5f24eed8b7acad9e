// platform/module_loader.cpp: finds a module beside the program or where it is installed and
// loads it with the dynamic loader.
#include "platform/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "platform/platform_state.h"

#ifndef VALVEGEAR_MODULE_DIR
#define VALVEGEAR_MODULE_DIR "../lib/valvegear" // relative to the program's folder
#endif

namespace {

// The folder of the running program ("" when it cannot be told).
std::string program_folder() {
    std::vector<char> path(4096);
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "";
    std::string exe(path.data(), static_cast<size_t>(n));
    return exe.substr(0, exe.find_last_of('/'));
}

// Where the module may be: beside the program, then where it is installed.
std::vector<std::string> module_candidates(const std::string& chosen_path, const char* file) {
    if (!chosen_path.empty()) return {chosen_path};
    std::string folder = program_folder();
    return {folder + "/" + file, folder + "/" VALVEGEAR_MODULE_DIR "/" + file};
}

} // namespace

std::string foreign_module_message(const char* what, const std::string& path) {
    return std::string("the ") + what + " module " + path + " does not belong to this program";
}

bool load_module(const std::string& chosen_path, const char* file, const char* entry,
                 const char* what, ModuleEntry& found, std::string& message) {
    std::string looked;
    for (const std::string& path : module_candidates(chosen_path, file)) {
        if (access(path.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : ", ") + path;
            continue;
        }
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            message = std::string("cannot load the ") + what + " module: " + dlerror();
            return false;
        }
        found.entry = dlsym(handle, entry);
        found.path = path;
        if (!found.entry) {
            message = foreign_module_message(what, path);
            return false;
        }
        return true;
    }
    message = std::string("the ") + what + " module is missing (looked for " + looked + ")";
    return false;
}

void set_picture_module_path(const std::string& path) {
    platform_state.picture_module_path = path;
}
