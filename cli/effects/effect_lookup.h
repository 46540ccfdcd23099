// Finding effects in the plug-in folders by the names users type.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace qz::cli {

// One plug-in file of a folder: loaded, or the reason it could not be.
struct FoundPlugin {
  std::filesystem::path file;
  std::shared_ptr<host::Plugin> plugin;
  std::string error;
};

// Every plug-in file of the folders, in folder order and by name within a folder.
std::vector<FoundPlugin> scanPlugins(const std::vector<std::filesystem::path>& folders);

// scanPlugins over the plug-in folders (see plugin_folder.h); finding no
// plug-in file at all is an error naming the folders. Throws CliError.
std::vector<FoundPlugin> scanPluginFoldersOrFail();

// The effect whose short name ("Keying", any case) or effect name ("QZ_Keying_01_")
// is `name`; the first such in folder order. Throws CliError naming the effects
// there are, and any file that could not be loaded.
std::shared_ptr<host::Plugin> findEffect(const std::vector<FoundPlugin>& found, std::string_view name);

// ASCII letters compared without case; other bytes exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace qz::cli
