/*
 * Finds the plug-in files, loads them, and matches the name a user typed. Files that fail to load
 * travel in the same list as the loaded ones, so that findEffect can mention them when a name is
 * not found. Callers opening several effects should scan once and pass the list, since the short
 * form of openEffect scans again at each call.
 */
#include "cli/effects/effect_lookup.h"

#include "cli/effects/plugin_folder.h"
#include "cli/error.h"
#include "cli/platform/ascii.h"

namespace qz::cli {

namespace fs = std::filesystem;

std::vector<FoundPlugin> scanPluginFoldersOrFail() {
  const auto folders = pluginFolders();
  auto found = scanPlugins(folders);
  if (found.empty()) {
    std::string where;
    for (const auto& f : folders) where += (where.empty() ? "" : ", ") + f.string();
    throw CliError("no plug-ins in " + where);
  }
  return found;
}

std::vector<FoundPlugin> scanPlugins(const std::vector<fs::path>& folders) {
  std::vector<FoundPlugin> found;
  for (const fs::path& folder : folders)
    for (const fs::path& file : host::findPlugins(folder)) {
      FoundPlugin f{file, nullptr, {}};
      // A failure is recorded instead of thrown, so one broken file does not hide the others.
      try {
        f.plugin = host::Plugin::load(file);
      } catch (const std::exception& e) {
        f.error = e.what();
      }
      found.push_back(std::move(f));
    }
  return found;
}

// The first match in list order wins. Names passed on the way are gathered only for the message,
// as in "unknown effect 'Blur'; the effects are: Keying".
std::shared_ptr<host::Plugin> findEffect(const std::vector<FoundPlugin>& found, std::string_view name) {
  std::string known, broken;
  for (const FoundPlugin& f : found) {
    if (!f.plugin) {
      broken += (broken.empty() ? "" : ", ") + f.file.filename().string();
      continue;
    }
    const auto& pipl = f.plugin->pipl();
    if (equalsIgnoringCase(f.plugin->shortName(), name) || equalsIgnoringCase(pipl.matchName, name) ||
        equalsIgnoringCase(pipl.name, name))
      return f.plugin;
    known += (known.empty() ? "" : ", ") + f.plugin->shortName();
  }
  std::string message = "unknown effect '" + std::string(name) + "'";
  message += known.empty() ? "; no effects were found" : "; the effects are: " + known;
  if (!broken.empty()) message += " (could not load: " + broken + ")";
  throw CliError(message);
}

std::unique_ptr<host::EffectInstance> openEffect(const std::vector<FoundPlugin>& found, std::string_view name) {
  auto effect = std::make_unique<host::EffectInstance>(findEffect(found, name));
  effect->setUp();
  return effect;
}

// The scanned list is a temporary that lives until the whole call has returned, so passing it by
// reference is sound.
std::unique_ptr<host::EffectInstance> openEffect(std::string_view name) { return openEffect(scanPluginFoldersOrFail(), name); }

}  // namespace qz::cli
