// Any bytes as an image file: readPicture returns a picture whose samples fill
// its size exactly, or throws CliError, within the memory the run allows (an
// OpenEXR header that claims more than its file holds is refused by qzfx
// before the image library opens the file). The bytes go to a file of their
// own since the reader takes a path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"

namespace {

// The file's name ends as its content begins, so the image library goes
// straight to the reader meant; anything else gets an ending no format claims
// and the library tries every reader it has.
const char* endingFor(const std::uint8_t* data, std::size_t size) {
  auto startsWith = [&](const char* magic, std::size_t n) { return size >= n && std::memcmp(data, magic, n) == 0; };
  if (startsWith("\x76\x2f\x31\x01", 4)) return ".exr";
  if (startsWith("II*\0", 4) || startsWith("MM\0*", 4)) return ".tif";
  if (startsWith("\x89PNG", 4)) return ".png";
  return ".input";
}

// One file per process and ending, removed at exit.
std::filesystem::path scratchFile(const char* ending) {
  static const std::filesystem::path stem =
      std::filesystem::temp_directory_path() / ("qz_image_fuzz_" + std::to_string(getpid()));
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      for (const char* e : {".exr", ".tif", ".png", ".input"}) std::filesystem::remove(stem.string() + e, ec);
    }
  } remover;
  return stem.string() + ending;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = scratchFile(endingFor(data, size));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  try {
    const qz::cli::Picture p = qz::cli::readPicture(file);
    if (p.width <= 0 || p.height <= 0) std::abort();
    const std::size_t want = p.samples();
    const std::size_t have = p.depth == qz::cli::FileDepth::U8    ? p.u8.size()
                             : p.depth == qz::cli::FileDepth::U16 ? p.u16.size()
                                                                  : p.f32.size();
    if (have != want) std::abort();
  } catch (const qz::cli::CliError&) {
  }
  return 0;
}
