// What the qzfx tests share: a scratch folder per test, small file helpers and
// running qzfx as a process. Header only: every test file is a program of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "frame/windows_system.h"
#else
#include <sys/wait.h>
#endif

namespace qz::clitest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("qzfx-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline int fileCount(const std::filesystem::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// Sets (or, given nullptr, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) had_ = true, old_ = old;
    put(value);
  }
  ~ScopedEnv() { put(had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void put(const char* value) {
#ifdef _WIN32
    _putenv_s(name_.c_str(), value ? value : "");
#else
    if (value) setenv(name_.c_str(), value, 1);
    else unsetenv(name_.c_str());
#endif
  }
  std::string name_, old_;
  bool had_ = false;
};

struct RunResult {
  int exitCode = -1;
  std::string out, err;
};

#ifdef _WIN32
inline std::wstring wideFromUtf8(const std::string& text) {
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (!wide.empty()) wide.pop_back();  // the terminator the count included
  return wide;
}

// One argument as the C runtime of a Windows program splits its command line:
// backslashes are literal unless they precede a quote.
inline std::wstring windowsArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// A file the child may write its output to (or, for "NUL", read nothing from).
inline OwnedHandle inheritableFile(const std::wstring& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return OwnedHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Starts the program itself rather than through cmd, whose quote rules and
// start-up under an emulator made the runs flaky. Returns the exit code, or -1
// with the reason in `why` when the program could not be run.
inline int runWindowsProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& out, const std::filesystem::path& err,
                             const std::filesystem::path& workingFolder, std::string& why) {
  const std::wstring exe = std::filesystem::absolute(program).wstring();
  std::wstring commandLine = windowsArgument(exe);
  for (const std::string& a : args) commandLine += L" " + windowsArgument(wideFromUtf8(a));
  const OwnedHandle input = inheritableFile(L"NUL", false);
  const OwnedHandle output = inheritableFile(out.wstring(), true), errors = inheritableFile(err.wstring(), true);
  if (!input || !output || !errors) {
    why = "cannot open the files for the program's input and output";
    return -1;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION started{};
  const std::wstring folder = workingFolder.empty() ? std::wstring() : workingFolder.wstring();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
    why = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return -1;
  }
  const OwnedHandle process(started.hProcess), thread(started.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.get(), &code)) {
    why = "cannot wait for the program";
    return -1;
  }
  return static_cast<int>(code);
}
#else
// For the shell: the arguments are ours, but may hold spaces or non-ASCII text.
inline std::string shellQuoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

// Runs `program` with the arguments, in `workingFolder` if one is given; its
// output passes through files in `scratch`.
inline RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch, const std::filesystem::path& workingFolder = {}) {
  const auto out = scratch / "qzfx.stdout", err = scratch / "qzfx.stderr";
  RunResult r;
#ifdef _WIN32
  std::string why;
  r.exitCode = runWindowsProgram(program, args, out, err, workingFolder, why);
  r.out = readText(out);
  r.err = why.empty() ? readText(err) : why;
  // Windows programs end text lines with CR LF; the tests compare lines.
  for (std::string* text : {&r.out, &r.err}) {
    std::string lf;
    for (std::size_t i = 0; i < text->size(); ++i)
      if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) lf += (*text)[i];
    *text = lf;
  }
#else
  std::string command = shellQuoted(program.string());
  for (const std::string& a : args) command += " " + shellQuoted(a);
  if (!workingFolder.empty()) command = "cd " + shellQuoted(workingFolder.string()) + " && " + command;
  command += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
  const int status = std::system(command.c_str());
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readText(out);
  r.err = readText(err);
#endif
  std::error_code ec;
  std::filesystem::remove(out, ec);
  std::filesystem::remove(err, ec);
  return r;
}

#ifdef QZFX_PATH
// Runs the built qzfx with the arguments; its output passes through files in `scratch`.
inline RunResult runQzfx(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  return runProgram(QZFX_PATH, args, scratch);
}
#endif

}  // namespace qz::clitest
