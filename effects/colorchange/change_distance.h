// How far a pixel lies from a slot's before colour, per depth: the sum of the
// three channel differences, in channel units at 8 and 16 bits and in steps of
// 1/10000 at float depth. The limit is the tolerance, in percent of the channel
// range per channel, on the same scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "frame/colour_slots.h"
#include "frame/depth.h"

namespace qz {

template <class Pixel>
struct ChangeDistance {
  using Limit = std::int64_t;
  static constexpr bool plainSum8 = std::is_same_v<Pixel, PF_Pixel8>;
  static Limit limit(double tolerance) {
    return truncatedLimit(((tolerance * static_cast<double>(Depth<Pixel>::max)) * 3.0) / 100.0);
  }
  static bool usable(Limit l) { return l >= 0; }
  static bool within(const Pixel& p, const Pixel& c, Limit l) {
    const std::int64_t d = std::abs(int(p.red) - int(c.red)) + std::abs(int(p.green) - int(c.green)) +
                           std::abs(int(p.blue) - int(c.blue));
    return d <= l;
  }
  // The largest single-channel difference that can still be within the limit.
  static double reach(Limit l) { return static_cast<double>(l); }
};

template <>
struct ChangeDistance<PF_PixelFloat> {
  using Limit = double;
  static constexpr bool plainSum8 = false;
  static Limit limit(double tolerance) { return ((tolerance * 3.0) * 10000.0) / 100.0; }
  static bool usable(Limit l) { return l >= 0.0; }
  // The difference in single precision, scaled and rounded in double.
  static double steps(float a, float b) {
    return std::trunc(static_cast<double>(std::fabs(a - b)) * 10000.0 + 0.5);
  }
  // Whole steps summed in double stay exact far beyond any usable limit; NaN never matches.
  static bool within(const PF_PixelFloat& p, const PF_PixelFloat& c, Limit l) {
    return steps(p.red, c.red) + steps(p.green, c.green) + steps(p.blue, c.blue) <= l;
  }
  // trunc(d * 10000 + 0.5) <= l needs d * 10000 < floor(l) + 0.5.
  static double reach(Limit l) { return (l + 0.5) / 10000.0; }
};

}  // namespace qz
