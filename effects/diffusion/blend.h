// Diffusion's five blend modes, for one channel, in 64-bit floating point.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/depth.h"

namespace qz::diffusion {

enum Mode : std::int32_t { kNormal = 1, kMultiply = 2, kScreen = 3, kAdd = 4, kSubtract = 5 };

// 1 / MAX as the constant the mask weights and the blends multiply by.
template <class Pixel>
constexpr double scaleOf() {
  if constexpr (Depth<Pixel>::bits == 8) return 0.00392156862745098;
  else if constexpr (Depth<Pixel>::bits == 16) return 1.0 / 32768.0;
  else return 1.0;
}

// The channel O blended towards the diffusion colour's channel D with weight
// w; division by MAX is multiplication by S. Every mode but normal is clamped
// to 0 ... MAX. Any other mode leaves O.
inline double blendChannel(std::int32_t mode, double O, double D, double w, double S, double MAX) {
  double v;
  switch (mode) {
    case kNormal: return O * (1 - w) + D * w;
    case kMultiply: v = (D * O * S) * w + (1 - w) * O; break;
    case kScreen: {
      const double sc = std::min(MAX, D + O - D * O * S);
      v = sc * w + (1 - w) * O;
      break;
    }
    case kAdd: v = (D + O) * w + (1 - w) * O; break;
    case kSubtract: v = (O - D) * w + (1 - w) * O; break;
    default: return O;
  }
  return std::clamp(v, 0.0, MAX);
}

// Stored at the depth: cut toward zero at 8 and 16 bits (within the channel's
// range, whatever the input held), narrowed at float.
template <class Pixel>
typename Depth<Pixel>::Channel storeChannel(double v) {
  using C = typename Depth<Pixel>::Channel;
  if constexpr (Depth<Pixel>::isFloat) return static_cast<C>(v);
  else return static_cast<C>(std::clamp(v, 0.0, double(std::numeric_limits<C>::max())));
}

}  // namespace qz::diffusion
