// What the qzfx tests share: a scratch folder per test, small file helpers and
// running qzfx as a process. Header only: every test file is a program of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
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

// For the shell: the arguments are ours, but may hold spaces or non-ASCII text.
inline std::string shellQuoted(const std::string& arg) {
#ifdef _WIN32
  return "\"" + arg + "\"";
#else
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
#endif
}

// Runs `program` with the arguments, in `workingFolder` if one is given; its
// output passes through files in `scratch`.
inline RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch, const std::filesystem::path& workingFolder = {}) {
  const auto out = scratch / "qzfx.stdout", err = scratch / "qzfx.stderr";
  std::string command = shellQuoted(program.string());
  for (const std::string& a : args) command += " " + shellQuoted(a);
#ifdef _WIN32
  if (!workingFolder.empty()) command = "cd /d " + shellQuoted(workingFolder.string()) + " && " + command;
#else
  if (!workingFolder.empty()) command = "cd " + shellQuoted(workingFolder.string()) + " && " + command;
#endif
  command += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
#ifdef _WIN32
  command = "\"" + command + "\"";  // cmd strips one outer pair of quotes
  // The narrow call would pass the command through the ANSI code page and lose
  // names and keys outside it; the wide one keeps all of the UTF-8 text.
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  const int status = _wsystem(wide.c_str());
#else
  const int status = std::system(command.c_str());
#endif
  RunResult r;
#ifdef _WIN32
  r.exitCode = status;
#else
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  r.out = readText(out);
  r.err = readText(err);
#ifdef _WIN32
  // Windows programs end text lines with CR LF; the tests compare lines.
  for (std::string* text : {&r.out, &r.err}) {
    std::string lf;
    for (std::size_t i = 0; i < text->size(); ++i)
      if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) lf += (*text)[i];
    *text = lf;
  }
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
