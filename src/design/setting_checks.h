// design/setting_checks.h: the checks of a range of settings, each kind once with the worst
// finding and where it holds, for the warnings of the commands and of the workbench.
#pragma once

#include <string>
#include <vector>

#include "core/notch.h"

// The checks of many settings, each kind once: its worst finding, and at how many settings
// (of what in words, "settings" or "notches") it failed, from which angle to which.
struct SettingCheckLine {
    CheckFinding worst;
    std::string text;
};
std::vector<SettingCheckLine> setting_check_lines(const std::vector<NotchFigures>& rows,
                                                  const char* what);

// Whether some row has a check that makes its figures meaningless.
bool any_row_meaningless(const std::vector<NotchFigures>& rows);
