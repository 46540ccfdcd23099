#include "cli/effects/plugin_folder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/error.h"
#include "cli/platform/program_folder.h"

namespace qz::cli {

namespace fs = std::filesystem;

std::vector<fs::path> pluginFolders() {
#ifdef _WIN32
  constexpr char kSeparator = ';';
#else
  constexpr char kSeparator = ':';
#endif
  std::vector<fs::path> folders;
  if (const char* env = std::getenv("QZ_PLUGIN_PATH"); env && *env) {
    const std::string list = env;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t end = std::min(list.find(kSeparator, start), list.size());
      if (end > start) folders.emplace_back(list.substr(start, end - start));
      start = end + 1;
    }
    return folders;
  }
  const fs::path bin = programFolder();
  std::error_code ec;
  // The build tree keeps the plug-ins beside or above the program; an install
  // keeps them where the install layout puts them, relative to the program.
  for (const fs::path& candidate : {bin / "plugins", bin / ".." / "plugins", bin / QZ_PLUGINS_FROM_BIN})
    if (!bin.empty() && fs::is_directory(candidate, ec)) folders.push_back(candidate.lexically_normal());
  if (folders.empty())
    throw CliError("no plug-in folder: put the plug-ins in " + (bin / "plugins").string() +
                   " or name their folder in QZ_PLUGIN_PATH");
  return folders;
}

}  // namespace qz::cli
