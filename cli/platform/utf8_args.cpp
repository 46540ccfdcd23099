#include "cli/platform/utf8_args.h"

#include <cstdlib>
#include <vector>

#include "cli/platform/ascii.h"

#ifdef _WIN32
#include "frame/windows_system.h"
#include <shellapi.h>
#endif

namespace qz::cli {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {
std::string narrow(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();  // the terminator the count included
  return out;
}
}  // namespace

void useUtf8Arguments(int& argc, char**& argv) {
  // Text written to a console shows as UTF-8 (redirected output is bytes
  // anyway); the console is shared with the shell, so its setting goes back at exit.
  static const UINT shellCodePage = GetConsoleOutputCP();
  if (shellCodePage != 0 && shellCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { SetConsoleOutputCP(shellCodePage); });
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return;  // keep what the runtime gave
  static std::vector<std::string> storage;
  static std::vector<char*> pointers;
  storage.clear();
  for (int i = 0; i < count; ++i) storage.push_back(narrow(wide[i]));
  LocalFree(wide);
  pointers.clear();
  for (std::string& s : storage) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

#else

void useUtf8Arguments(int&, char**&) {}

#endif

fs::path pathFromUtf8(std::string_view text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string fileEnding(const fs::path& path) { return asciiLower(utf8Of(path.extension())); }

}  // namespace qz::cli
