// Parameter names reach the host as code page 932 (Shift-JIS) bytes. The tables
// are written in readable UTF-8 and converted here at compile time; a character
// missing from the table stops the build instead of reaching a user garbled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/sjis_table.h"

namespace qz {

// A NUL-terminated byte string of at most N - 1 bytes.
template <std::size_t N>
struct SjisText {
  std::array<char, N> bytes{};
  std::size_t size = 0;
  constexpr const char* c_str() const { return bytes.data(); }
};

namespace sjis_detail {

constexpr std::uint16_t lookup(std::uint32_t codePoint) {
  std::size_t lo = 0, hi = sizeof(kTable) / sizeof(kTable[0]);
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (kTable[mid].codePoint == codePoint) return kTable[mid].bytes;
    if (kTable[mid].codePoint < codePoint) lo = mid + 1;
    else hi = mid;
  }
  throw "character has no code page 932 mapping in frame/sjis_table.h";
}

}  // namespace sjis_detail

// Converts UTF-8 text to code page 932. Shift-JIS never needs more bytes than
// UTF-8 for the characters in the table, so the result fits in N.
template <std::size_t N>
consteval SjisText<N> sjis(const char (&utf8)[N]) {
  SjisText<N> out;
  std::size_t i = 0;
  while (i + 1 < N && utf8[i] != '\0') {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out.bytes[out.size++] = static_cast<char>(b0);
      ++i;
      continue;
    }
    std::uint32_t cp = 0;
    std::size_t len = 0;
    if ((b0 & 0xE0) == 0xC0) cp = b0 & 0x1F, len = 2;
    else if ((b0 & 0xF0) == 0xE0) cp = b0 & 0x0F, len = 3;
    else throw "unsupported UTF-8 sequence in a parameter name";
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    const std::uint16_t code = sjis_detail::lookup(cp);
    out.bytes[out.size++] = static_cast<char>(code >> 8);
    out.bytes[out.size++] = static_cast<char>(code & 0xFF);
  }
  return out;
}

// Code page 932 bytes back to UTF-8 through the same table, for the build's
// description of the parameters. False when a byte sequence is not in the table.
inline bool utf8FromSjis(std::string_view bytes, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      continue;
    }
    if (i + 1 == bytes.size()) return false;
    const auto code = static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(bytes[++i]));
    std::uint32_t cp = 0;
    for (const auto& m : sjis_detail::kTable)
      if (m.bytes == code) {
        cp = m.codePoint;
        break;
      }
    if (cp == 0) return false;
    if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}

}  // namespace qz
