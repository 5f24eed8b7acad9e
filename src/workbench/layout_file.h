// workbench/layout_file.h: where the workbench keeps its window layout between runs: in the
// user's config folder, never beside the data file.
#pragma once

#include <string>

// $XDG_CONFIG_HOME/valvegear/workbench.ini when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/valvegear/workbench.ini; "" when neither gives a place (the layout is then not
// kept). xdg_config_home and home are the variables' values, or nullptr when unset.
std::string workbench_layout_path(const char* xdg_config_home, const char* home);

// Makes the folders of path that are missing (mode 0700, as config folders are made); false
// with "folder: reason" when one cannot be made.
bool make_layout_folder(const std::string& path, std::string& error);
