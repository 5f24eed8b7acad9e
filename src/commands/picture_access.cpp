// commands/picture_access.cpp: the kinds of picture file by their names' endings; the picture
// module loaded through the platform's module loader, its table checked to be this build's.
#include "commands/picture_access.h"

#include <utility>

#include "commands/command_support.h"
#include "platform/module_loader.h"
#include "platform/platform_state.h"

PictureKind picture_kind_for_path(const std::string& path) {
    const std::pair<const char*, PictureKind> endings[] = {
        {".png", PictureKind::PNG}, {".svg", PictureKind::SVG}, {".pdf", PictureKind::PDF},
        {".dxf", PictureKind::DXF}, {".gif", PictureKind::GIF},
    };
    for (const auto& [ending, kind] : endings)
        if (has_extension(path, ending)) return kind;
    return PictureKind::NONE;
}

const PictureModule* picture_module(std::string& message) {
    static const PictureModule* loaded = nullptr;
    if (!loaded)
        loaded = load_module_table<PictureModule>(platform_state.picture_module_path,
                                                  PICTURE_MODULE_FILE, PICTURE_MODULE_ENTRY,
                                                  "picture", PICTURE_MODULE_VERSION, message);
    return loaded;
}
