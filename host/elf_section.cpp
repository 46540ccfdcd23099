/*
 * Pulls the raw bytes of one named section out of a 64-bit little-endian ELF image held in memory.
 * It finds the section header table through the file header, locates the table of section names,
 * then walks the headers until a name matches. Offsets come from the file itself, so they are
 * checked against the image size before use, and failures are reported by throwing LoadError.
 */
#include <cstring>

#include "host/library.h"

namespace qz::host {
namespace {

template <class T>
T read(const std::vector<std::uint8_t>& image, std::uint64_t at) {
  // Subtracting from the size, once `at` is known to be within it, avoids a sum that could wrap
  // round for a huge offset.
  if (at > image.size() || sizeof(T) > image.size() - at) throw LoadError("ELF header points past the end of the file");
  T v;
  // Copied because the offset need not be aligned for T.
  std::memcpy(&v, image.data() + at, sizeof v);
  return v;
}

}  // namespace

std::vector<std::uint8_t> elfSection(const std::vector<std::uint8_t>& image, const std::string& name) {
  if (image.size() < 64 || std::memcmp(image.data(), "\x7f" "ELF", 4) != 0) throw LoadError("not an ELF file");
  if (image[4] != 2 || image[5] != 1) throw LoadError("not a 64-bit little-endian ELF file");
  const auto shoff = read<std::uint64_t>(image, 0x28);
  const auto shentsize = read<std::uint16_t>(image, 0x3A);
  const auto shnum = read<std::uint16_t>(image, 0x3C);
  const auto shstrndx = read<std::uint16_t>(image, 0x3E);
  // The index test also rejects a table with no sections.
  if (shentsize < 64 || shstrndx >= shnum) throw LoadError("ELF section table is malformed");
  // With shoff 0x1000 and 64-byte entries, header 3 starts at 0x10C0 and its file offset field is
  // at 0x10D8.
  auto header = [&](std::uint64_t i) { return shoff + i * shentsize; };
  const auto strOffset = read<std::uint64_t>(image, header(shstrndx) + 0x18);
  const auto strSize = read<std::uint64_t>(image, header(shstrndx) + 0x20);
  if (strOffset > image.size() || strSize > image.size() - strOffset) throw LoadError("ELF section names overrun the file");
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const auto nameAt = read<std::uint32_t>(image, header(i));
    if (nameAt >= strSize) continue;
    const char* begin = reinterpret_cast<const char*>(image.data() + strOffset + nameAt);
    const std::size_t room = static_cast<std::size_t>(strSize - nameAt);
    // A name with no terminator inside the table is skipped first, as comparing it would read past
    // the end.
    if (strnlen(begin, room) == room || name != begin) continue;
    const auto offset = read<std::uint64_t>(image, header(i) + 0x18);
    const auto size = read<std::uint64_t>(image, header(i) + 0x20);
    if (offset > image.size() || size > image.size() - offset) throw LoadError("ELF section '" + name + "' overruns the file");
    // The first match wins, returned as a copy independent of the image.
    return {image.begin() + static_cast<std::ptrdiff_t>(offset), image.begin() + static_cast<std::ptrdiff_t>(offset + size)};
  }
  throw LoadError("no '" + name + "' section");
}

}  // namespace qz::host
