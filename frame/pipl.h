// The PiPL resource that tells the host what a plug-in library is, built at compile
// time from the effect name alone. Integers are little-endian; a four-character code
// is a 32-bit integer whose most significant byte is its first character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frame/host_api.h"

namespace qz::pipl {

inline constexpr std::string_view kCategory = "-+-QZ Effects-+-";
inline constexpr std::string_view kEntryPointName = "EntryPointFunc";
inline constexpr std::uint32_t kMyVersion = PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1);
inline constexpr std::uint32_t kOutFlags = PF_OutFlag_USE_OUTPUT_EXTENT | PF_OutFlag_I_EXPAND_BUFFER |
                                           PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_DEEP_COLOR_AWARE;
// A version pair as every real resource stores it: two 16-bit little-endian
// values, major first (2.0 is 02 00 00 00, 13.20 is 0D 00 14 00).
struct VersionPair {
  std::uint16_t major, minor;
};
inline constexpr VersionPair kPiplVersion{2, 0};

// What a plug-in tells the host about rendering several frames at once. Hosts
// of 2022 and later render frames on several threads and let an effect that
// sets the threaded-rendering flag take them all at once, but count the flag
// only from effect spec version 13.25 on; an effect without it gets one
// render thread at a time. The serial form is the one hosts before 2022 were
// built against, kept byte for byte for them.
struct Rendering {
  std::uint32_t outFlags2;
  VersionPair specVersion;
};
inline constexpr std::uint32_t kOutFlags2Serial =
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS | PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG |
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS | PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE;
inline constexpr Rendering kThreadedRendering{kOutFlags2Serial | PF_OutFlag2_SUPPORTS_THREADED_RENDERING, {13, 25}};
inline constexpr Rendering kSerialRendering{kOutFlags2Serial, {13, 20}};

// The form this plug-in is built with (the build's QZ_THREADED_RENDERING option).
#if !defined(QZ_THREADED_RENDERING)
#define QZ_THREADED_RENDERING 1
#endif
inline constexpr Rendering kRendering = QZ_THREADED_RENDERING ? kThreadedRendering : kSerialRendering;
inline constexpr std::uint32_t kOutFlags2 = kRendering.outFlags2;
inline constexpr std::uint32_t kPropertyCount = 12;

constexpr std::uint32_t code(std::string_view c) {
  return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
         (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

constexpr std::size_t padded4(std::size_t n) { return (n + 3) / 4 * 4; }
// A length byte, the characters, zero bytes up to a multiple of four.
constexpr std::size_t pascalLength(std::string_view s) { return padded4(1 + s.size()); }
constexpr std::size_t totalSize(std::string_view effectName) {
  return 270 + 2 * pascalLength(effectName);
}

// Writes into a fixed array (compile time) or a growable buffer (tools).
template <class Storage>
class Writer {
 public:
  constexpr explicit Writer(Storage& out) : bytes(out) {}
  constexpr void u8(std::uint8_t v) {
    if constexpr (requires { bytes.push_back(v); }) bytes.push_back(v);
    else bytes[pos] = v;
    ++pos;
  }
  constexpr void u16(std::uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
  constexpr void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  // Zero bytes up to a multiple of four from the start of the property's data.
  constexpr void pad4() { while ((pos - dataStart) % 4 != 0) u8(0); }
  constexpr void header(std::string_view key, std::uint32_t length) {
    u32(code("8BIM")), u32(code(key)), u32(0), u32(length);
    dataStart = pos;
  }
  constexpr void u32Property(std::string_view key, std::uint32_t value) { header(key, 4), u32(value); }
  constexpr void versionProperty(std::string_view key, VersionPair v) { header(key, 4), u16(v.major), u16(v.minor); }
  constexpr void pascalProperty(std::string_view key, std::string_view s) {
    header(key, static_cast<std::uint32_t>(pascalLength(s)));
    u8(static_cast<std::uint8_t>(s.size()));
    for (char c : s) u8(static_cast<std::uint8_t>(c));
    pad4();
  }
  Storage& bytes;
  std::size_t pos = 0;
  std::size_t dataStart = 0;
};

template <class Storage>
constexpr std::size_t write(Storage& out, std::string_view effectName, Rendering rendering = kRendering) {
  Writer<Storage> w(out);
  w.u16(1), w.u32(0), w.u32(kPropertyCount);
  w.u32Property("kind", code("eFKT"));
  w.pascalProperty("name", effectName);
  w.pascalProperty("catg", kCategory);
  w.header("8664", static_cast<std::uint32_t>(padded4(kEntryPointName.size() + 1)));
  for (char c : kEntryPointName) w.u8(static_cast<std::uint8_t>(c));
  w.u8(0), w.pad4();
  w.versionProperty("ePVR", kPiplVersion);
  w.versionProperty("eSVR", rendering.specVersion);
  w.u32Property("eVER", kMyVersion);
  w.header("eINF", 2), w.u16(0), w.pad4();
  w.u32Property("eGLO", kOutFlags);
  w.u32Property("eGL2", rendering.outFlags2);
  w.pascalProperty("eMNA", effectName);
  w.u32Property("aeFL", 0);
  return w.pos;
}

// The whole resource for one effect. N must be totalSize(effectName).
template <std::size_t N>
constexpr std::array<std::uint8_t, N> build(std::string_view effectName, Rendering rendering = kRendering) {
  std::array<std::uint8_t, N> bytes{};
  if (write(bytes, effectName, rendering) != N) throw "PiPL size does not match totalSize()";
  return bytes;
}

}  // namespace qz::pipl
