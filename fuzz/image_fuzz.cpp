// Any bytes as an image file: readPicture returns a picture whose samples fill
// its size exactly, or throws CliError. The bytes go to a file of their own
// since the reader takes a path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/error.h"
#include "cli/image_file.h"
#include "cli/sanitizer_hooks.h"

namespace {

// The system's OpenEXR library reads each header attribute by first sizing a
// buffer to the length the file claims (up to 2 GB), and only then finds the
// file too short: seconds of work and gigabytes for a few hundred bytes,
// inside the library, before qzfx sees anything. Such inputs are passed over
// so the fuzzer spends its time elsewhere.
bool exrClaimsMoreThanItHolds(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || data[0] != 0x76 || data[1] != 0x2f || data[2] != 0x31 || data[3] != 0x01) return false;
  const bool multipart = (data[5] & 0x10) != 0;
  std::size_t at = 8;
  auto skipText = [&] {
    const std::size_t start = at;
    while (at < size && data[at] != 0) ++at;
    const bool empty = at == start;
    ++at;
    return empty;
  };
  while (at < size) {
    if (skipText()) {  // an empty name ends a header; an empty header ends them all
      if (!multipart || at >= size || data[at] == 0) return false;
      continue;
    }
    skipText();
    if (at + 4 > size) return false;
    const std::uint32_t length = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                                 std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
    at += 4;
    if (length > size - at) return true;
    at += length;
  }
  return false;
}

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
  if (exrClaimsMoreThanItHolds(data, size)) return 0;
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
