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
// to 0 ... MAX. Any other mode leaves O. The mode is a constant of the pixel
// loops, so it is fixed before them rather than asked per channel.
template <std::int32_t M>
double blendChannelIn(double O, double D, double w, double S, double MAX) {
  double v;
  if constexpr (M == kNormal) return O * (1 - w) + D * w;
  else if constexpr (M == kMultiply) v = (D * O * S) * w + (1 - w) * O;
  else if constexpr (M == kScreen) {
    const double sc = std::min(MAX, D + O - D * O * S);
    v = sc * w + (1 - w) * O;
  } else if constexpr (M == kAdd) v = (D + O) * w + (1 - w) * O;
  else if constexpr (M == kSubtract) v = (O - D) * w + (1 - w) * O;
  else return O;
  return std::clamp(v, 0.0, MAX);
}

inline double blendChannel(std::int32_t mode, double O, double D, double w, double S, double MAX) {
  switch (mode) {
    case kNormal: return blendChannelIn<kNormal>(O, D, w, S, MAX);
    case kMultiply: return blendChannelIn<kMultiply>(O, D, w, S, MAX);
    case kScreen: return blendChannelIn<kScreen>(O, D, w, S, MAX);
    case kAdd: return blendChannelIn<kAdd>(O, D, w, S, MAX);
    case kSubtract: return blendChannelIn<kSubtract>(O, D, w, S, MAX);
    default: return O;
  }
}

// Runs f with the mode as a compile-time constant; an unknown mode runs it
// with 0, which leaves every channel as it is.
template <class F>
void withMode(std::int32_t mode, F&& f) {
  switch (mode) {
    case kNormal: f.template operator()<kNormal>(); break;
    case kMultiply: f.template operator()<kMultiply>(); break;
    case kScreen: f.template operator()<kScreen>(); break;
    case kAdd: f.template operator()<kAdd>(); break;
    case kSubtract: f.template operator()<kSubtract>(); break;
    default: f.template operator()<0>(); break;
  }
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
