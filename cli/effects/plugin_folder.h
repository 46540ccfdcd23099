// Where qzfx looks for plug-ins: the folders named by QZ_PLUGIN_PATH, else a
// "plugins" folder beside or above its own program (the build tree), and the
// installed plug-in folder relative to the program (see QzInstallLayout.cmake).
#pragma once

#include <filesystem>
#include <vector>

namespace qz::cli {

// The folders to scan, in order. Throws CliError when there is none.
std::vector<std::filesystem::path> pluginFolders();

}  // namespace qz::cli
