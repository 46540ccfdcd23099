// A shared library opened by its full path, closed when the object goes.
// POSIX only: the Windows build opens no module of its own.
#pragma once

#include <filesystem>
#include <string>

namespace qz::cli {

class SharedLibrary {
 public:
  // Opens exactly `file`: a full path is never looked up on the library
  // search path. Kept mapped until the process ends, even once closed, so
  // code of the library that the system runs late (thread and exit
  // handlers) is still there. Throws CliError with the loader's reason.
  explicit SharedLibrary(const std::filesystem::path& file);
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The exported symbol `name`, or null.
  void* symbol(const char* name) const;

 private:
  void* handle_;
};

}  // namespace qz::cli
