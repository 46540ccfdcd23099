/*
 * Gives a writer a hidden temporary path beside the target, then renames it over the target on
 * commit. The object owns that path from construction on: unless commit succeeds, its destructor
 * deletes whatever was written there. Sharing the target's folder keeps both names on one file
 * system, which a rename needs.
 */
#include "cli/image/atomic_output.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/error.h"
#include "cli/platform/c_file.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {
std::string uniqueTag() {
  // Process id, counter and random number together keep names apart between processes, between
  // threads of one process, and between machines sharing a folder.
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
  // For out/a.png this builds something like out/.a.qzfx-812-0-5531.png.
  temporary += name.stem();
  temporary += ".qzfx-" + uniqueTag();
  temporary += name.extension();
  temporary_ = target_.parent_path() / temporary;
}

AtomicOutput::~AtomicOutput() {
  if (committed_) return;
  // The error code overload keeps a failed removal from throwing out of a destructor; a file that
  // was never made is no error.
  std::error_code ec;
  fs::remove(temporary_, ec);
}

void AtomicOutput::checkWritable(const fs::path& target) {
  // Creates the file a real write would, closes it at once, and lets the probe's destructor remove
  // it.
  const AtomicOutput probe(target);
  if (!openFile(probe.temporary(), true)) {
    const std::string why = std::generic_category().message(errno);
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    throw CliError("cannot write " + utf8Of(target) + ": no file can be made in the folder " + utf8Of(folder) + " (" +
                   why + ")");
  }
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
  // Set only after the rename, so a failed commit still has its temporary removed.
  committed_ = true;
}

}  // namespace qz::cli
