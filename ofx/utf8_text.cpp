#include "ofx/utf8_text.h"

#include <cstdint>

#include "frame/sjis_table.h"

namespace qz::ofx {
namespace {

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

std::uint32_t codePointOf(std::uint16_t bytes) {
  for (const auto& m : sjis_detail::kTable)
    if (m.bytes == bytes) return m.codePoint;
  return kReplacement;
}

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

std::string utf8FromSjis(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (isLeadByte(b) && i + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[++i]);
      appendUtf8(out, codePointOf(static_cast<std::uint16_t>(b << 8 | trail)));
    } else {
      appendUtf8(out, kReplacement);
    }
  }
  return out;
}

std::vector<std::string> popupEntries(const char* joined) {
  // Split after decoding: in code page 932 a '|' byte can be the second byte
  // of a character, in UTF-8 never.
  const std::string all = utf8FromSjis(joined ? joined : "");
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1)
    entries.push_back(all.substr(start, bar - start));
  entries.push_back(all.substr(start));
  return entries;
}

}  // namespace qz::ofx
