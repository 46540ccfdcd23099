// What the qzfx benchmarks share: a scratch folder for their files, and the
// build's plug-ins for qzfx run in this process or as one.
#pragma once

#include <filesystem>
#include <string>

namespace qz::bench {

void pluginsFromTheBuild();

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path path(const std::string& name) const { return folder_ / name; }

 private:
  std::filesystem::path folder_;
};

}  // namespace qz::bench
