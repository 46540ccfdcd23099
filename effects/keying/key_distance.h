// How far a pixel lies from a key colour, per depth. Each channel's difference
// is brought to the 0 ... 255 scale and rounded, and the three are summed, so
// one threshold means the same at every depth.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/host_api.h"

namespace qz::keying {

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
};

template <>
struct KeyDistance<PF_Pixel16> {
  static constexpr bool plainSum8 = false;
  static bool usable(std::int64_t limit) { return limit >= 0; }
  // No sum of terms exceeds 3 x 510, so a limit clipped to 32 bits decides the same.
  using LaneLimit = std::int32_t;
  static LaneLimit laneLimit(std::int64_t limit) { return static_cast<LaneLimit>(std::min<std::int64_t>(limit, INT32_MAX)); }
  static std::int32_t diff(A_u_short a, A_u_short b) { return std::abs(std::int32_t(a) - std::int32_t(b)); }
  // The difference rescaled to 0 ... 255, rounded half up.
  static std::int32_t term(std::int32_t d) { return (d * 255 + 16384) / 32768; }
  static bool withinDiff(std::int32_t dr, std::int32_t dg, std::int32_t db, LaneLimit limit) {
    return term(dr) + term(dg) + term(db) <= limit;
  }
  static bool within(const PF_Pixel16& p, const PF_Pixel16& c, std::int64_t limit) {
    return withinDiff(diff(p.red, c.red), diff(p.green, c.green), diff(p.blue, c.blue), laneLimit(limit));
  }
};

template <>
struct KeyDistance<PF_PixelFloat> {
  static constexpr bool plainSum8 = false;
  static bool usable(std::int64_t limit) { return limit >= 0; }
  using LaneLimit = double;
  static LaneLimit laneLimit(std::int64_t limit) { return static_cast<double>(limit); }
  static float diff(float a, float b) { return std::fabs(a - b); }
  // The difference and its scaling in single precision; the rounding in double.
  static bool withinDiff(float dr, float dg, float db, LaneLimit limit) {
    const double r = dr * 255.0f, g = dg * 255.0f, b = db * 255.0f;
    const double d = std::trunc(std::trunc(std::trunc(r + 0.5) + g + 0.5) + b + 0.5);
    return d <= limit;  // false for NaN; colours beyond 0 ... 1 simply lie far
  }
  static bool within(const PF_PixelFloat& p, const PF_PixelFloat& c, std::int64_t limit) {
    return withinDiff(diff(p.red, c.red), diff(p.green, c.green), diff(p.blue, c.blue), laneLimit(limit));
  }
};

}  // namespace qz::keying
