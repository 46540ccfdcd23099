// A pixel blended with a blend of itself: it darkens or brightens without
// taking on any new colour.
#pragma once

#include <cstddef>

#include "effects/pseudoshading/shade_weight.h"
#include "frame/depth.h"

namespace qz::pseudoshading {

enum class SelfBlendMode : int { Multiply = 1, Screen = 2, Add = 3, Subtract = 4 };

inline bool knownMode(int mode) { return mode >= 1 && mode <= 4; }

// w x X + u x (1 - w), where X is u blended with itself; at 8 and 16 bits half
// a step is added before the truncation, so the result rounds half up.
template <SelfBlendMode Mode, class Pixel>
typename Depth<Pixel>::Channel selfBlend(typename Depth<Pixel>::Channel channel, double w) {
  using Channel = typename Depth<Pixel>::Channel;
  constexpr double max = Depth<Pixel>::max;
  constexpr double s = kInverseMax<Pixel>;
  constexpr double rho = Depth<Pixel>::isFloat ? 0.0 : 0.5;
  const double u = channel;
  double x = 0.0;
  if constexpr (Mode == SelfBlendMode::Multiply) {
    x = u * u * s;
  } else if constexpr (Mode == SelfBlendMode::Screen) {
    x = u + u - u * u * s;
    if (x > max) x = max;
  } else if constexpr (Mode == SelfBlendMode::Add) {
    x = u + u;
    if (x > max) x = max;
  }
  double v = w * x + u * (1.0 - w) + rho;
  if (v < 0.0) v = 0.0;
  if (v > max) v = max;
  return static_cast<Channel>(v);
}

// At 8 bits a channel's blend depends only on the mask alpha and the channel
// itself: all 256 x 256 results are made once per pass rather than once per
// pixel and channel.
template <SelfBlendMode Mode>
class SelfBlend8Table {
 public:
  // Vector lookups fetch a four-byte word at an entry and keep its low byte,
  // so the storage runs this many bytes past the last entry.
  static constexpr std::size_t kWordSlack = 3;

  explicit SelfBlend8Table(const ShadeWeight<PF_Pixel8>& weight) {
    double w[256];
    for (int a = 0; a < 256; ++a) w[a] = weight(static_cast<A_u_char>(a));
    for (int u = 0; u < 256; ++u)
      for (int a = 0; a < 256; ++a) out_[u * 256 + a] = selfBlend<Mode, PF_Pixel8>(static_cast<A_u_char>(u), w[a]);
  }
  A_u_char operator()(A_u_char alpha, A_u_char channel) const { return out_[channel * 256 + alpha]; }
  // Entry channel x 256 + alpha, followed by kWordSlack readable bytes: the
  // blends of one channel value at every alpha lie side by side.
  const A_u_char* entries() const { return out_; }

 private:
  A_u_char out_[256 * 256 + kWordSlack]{};
};

// Runs f with the mode as a compile-time constant; false for an unknown mode.
template <class F>
bool withSelfBlendMode(int mode, F&& f) {
  switch (mode) {
    case 1: f.template operator()<SelfBlendMode::Multiply>(); return true;
    case 2: f.template operator()<SelfBlendMode::Screen>(); return true;
    case 3: f.template operator()<SelfBlendMode::Add>(); return true;
    case 4: f.template operator()<SelfBlendMode::Subtract>(); return true;
    default: return false;
  }
}

}  // namespace qz::pseudoshading
