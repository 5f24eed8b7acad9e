// workbench/layout_file.cpp: the layout file's place in the user's config folder.
// Needs only the environment's two values and the file system.
#include "workbench/layout_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
constexpr const char* LAYOUT_FILE = "valvegear/workbench.ini";

bool absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string joined(std::string folder, const char* rest) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/") folder += '/';
    return folder + rest;
}
} // namespace

std::string workbench_layout_path(const char* xdg_config_home, const char* home) {
    // NOTE: a relative XDG_CONFIG_HOME is to be ignored: it would put the file wherever the
    // program was started, which may be the folder of the data file.
    if (absolute(xdg_config_home)) return joined(xdg_config_home, LAYOUT_FILE);
    if (absolute(home)) return joined(joined(home, ".config"), LAYOUT_FILE);
    return "";
}

bool make_layout_folder(const std::string& path, std::string& error) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
            struct stat st {};
            if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            errno = ENOTDIR;
        }
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
