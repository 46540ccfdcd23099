// How far a pixel lies from a slot's before colour, per depth: the sum of the
// three channel differences, in channel units at 8 and 16 bits and in steps of
// 1/10000 at float depth. The limit is the tolerance, in percent of the channel
// range per channel, on the same scale.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "frame/colour_slots.h"
#include "frame/depth.h"

namespace qz::colorchange {

template <class Pixel>
struct ChangeDistance {
  using Limit = std::int64_t;
  static constexpr bool plainSum8 = std::is_same_v<Pixel, PF_Pixel8>;
  static Limit limit(double tolerance) {
    return truncatedLimit(((tolerance * static_cast<double>(Depth<Pixel>::max)) * 3.0) / 100.0);
  }
  static bool usable(Limit l) { return l >= 0; }
  // No sum of differences exceeds 3 x 65535, so a limit clipped to 32 bits decides the same.
  using LaneLimit = std::int32_t;
  static LaneLimit laneLimit(Limit l) { return static_cast<LaneLimit>(std::min<Limit>(l, INT32_MAX)); }
  static std::int32_t diff(std::int32_t a, std::int32_t b) { return std::abs(a - b); }
  static bool withinDiff(std::int32_t dr, std::int32_t dg, std::int32_t db, LaneLimit l) { return dr + dg + db <= l; }
  static bool within(const Pixel& p, const Pixel& c, Limit l) {
    return withinDiff(diff(p.red, c.red), diff(p.green, c.green), diff(p.blue, c.blue), laneLimit(l));
  }
};

template <>
struct ChangeDistance<PF_PixelFloat> {
  using Limit = double;
  static constexpr bool plainSum8 = false;
  static Limit limit(double tolerance) { return ((tolerance * 3.0) * 10000.0) / 100.0; }
  static bool usable(Limit l) { return l >= 0.0; }
  using LaneLimit = double;
  static LaneLimit laneLimit(Limit l) { return l; }
  static float diff(float a, float b) { return std::fabs(a - b); }
  // The difference in single precision, scaled and rounded in double.
  static double steps(float d) { return std::trunc(static_cast<double>(d) * 10000.0 + 0.5); }
  // Whole steps summed in double stay exact far beyond any usable limit; NaN never matches.
  static bool withinDiff(float dr, float dg, float db, LaneLimit l) { return steps(dr) + steps(dg) + steps(db) <= l; }
  static bool within(const PF_PixelFloat& p, const PF_PixelFloat& c, Limit l) {
    return withinDiff(diff(p.red, c.red), diff(p.green, c.green), diff(p.blue, c.blue), l);
  }
};

}  // namespace qz::colorchange
