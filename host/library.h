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

// Loads the library. Throws LoadError.
std::unique_ptr<Library> openLibrary(const std::filesystem::path& file);

// The file ending of plug-ins on this platform (".so" or ".aex").
const char* pluginExtension();

// Finds a section by name in an ELF64 little-endian image held in memory.
// Throws LoadError on a malformed image.
std::vector<std::uint8_t> elfSection(const std::vector<std::uint8_t>& image, const std::string& name);

}  // namespace qz::host
