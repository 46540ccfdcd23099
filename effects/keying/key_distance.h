// How far a pixel lies from a key colour, per depth. Each channel's difference
// is brought to the 0 ... 255 scale and rounded, and the three are summed, so
// one threshold means the same at every depth.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "frame/host_api.h"

namespace qz {

// The threshold of a tolerance in percent, in the order the rounding depends
// on: times 255, times 3, divided by 100, truncated.
inline double keyThresholdBeforeTrunc(double tolerance) { return ((tolerance * 255.0) * 3.0) / 100.0; }

template <class Pixel>
struct KeyDistance;

template <>
struct KeyDistance<PF_Pixel8> {
  static constexpr bool plainSum8 = true;  // the rounded term of an 8-bit difference is the difference
  static bool usable(std::int64_t limit) { return limit >= 0; }
  static bool within(const PF_Pixel8& p, const PF_Pixel8& c, std::int64_t limit) {
    const int d = std::abs(p.red - c.red) + std::abs(p.green - c.green) + std::abs(p.blue - c.blue);
    return d <= limit;
  }
  // The largest single-channel difference that can still be within `limit`.
  static double reach(std::int64_t limit) { return static_cast<double>(limit); }
};

template <>
struct KeyDistance<PF_Pixel16> {
  static constexpr bool plainSum8 = false;
  static bool usable(std::int64_t limit) { return limit >= 0; }
  // The difference rescaled to 0 ... 255, rounded half up.
  static int term(int a, int b) { return (std::abs(a - b) * 255 + 16384) / 32768; }
  static bool within(const PF_Pixel16& p, const PF_Pixel16& c, std::int64_t limit) {
    return term(p.red, c.red) + term(p.green, c.green) + term(p.blue, c.blue) <= limit;
  }
  // term(d) <= limit exactly when d * 255 + 16384 < (limit + 1) * 32768.
  static double reach(std::int64_t limit) {
    if (limit > 1'000'000) return std::numeric_limits<double>::infinity();
    return static_cast<double>(((limit + 1) * 32768 - 16385) / 255);
  }
};

template <>
struct KeyDistance<PF_PixelFloat> {
  static constexpr bool plainSum8 = false;
  static bool usable(std::int64_t limit) { return limit >= 0; }
  // The difference and its scaling in single precision; the rounding in double.
  static double scaled(float a, float b) { return static_cast<double>(std::fabs(a - b) * 255.0f); }
  static bool within(const PF_PixelFloat& p, const PF_PixelFloat& c, std::int64_t limit) {
    const double r = scaled(p.red, c.red), g = scaled(p.green, c.green), b = scaled(p.blue, c.blue);
    const double d = std::trunc(std::trunc(std::trunc(r + 0.5) + g + 0.5) + b + 0.5);
    return d <= static_cast<double>(limit);  // false for NaN; colours beyond 0 ... 1 simply lie far
  }
  static double reach(std::int64_t limit) { return (static_cast<double>(limit) + 0.5) / 255.0; }
};

}  // namespace qz
