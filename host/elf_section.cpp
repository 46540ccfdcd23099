/*
 * Fetches the bytes of one named section from a 64-bit little-endian ELF file, or throws
 * LoadError. The header leads to the section table, the table to the section names, and a matching
 * name to the section's offset and size. Every read goes through FileParts, which holds it to the
 * file's size before allocating anything.
 */
#include <cstring>
#include <fstream>

#include "host/library.h"

namespace qz::host {
namespace {

// Reads parts of a file; a part that does not lie wholly inside it is an error.
class FileParts {
 public:
  // Opened at its end so that tellg() gives the size; bytes() therefore seeks before it reads.
  explicit FileParts(const std::filesystem::path& file) : in_(file, std::ios::binary | std::ios::ate) {
    if (!in_) throw LoadError("cannot read " + file.string());
    const std::streamoff end = in_.tellg();
    if (end < 0) throw LoadError("cannot read " + file.string());
    size_ = static_cast<std::uint64_t>(end);
  }
  std::vector<std::uint8_t> bytes(std::uint64_t at, std::uint64_t n, const char* what) {
    // Subtracts instead of adding, as at + n could wrap round. With 100 bytes, 20 at 90 fail
    // because only 10 are left.
    if (at > size_ || n > size_ - at) throw LoadError(std::string(what) + " lies past the end of the file");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    in_.seekg(static_cast<std::streamoff>(at));
    if (n && !in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n)))
      throw LoadError(std::string("cannot read ") + what);
    return out;
  }
  std::uint64_t size() const { return size_; }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// Copied because the offset may be unaligned for T. Nothing is checked here: the caller keeps the
// whole value inside the bytes.
template <class T>
T at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

}  // namespace

// Only the header, the section table, the section names and the one section
// are read: plug-ins carry megabytes of debug information that no look-up needs.
std::vector<std::uint8_t> elfSection(const std::filesystem::path& file, const std::string& name) {
  FileParts parts(file);
  if (parts.size() < 64) throw LoadError("not an ELF file");
  const auto header = parts.bytes(0, 64, "the ELF header");
  if (std::memcmp(header.data(), "\x7f" "ELF", 4) != 0) throw LoadError("not an ELF file");
  if (header[4] != 2 || header[5] != 1) throw LoadError("not a 64-bit little-endian ELF file");
  const auto shoff = at<std::uint64_t>(header, 0x28);
  const auto shentsize = at<std::uint16_t>(header, 0x3A);
  const auto shnum = at<std::uint16_t>(header, 0x3C);
  const auto shstrndx = at<std::uint16_t>(header, 0x3E);
  // Entries of 64 bytes or more keep the fields read below inside the table. A table of no
  // sections fails too, as no index is below 0.
  if (shentsize < 64 || shstrndx >= shnum) throw LoadError("ELF section table is malformed");
  // Widened before multiplying, since two 16-bit values multiply as int and 65535 * 65535 would
  // overflow it.
  const auto table = parts.bytes(shoff, std::uint64_t(shnum) * shentsize, "the ELF section table");
  auto field = [&](std::size_t section, std::size_t offset) {
    return at<std::uint64_t>(table, section * shentsize + offset);
  };
  const auto names = parts.bytes(field(shstrndx, 0x18), field(shstrndx, 0x20), "the ELF section names");
  for (std::size_t i = 0; i < shnum; ++i) {
    const auto nameAt = at<std::uint32_t>(table, i * shentsize);
    if (nameAt >= names.size()) continue;
    const char* begin = reinterpret_cast<const char*>(names.data() + nameAt);
    const std::size_t room = names.size() - nameAt;
    // A name with no zero before the table ends is passed over first, so the comparison cannot run
    // past the table.
    if (strnlen(begin, room) == room || name != begin) continue;
    return parts.bytes(field(i, 0x18), field(i, 0x20), ("ELF section '" + name + "'").c_str());
  }
  throw LoadError("no '" + name + "' section");
}

}  // namespace qz::host
