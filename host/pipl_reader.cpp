/*
 * Decodes a PiPL resource into a PiplInfo and decides from it whether an effect declares
 * concurrent renders. parsePipl reads a ten-byte header, then walks the properties, each a 16-byte
 * head followed by data padded to four bytes. Reader checks bounds on every access, and the small
 * decoders turn one property's data into a string, word or version. Missing required properties
 * are detected after the walk, so their order in the file does not matter.
 */
#include "host/pipl_reader.h"

#include "frame/host_api.h"

#include <string_view>

namespace qz::host {
namespace {

// Puts the first character in the top byte, so "8BIM" is 0x3842494D. As words are read
// little-endian, the file holds those bytes reversed: 4D 49 42 38.
constexpr std::uint32_t code(std::string_view c) {
  return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
         (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

std::string codeText(std::uint32_t c) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char ch = static_cast<char>((c >> (24 - 8 * i)) & 0xFF);
    // Unprintable bytes become '?', which keeps error messages readable for damaged input.
    s[static_cast<std::size_t>(i)] = (ch >= 0x20 && ch < 0x7F) ? ch : '?';
  }
  return s;
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}
  std::uint32_t u16(std::size_t at) const {
    need(at, 2);
    return std::uint32_t(b_[at]) | (std::uint32_t(b_[at + 1]) << 8);
  }
  std::uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }
  void need(std::size_t at, std::size_t n) const {
    // Subtracting after the first test avoids the overflow that at + n could have. In 20 bytes,
    // reading 8 at 16 fails because 8 > 4.
    if (at > b_.size() || n > b_.size() - at) throw PiplError("PiPL is truncated at byte " + std::to_string(at));
  }
  std::span<const std::uint8_t> bytes(std::size_t at, std::size_t n) const {
    need(at, n);
    return b_.subspan(at, n);
  }
  std::size_t size() const { return b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
};

std::string pascalString(std::span<const std::uint8_t> data, std::string_view key) {
  if (data.empty()) throw PiplError("PiPL property '" + std::string(key) + "' is empty");
  const std::size_t len = data[0];
  // The first byte is the length, so 3 needs at least 4 bytes of data. Bytes after the string are
  // ignored.
  if (len + 1 > data.size()) throw PiplError("PiPL property '" + std::string(key) + "' string overruns its data");
  return std::string(reinterpret_cast<const char*>(data.data() + 1), len);
}

std::string cString(std::span<const std::uint8_t> data, std::string_view key) {
  // Takes the text up to the first zero; later bytes are ignored.
  for (std::size_t i = 0; i < data.size(); ++i)
    if (data[i] == 0) return std::string(reinterpret_cast<const char*>(data.data()), i);
  throw PiplError("PiPL property '" + std::string(key) + "' is not zero-terminated");
}

std::uint32_t word(std::span<const std::uint8_t> data, std::string_view key) {
  if (data.size() != 4) throw PiplError("PiPL property '" + std::string(key) + "' must hold 4 bytes");
  return std::uint32_t(data[0]) | (std::uint32_t(data[1]) << 8) | (std::uint32_t(data[2]) << 16) |
         (std::uint32_t(data[3]) << 24);
}

PiplInfo::Version versionPair(std::span<const std::uint8_t> data, std::string_view key) {
  if (data.size() != 4) throw PiplError("PiPL property '" + std::string(key) + "' must hold 4 bytes");
  // Two little-endian halves, major first: 0D 00 19 00 gives 13 and 25.
  return {static_cast<std::uint16_t>(data[0] | (data[1] << 8)), static_cast<std::uint16_t>(data[2] | (data[3] << 8))};
}

}  // namespace

PiplInfo parsePipl(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  if (r.u16(0) != 1) throw PiplError("PiPL resource version is " + std::to_string(r.u16(0)) + ", expected 1");
  const std::uint32_t count = r.u32(6);
  // Caps the count before the loop relies on it.
  if (count > 256) throw PiplError("PiPL claims " + std::to_string(count) + " properties");
  PiplInfo info;
  // Indexed by the enum below, whose order must match names further down; a new required property
  // has to be added to all three and to the loop that checks them.
  bool seen[9] = {};
  enum { Kind, Name, Catg, Entry, PVer, SVer, EVer, Glo, Gl2 };
  std::size_t at = 10;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (r.u32(at) != code("8BIM"))
      throw PiplError("PiPL property " + std::to_string(i + 1) + " has vendor '" + codeText(r.u32(at)) + "'");
    const std::uint32_t key = r.u32(at + 4);
    const std::uint32_t length = r.u32(at + 12);
    // Throws if the length runs past the end, so the decoders see just this property's bytes.
    const auto data = r.bytes(at + 16, length);
    const std::string keyText = codeText(key);
    // The flag is set after decoding succeeds. A repeated key overwrites the earlier value, and an
    // unknown key is skipped.
    if (key == code("kind")) info.kind = word(data, keyText), seen[Kind] = true;
    else if (key == code("name")) info.name = pascalString(data, keyText), seen[Name] = true;
    else if (key == code("catg")) info.category = pascalString(data, keyText), seen[Catg] = true;
    else if (key == code("8664")) info.entryPoint = cString(data, keyText), seen[Entry] = true;
    else if (key == code("ePVR")) info.piplVersion = versionPair(data, keyText), seen[PVer] = true;
    else if (key == code("eSVR")) info.specVersion = versionPair(data, keyText), seen[SVer] = true;
    else if (key == code("eVER")) info.effectVersion = word(data, keyText), seen[EVer] = true;
    else if (key == code("eGLO")) info.outFlags = word(data, keyText), seen[Glo] = true;
    else if (key == code("eGL2")) info.outFlags2 = word(data, keyText), seen[Gl2] = true;
    else if (key == code("eMNA")) info.matchName = pascalString(data, keyText);
    else if (key == code("eINF")) info.hasInfoFlags = true;
    // Rounds up to a multiple of four: a length of 5 takes 8 bytes, so the next property starts 24
    // bytes on.
    const std::size_t padded = (std::size_t(length) + 3) / 4 * 4;
    at += 16 + padded;
    // The last property may lack its padding; an earlier one may not.
    if (at > r.size() && i + 1 < count) throw PiplError("PiPL is truncated after property " + std::to_string(i + 1));
  }
  const char* names[] = {"kind", "name", "catg", "8664", "ePVR", "eSVR", "eVER", "eGLO", "eGL2"};
  for (int k = 0; k < 9; ++k)
    if (!seen[k]) throw PiplError(std::string("PiPL lacks the '") + names[k] + "' property");
  if (info.kind != code("eFKT")) throw PiplError("PiPL kind is '" + codeText(info.kind) + "', not an effect ('eFKT')");
  if (info.entryPoint.empty()) throw PiplError("PiPL names no entry point");
  if (info.name.empty()) throw PiplError("PiPL has an empty name");
  // The match name is optional and falls back to the display name, which is known to be non-empty
  // by now.
  if (info.matchName.empty()) info.matchName = info.name;
  return info;
}

bool declaresConcurrentRenders(const PiplInfo& pipl) {
  constexpr PiplInfo::Version kFirstCounted{13, 25};
  const PiplInfo::Version v = pipl.specVersion;
  // Minor counts only when the majors are equal: 13.24 is too old, while 13.25 and 14.0 pass. The
  // flag alone is not enough.
  const bool recentEnough = v.major > kFirstCounted.major || (v.major == kFirstCounted.major && v.minor >= kFirstCounted.minor);
  return (pipl.outFlags2 & PF_OutFlag2_SUPPORTS_THREADED_RENDERING) != 0 && recentEnough;
}

}  // namespace qz::host
