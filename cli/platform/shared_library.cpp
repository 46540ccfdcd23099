#include "cli/platform/shared_library.h"

#include <dlfcn.h>

#include "cli/error.h"

namespace qz::cli {

namespace {

// The loader's reason, without the path it repeats in front of it.
std::string loaderError(const std::string& path) {
  const char* text = dlerror();
  std::string reason = text ? text : "unknown error";
  if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
  return reason;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::filesystem::path& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (!handle_) throw CliError(loaderError(file.string()));
}

SharedLibrary::~SharedLibrary() { dlclose(handle_); }

void* SharedLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace qz::cli
