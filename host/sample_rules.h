// How one sample moves between an image held outside the host (a file, another
// host's image) and a render depth. Integer rules in integer arithmetic, so a
// 16-bit image goes through a 16-bit render and back unchanged. qzfx and the
// OpenFX bundle both take their samples through these rules, so they render
// the same pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/colour.h"
#include "frame/host_api.h"

namespace qz::host {

// 16-bit file (0 ... 65535) to the host's 16-bit range (0 ... 32768) and back.
constexpr A_u_short render16FromFile16(std::uint16_t v) {
  return static_cast<A_u_short>((std::uint32_t(v) * 32768u + 32767u) / 65535u);
}
constexpr std::uint16_t file16FromRender16(A_u_short u) {
  const std::uint32_t c = u > 32768 ? 32768u : u;  // the host's range ends at 32768
  return static_cast<std::uint16_t>((c * 65535u + 16384u) / 32768u);
}

// 8-bit file at 16 bits: the host's own 8-to-16 rule.
constexpr A_u_short render16FromFile8(std::uint8_t v) { return convert8To16(A_u_char(v)); }
// 16-bit file at 8 bits: nearest level.
constexpr A_u_char render8FromFile16(std::uint16_t v) {
  return static_cast<A_u_char>((std::uint32_t(v) * 255u + 32767u) / 65535u);
}

constexpr float floatFromFile8(std::uint8_t v) { return static_cast<float>(v) / 255.0f; }
constexpr float floatFromFile16(std::uint16_t v) { return static_cast<float>(v) / 65535.0f; }
constexpr float floatFromRender16(A_u_short u) { return static_cast<float>(u) / 32768.0f; }

// A float sample at an integer depth: clamped to 0 ... 1, nearest level (NaN is 0).
inline std::uint32_t levelFromFloat(float f, std::uint32_t max) {
  const double c = std::isnan(f) ? 0.0 : std::clamp(static_cast<double>(f), 0.0, 1.0);
  return static_cast<std::uint32_t>(std::lround(c * max));
}

// The white point of a sample type: 255, 65535 or 1.
template <class T>
constexpr double sampleMax() {
  if constexpr (std::is_same_v<T, float>) return 1.0;
  else if constexpr (std::is_same_v<T, std::uint8_t>) return 255.0;
  else return 65535.0;
}

// Colour times alpha, for images that hold premultiplied colour; integer
// samples are rounded to nearest.
template <class T>
T premultipliedSample(T colour, T alpha) {
  if constexpr (std::is_same_v<T, float>) return colour * alpha;
  else return static_cast<T>(std::lround(colour * (alpha / sampleMax<T>())));
}
// And back: colour divided by alpha where alpha is above 0 (integer samples
// rounded and held at the white point); under zero alpha colour is kept.
template <class T>
T unpremultipliedSample(T colour, T alpha) {
  if (!(alpha > 0)) return colour;
  if constexpr (std::is_same_v<T, float>) return colour / alpha;
  else return static_cast<T>(std::min(sampleMax<T>(), std::round(colour * sampleMax<T>() / alpha)));
}

}  // namespace qz::host
