// commands/picture_access.h: the kinds of picture file, and the picture module as the commands
// reach it: loaded on the first picture a command draws, never before, and kept from then on.
#pragma once

#include <string>

#include "pictures/picture_module.h"

// The kind a file name asks for by its ending (any case); NONE for another ending or a name
// that is only an ending.
PictureKind picture_kind_for_path(const std::string& path);

// The picture module's table; nullptr with a message when the module is missing, cannot be
// loaded or belongs to another build.
const PictureModule* picture_module(std::string& message);
