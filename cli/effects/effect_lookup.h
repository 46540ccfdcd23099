// Finding effects in the plug-in folders by the names users type, and loading them.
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

// The effect `name` (as findEffect takes it) loaded and set up. Throws
// CliError as findEffect does, and with the host's reason when set-up fails.
std::unique_ptr<host::EffectInstance> openEffect(const std::vector<FoundPlugin>& found, std::string_view name);
// The same, from the plug-in folders.
std::unique_ptr<host::EffectInstance> openEffect(std::string_view name);

}  // namespace qz::cli
