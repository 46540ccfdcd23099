// Exact colour identity, for effects whose colour parameters name flat fills
// and drawn lines. Alpha never takes part.
//
// 8 and 16 bits: red, green and blue equal. Float: each channel rounded to a
// multiple of 1/10000, the three compared one by one. They are never folded
// into one number: a channel of 1.0 (10000 steps) would carry into its
// neighbour there, and (0, 1, 0) would look like (0.0001, 0, 0).
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/host_api.h"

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


// One colour's identity test, made once and asked of many pixels; the same
// answers as sameColour.
template <class Pixel>
class ColourMatch {
 public:
  explicit ColourMatch(const Pixel& colour) : c_(colour) {}
  bool operator()(const Pixel& p) const {
    return ((p.red ^ c_.red) | (p.green ^ c_.green) | (p.blue ^ c_.blue)) == 0;
  }

 private:
  Pixel c_;
};

// Float: colourSteps never decreases as its value grows, so the values that
// round to one step form an interval, and a channel's test is two comparisons
// instead of a rounding per pixel. NaN fails both, as it should: it rounds to
// the lowest step, and a colour with that step keeps the rounding test.
template <>
class ColourMatch<PF_PixelFloat> {
 public:
  explicit ColourMatch(const PF_PixelFloat& colour) : key_(colourKey(colour)) {
    rounded_ = key_.red == INT32_MIN || key_.green == INT32_MIN || key_.blue == INT32_MIN;
    red_ = range(key_.red), green_ = range(key_.green), blue_ = range(key_.blue);
  }
  bool operator()(const PF_PixelFloat& p) const {
    if (rounded_) [[unlikely]]
      return colourKey(p) == key_;
    return (p.red >= red_.lo) & (p.red <= red_.hi) & (p.green >= green_.lo) & (p.green <= green_.hi) &
           (p.blue >= blue_.lo) & (p.blue <= blue_.hi);
  }

 private:
  struct Range {
    float lo, hi;
  };
  // Floats other than NaN in the order of their values, -0 just before +0.
  static std::uint32_t ordered(float v) {
    const auto u = std::bit_cast<std::uint32_t>(v);
    return u & 0x80000000u ? ~u : u | 0x80000000u;
  }
  static float value(std::uint32_t o) { return std::bit_cast<float>(o & 0x80000000u ? o & 0x7FFFFFFFu : ~o); }
  // The first float, in that order, whose step is at least k (one past +inf when none is).
  static std::uint64_t firstReaching(std::int64_t k) {
    std::uint64_t lo = ordered(-std::numeric_limits<float>::infinity());
    std::uint64_t hi = std::uint64_t{ordered(std::numeric_limits<float>::infinity())} + 1;
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      if (colourSteps(value(static_cast<std::uint32_t>(mid))) >= k) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  static Range range(std::int32_t k) {
    const std::uint64_t first = firstReaching(k), end = firstReaching(std::int64_t{k} + 1);
    if (first >= end) return {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    return {value(static_cast<std::uint32_t>(first)), value(static_cast<std::uint32_t>(end - 1))};
  }

  ColourKey key_;
  bool rounded_ = false;
  Range red_{}, green_{}, blue_{};
};

}  // namespace qz
