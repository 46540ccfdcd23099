// How strongly a pass changes a pixel, from the blurred line mask there: a
// sine-shaped falloff whose shape the tone sets, scaled by the strength.
#pragma once

#include <cmath>

#include "frame/channel_table.h"
#include "frame/depth.h"

namespace qz::pseudoshading {

// 1 / MAX of each depth as the effect multiplies by it (never divides).
template <class Pixel>
constexpr double kInverseMax = 1.0;
template <>
inline constexpr double kInverseMax<PF_Pixel8> = 0.00392156862745098;
template <>
inline constexpr double kInverseMax<PF_Pixel16> = 1.0 / 32768.0;

// The weight for a mask value v (0 ... 1) in [0, 1]. A weight that is not a
// number (only reachable with parameters outside their ranges) counts as 0.
inline double shadeWeight(double v, double tone, double strength) {
  const double sn = std::sin((1.0 - v) * 3.141592 * 0.5);
  const double w = ((1.0 - tone) * (1.0 - sn) + v * tone) * strength;
  if (!(w > 0.0)) return 0.0;
  return w < 1.0 ? w : 1.0;
}

// The weight of a mask value at the depth.
template <class Pixel>
struct ShadeFalloff {
  double tone, strength;
  double operator()(typename Depth<Pixel>::Channel a) const {
    const double v = Depth<Pixel>::isFloat ? static_cast<double>(a) : a * kInverseMax<Pixel>;
    return shadeWeight(v, tone, strength);
  }
};

template <class Pixel>
class ShadeWeight : public ChannelTable<Pixel, ShadeFalloff<Pixel>> {
 public:
  ShadeWeight(double tone, double strength) : ChannelTable<Pixel, ShadeFalloff<Pixel>>({tone, strength}) {}
};

}  // namespace qz::pseudoshading
