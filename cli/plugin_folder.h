// Where qzfx looks for plug-ins: the folders named by QZ_PLUGIN_PATH, else a
// "plugins" folder beside or above its own program (the build tree), and the
// installed plug-in folder relative to the program (see QzInstallLayout.cmake).
#pragma once

#include <filesystem>
#include <vector>

namespace qz::cli {

// The folders to scan, in order. Throws CliError when there is none.
std::vector<std::filesystem::path> pluginFolders();

// The folder holding the running program (empty if the system does not say).
std::filesystem::path programFolder();

}  // namespace qz::cli
