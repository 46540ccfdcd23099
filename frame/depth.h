// What differs between the three pixel depths, so that each effect is written once.
#pragma once

#include <cstdint>
#include <cstring>

#include "frame/host_api.h"

namespace qz {

template <class Pixel>
struct Depth;

template <>
struct Depth<PF_Pixel8> {
  using Channel = A_u_char;
  static constexpr int bits = 8;
  static constexpr Channel max = 255;
  static constexpr bool isFloat = false;
  static constexpr AEGP_WorldType worldType = AEGP_WorldType_8;
  static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB32;
};

template <>
struct Depth<PF_Pixel16> {
  using Channel = A_u_short;
  static constexpr int bits = 16;
  static constexpr Channel max = 32768;
  static constexpr bool isFloat = false;
  static constexpr AEGP_WorldType worldType = AEGP_WorldType_16;
  static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB64;
};

template <>
struct Depth<PF_PixelFloat> {
  using Channel = PF_FpShort;
  static constexpr int bits = 32;
  static constexpr float max = 1.0f;
  static constexpr bool isFloat = true;
  static constexpr AEGP_WorldType worldType = AEGP_WorldType_32;
  static constexpr PF_PixelFormat format = PF_PixelFormat_ARGB128;
};

// The region an effect produces: the output's extent hint, measured from the
// first pixel of each world. An extent that does not start at the origin is
// treated as covering the area from the origin to its far corner, clipped to
// both worlds, so no effect can address a pixel outside either world.
struct Extent {
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

inline Extent processedExtent(const PF_EffectWorld& in, const PF_EffectWorld& out) {
  auto clip = [](long want, long a, long b) {
    long v = want;
    if (v > a) v = a;
    if (v > b) v = b;
    return v < 0 ? 0 : static_cast<int>(v);
  };
  const long w = long(out.extent_hint.right) - long(out.extent_hint.left);
  const long h = long(out.extent_hint.bottom) - long(out.extent_hint.top);
  return {clip(w, in.width, out.width), clip(h, in.height, out.height)};
}

// Row access at the world's own stride.
template <class Pixel>
inline Pixel* row(PF_EffectWorld& world, int y) {
  return reinterpret_cast<Pixel*>(static_cast<char*>(world.data) + static_cast<std::ptrdiff_t>(y) * world.rowbytes);
}
template <class Pixel>
inline const Pixel* row(const PF_EffectWorld& world, int y) {
  return reinterpret_cast<const Pixel*>(static_cast<const char*>(world.data) +
                                        static_cast<std::ptrdiff_t>(y) * world.rowbytes);
}

}  // namespace qz
