// Exact colour identity, for effects whose colour parameters name flat fills
// and drawn lines. Alpha never takes part.
//
// 8 and 16 bits: red, green and blue equal. Float: each channel rounded to a
// multiple of 1/10000, the three compared one by one. They are never folded
// into one number: a channel of 1.0 (10000 steps) would carry into its
// neighbour there, and (0, 1, 0) would look like (0.0001, 0, 0).
#pragma once

#include <cstdint>
#include <type_traits>

#include "host_api.h"

namespace qz {

struct ColourKey {
  std::int32_t red, green, blue;
  bool operator==(const ColourKey&) const = default;
};

// trunc(v * 10000 + 0.5) in double, as a 32-bit integer. Values beyond its
// range saturate, and NaN takes the lowest value, which no colour parameter
// (0 ... 1) ever has.
inline std::int32_t colourSteps(float v) {
  const double s = static_cast<double>(v) * 10000.0 + 0.5;
  if (!(s > -2147483648.0)) return INT32_MIN;
  if (s >= 2147483647.0) return INT32_MAX;
  return static_cast<std::int32_t>(s);
}

template <class Pixel>
ColourKey colourKey(const Pixel& p) {
  if constexpr (std::is_same_v<Pixel, PF_PixelFloat>)
    return {colourSteps(p.red), colourSteps(p.green), colourSteps(p.blue)};
  else
    return {p.red, p.green, p.blue};
}

template <class Pixel>
bool sameColour(const Pixel& a, const Pixel& b) {
  return colourKey(a) == colourKey(b);
}

}  // namespace qz
