// Writing a file so that readers see either the old file or the complete new
// one: the bytes go to a temporary file in the same folder, which then replaces
// the target in one rename.
#pragma once

#include <filesystem>

namespace qz::cli {

class AtomicOutput {
 public:
  explicit AtomicOutput(std::filesystem::path target);
  // Removes the temporary file unless it was committed.
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Where to write; it keeps the target's extension, so writers that go by
  // the name pick the same format.
  const std::filesystem::path& temporary() const { return temporary_; }
  const std::filesystem::path& target() const { return target_; }
  // Replaces the target with the temporary file. Throws CliError.
  void commit();

  // Throws CliError, "cannot write TARGET: ...", when no file can be made
  // beside `target`, which writing it would otherwise find out only once its
  // pixels are rendered. Leaves nothing behind.
  static void checkWritable(const std::filesystem::path& target);

 private:
  std::filesystem::path target_, temporary_;
  bool committed_ = false;
};

}  // namespace qz::cli
