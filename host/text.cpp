#include "host/text.h"

#include "frame/sjis.h"
#include "host/text_system.h"

namespace qz::host {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The first byte of a two-byte character.
bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool decodeCharacter(SystemSjisDecoder& system, std::string_view character, std::string& out) {
  if (system.available()) return system.decode(character, out);
  std::string decoded;
  if (!qz::utf8FromSjis(character, decoded)) return false;
  out += decoded;
  return true;
}

}  // namespace

std::string utf8FromSjis(std::string_view bytes) {
  SystemSjisDecoder system;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {  // the same in code page 932 as in UTF-8
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const std::size_t length = isLeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
    if (decodeCharacter(system, bytes.substr(i, length), out)) {
      i += length;
    } else {
      out += kReplacement;
      ++i;  // the next byte may start a character of its own
    }
  }
  return out;
}

}  // namespace qz::host
