#include "cli/image/atomic_output.h"

#include <atomic>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/error.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {
std::string uniqueTag() {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  std::random_device random;
  return std::to_string(pid) + "-" + std::to_string(counter++) + "-" + std::to_string(random() & 0xFFFFF);
}
}  // namespace

AtomicOutput::AtomicOutput(fs::path target) : target_(std::move(target)) {
  const fs::path name = target_.filename();
  // Joined as paths, not narrow strings: on Windows those pass through the
  // ANSI code page and would lose a name's other characters.
  fs::path temporary = ".";
  temporary += name.stem();
  temporary += ".qzfx-" + uniqueTag();
  temporary += name.extension();
  temporary_ = target_.parent_path() / temporary;
}

AtomicOutput::~AtomicOutput() {
  if (committed_) return;
  std::error_code ec;
  fs::remove(temporary_, ec);
}

void AtomicOutput::commit() {
#ifdef _WIN32
  const bool ok = MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  const std::string why = ok ? "" : "error " + std::to_string(GetLastError());
#else
  std::error_code ec;
  fs::rename(temporary_, target_, ec);
  const bool ok = !ec;
  const std::string why = ec.message();
#endif
  if (!ok) throw CliError("cannot replace " + target_.string() + ": " + why);
  committed_ = true;
}

}  // namespace qz::cli
