/*
 * Asks the system for the running executable's full path and takes the folder from it, so a failed
 * lookup makes both empty.
 */
#include "cli/platform/program_folder.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace qz::cli {

namespace fs = std::filesystem;

fs::path programFile() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A result that fills the buffer means the name was cut short.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return fs::path(buffer);
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self;
#endif
}

fs::path programFolder() { return programFile().parent_path(); }

}  // namespace qz::cli
