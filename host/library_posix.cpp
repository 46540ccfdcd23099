#include <dlfcn.h>

#include <fstream>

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

std::vector<std::uint8_t> readPiplBytes(const std::filesystem::path& file) {
  // One read of the whole file: a stream iterator goes byte by byte, which a
  // scan of every plug-in on each start of qzfx feels.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw LoadError("cannot read " + file.string());
  const std::streamoff size = in.tellg();
  if (size < 0) throw LoadError("cannot read " + file.string());
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(image.data()), size)) throw LoadError("cannot read " + file.string());
  return elfSection(image, ".pipl");
}

std::unique_ptr<Library> openLibrary(const std::filesystem::path& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw LoadError("cannot load " + file.string() + ": " + (why ? why : "unknown error"));
  }
  return std::make_unique<PosixLibrary>(handle);
}

}  // namespace qz::host
