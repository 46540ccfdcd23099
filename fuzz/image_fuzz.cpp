// Any bytes as an image file: readPicture returns a picture whose samples fill
// its size exactly, or throws CliError. The bytes go to a file of their own
// (one per process) since the reader takes a path; its name has no format
// ending, so the image library goes by the content alone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/error.h"
#include "cli/image_file.h"
#include "cli/sanitizer_hooks.h"

namespace {

const std::filesystem::path& scratchFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qz_image_fuzz_" + std::to_string(getpid()) + ".input");
  static const struct Remover {
    ~Remover() {
      std::error_code ec;
      std::filesystem::remove(file, ec);
    }
  } remover;
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& file = scratchFile();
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
