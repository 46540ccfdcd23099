/*
 * Sets this process's plug-in path, which child processes inherit, and ties a randomly named
 * temporary folder to an object's lifetime.
 */
#include "bench/qzfx_bench_files.h"

#include <cstdlib>
#include <random>

namespace qz::bench {

void pluginsFromTheBuild() {
#ifdef _WIN32
  _putenv_s("QZ_PLUGIN_PATH", QZ_PLUGIN_DIR);
#else
  setenv("QZ_PLUGIN_PATH", QZ_PLUGIN_DIR, 1);
#endif
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
  std::filesystem::create_directories(folder_);
}

ScratchFolder::~ScratchFolder() {
  // With an error code a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace qz::bench
