/*
 * Loads plug-ins to run them, or maps them as data to copy out one embedded resource. The two
 * paths stay apart: openLibrary hands its module to an object that frees it on destruction, while
 * the two read functions share resourceBytes, which holds its mapping just for the length of the
 * call. Failures become LoadError, mostly with the system's own message.
 */
#include <windows.h>

#include "host/library.h"

namespace qz::host {
namespace {

std::string lastError() {
  const DWORD code = GetLastError();
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  // The buffer starts zeroed, so when no message is found the string is empty and the result falls
  // back to the number, such as "error 126".
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

class WindowsLibrary final : public Library {
 public:
  explicit WindowsLibrary(HMODULE module) : module_(module) {}
  ~WindowsLibrary() override { FreeLibrary(module_); }
  void* symbol(const std::string& name) const override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name.c_str()));
  }

 private:
  HMODULE module_;
};

// A library mapped as data only: its resources can be read, none of its code runs.
class DataModule {
 public:
  explicit DataModule(const std::filesystem::path& file)
      : module_(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {
    // A throw here means the destructor does not run, so FreeLibrary is not given a null module.
    if (!module_) throw LoadError("cannot read " + file.string() + ": " + lastError());
  }
  ~DataModule() { FreeLibrary(module_); }
  DataModule(const DataModule&) = delete;
  DataModule& operator=(const DataModule&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

}  // namespace

const char* pluginExtension() { return ".aex"; }

namespace {

// A resource of the plug-in's in US English, the language the build gives them.
std::vector<std::uint8_t> resourceBytes(const std::filesystem::path& file, const wchar_t* type, const char* typeName) {
  DataModule module(file);
  // Asks for this exact language; the 1033 in the message below is the same id, (1 << 10) | 9.
  HRSRC info = FindResourceExW(module.get(), type, MAKEINTRESOURCEW(16000), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (!info) throw LoadError(std::string("no ") + typeName + " resource 16000 (language 1033)");
  const DWORD size = SizeofResource(module.get(), info);
  HGLOBAL loaded = LoadResource(module.get(), info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw LoadError(std::string("cannot load the ") + typeName + " resource: " + lastError());
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The bytes lie inside the mapping, so they are copied out before module's destructor unmaps it.
  return {bytes, bytes + size};
}

}  // namespace

std::vector<std::uint8_t> readPiplBytes(const std::filesystem::path& file) {
  return resourceBytes(file, L"PIPL", "PIPL");
}

std::vector<std::uint8_t> readParamDescriptionBytes(const std::filesystem::path& file) {
  return resourceBytes(file, L"QZPARAMS", "QZPARAMS");
}

std::unique_ptr<Library> openLibrary(const std::filesystem::path& file) {
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) throw LoadError("cannot load " + file.string() + ": " + lastError());
  return std::make_unique<WindowsLibrary>(module);
}

}  // namespace qz::host
