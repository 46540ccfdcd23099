/*
 * Opens plug-ins through the dynamic loader and reads their embedded data from ELF sections
 * without loading them. The object openLibrary returns owns the handle, so addresses got from
 * symbol must not be used once it is destroyed.
 */
#include <dlfcn.h>

#include "host/library.h"

namespace qz::host {
namespace {

class PosixLibrary final : public Library {
 public:
  explicit PosixLibrary(void* handle) : handle_(handle) {}
  ~PosixLibrary() override { dlclose(handle_); }
  void* symbol(const std::string& name) const override { return dlsym(handle_, name.c_str()); }

 private:
  void* handle_;
};

}  // namespace

const char* pluginExtension() { return ".so"; }

std::vector<std::uint8_t> readPiplBytes(const std::filesystem::path& file) { return elfSection(file, ".pipl"); }

std::vector<std::uint8_t> readParamDescriptionBytes(const std::filesystem::path& file) {
  return elfSection(file, ".qzparams");
}

std::unique_ptr<Library> openLibrary(const std::filesystem::path& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when called, so one call is kept for both the test and the text.
    const char* why = dlerror();
    throw LoadError("cannot load " + file.string() + ": " + (why ? why : "unknown error"));
  }
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace qz::host
