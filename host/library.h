// Loading a plug-in library, behind one small interface per platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz::host {

struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Library {
 public:
  virtual ~Library() = default;
  // The named export, or nullptr.
  virtual void* symbol(const std::string& name) const = 0;
};

// The PiPL bytes of a plug-in file, read without loading it (ELF: the ".pipl"
// section; Windows: the "PIPL" resource 16000). Throws LoadError.
std::vector<std::uint8_t> readPiplBytes(const std::filesystem::path& file);

// The parameter description the build embedded in a plug-in file, read without
// loading it (ELF: the ".qzparams" section; Windows: the "QZPARAMS" resource
// 16000). Throws LoadError.
std::vector<std::uint8_t> readParamDescriptionBytes(const std::filesystem::path& file);

// Loads the library. Throws LoadError.
std::unique_ptr<Library> openLibrary(const std::filesystem::path& file);

// The file ending of plug-ins on this platform (".so" or ".aex").
const char* pluginExtension();

// The bytes of a section, by name, of an ELF64 little-endian file. Throws
// LoadError on a malformed file or a missing section.
std::vector<std::uint8_t> elfSection(const std::filesystem::path& file, const std::string& name);

}  // namespace qz::host
