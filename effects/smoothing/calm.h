// Finding the pixels the smoothing leaves alone, many at a time. Most of any
// artwork is flat area or gentle gradient where no neighbour differs; such
// pixels are passed over in blocks, before any per-pixel decision, when no
// channel of a pixel and its four neighbours spreads wider than a bound that no
// difference check of this render can count.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/smoothing/context.h"

namespace qz::smoothing {

// The widest spread of one channel that neither check can count, whatever the
// other channels do (a colour step counts all three channels).
template <class Pixel>
typename Depth<Pixel>::Channel calmBound(const Context<Pixel>& c) {
  using D = Depth<Pixel>;
  if constexpr (D::isFloat) {
    // Squares in doubles: alpha d² ≤ TA, colour 3 × d² ≤ TC. The spread is taken in
    // single precision, so the bound keeps a wide margin below the limits.
    const double limit = c.alphaLimit < c.colourLimit / 3 ? c.alphaLimit : c.colourLimit / 3;
    if (!(limit > 0)) return 0.0f;
    const double bound = 0.9 * std::sqrt(limit);
    return bound < 1e30 ? static_cast<float>(bound) : 1e30f;
  } else if constexpr (D::bits == 8) {
    // Squares: alpha d² ≤ TA, colour 3 × d² ≤ TC.
    int d = 0;
    while (d < 255 && (d + 1) * (d + 1) <= c.alphaLimit && 3 * (d + 1) * (d + 1) <= c.colourLimit) ++d;
    return static_cast<typename D::Channel>(d);
  } else {
    // Absolute steps: alpha d ≤ TA, colour 3 × d ≤ TC.
    const long long d = c.alphaLimit < c.colourLimit / 3 ? c.alphaLimit : c.colourLimit / 3;
    return static_cast<typename D::Channel>(d < 0 ? 0 : d > 65535 ? 65535 : d);
  }
}

// Channel by channel over pixels x … x + n − 1 of row `mid`: 0 where the pixel
// and its four neighbours lie within `bound`, else non-zero; a float spread that
// is not a number counts as wide. With n fixed the loops compile to vector code. Reads mid[x − 1] … mid[x + n] and
// up/down[x] … [x + n − 1].
template <int n, class Pixel>
struct Spread {
  using C = typename Depth<Pixel>::Channel;
  static_assert(sizeof(Pixel) == 4 * sizeof(C), "four channels, no padding");
  static constexpr int channels = 4 * n;

  static C over(const C* u, const C* m, const C* d, int i, C bound) {
    auto hi = [](C a, C b) { return a > b ? a : b; };
    auto lo = [](C a, C b) { return a < b ? a : b; };
    const C top = hi(hi(m[i], m[i - 4]), hi(hi(m[i + 4], u[i]), d[i]));
    const C bottom = lo(lo(m[i], m[i - 4]), lo(lo(m[i + 4], u[i]), d[i]));
    const C range = static_cast<C>(top - bottom);
    if constexpr (Depth<Pixel>::isFloat) return range <= bound ? C(0) : C(1);
    else return static_cast<C>(range - lo(range, bound));
  }

  // Is the whole block one value, equal to the rows above and below? Flat fills
  // are most of any artwork, and this is the cheapest thing to ask of them.
  static bool flat(const Pixel* up, const Pixel* mid, const Pixel* down, int x) {
    static_assert(sizeof(Pixel) % 4 == 0);
    constexpr int per = sizeof(Pixel) / 4;  // 32-bit words per pixel
    constexpr int words = n * per;
    auto word = [](const Pixel* p, int k) {
      std::uint32_t v;
      std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + 4 * k, 4);
      return v;
    };
    const Pixel* m = mid + x;
    std::uint32_t diff = 0;
    for (int k = 0; k < words; ++k) diff |= (word(m, k) ^ word(m, k - per)) | (word(up + x, k) ^ word(m, k)) |
                                            (word(down + x, k) ^ word(m, k));
    for (int k = words; k < words + per; ++k) diff |= word(m, k) ^ word(m, k - per);
    return diff == 0;
  }

  // Is the whole block within the bound?
  static bool calm(const Pixel* up, const Pixel* mid, const Pixel* down, int x, C bound) {
    const C* u = reinterpret_cast<const C*>(up + x);
    const C* m = reinterpret_cast<const C*>(mid + x);
    const C* d = reinterpret_cast<const C*>(down + x);
    if constexpr (Depth<Pixel>::isFloat) {
      float any = 0;
      for (int i = 0; i < channels; ++i) any += over(u, m, d, i, bound);
      return any == 0;
    } else {
      C any = 0;
      for (int i = 0; i < channels; ++i) any |= over(u, m, d, i, bound);
      return any == 0;
    }
  }

  // Per pixel of the block: within the bound or not.
  static void calmPixels(const Pixel* up, const Pixel* mid, const Pixel* down, int x, C bound, bool (&calm)[n]) {
    const C* u = reinterpret_cast<const C*>(up + x);
    const C* m = reinterpret_cast<const C*>(mid + x);
    const C* d = reinterpret_cast<const C*>(down + x);
    C flags[channels];
    for (int i = 0; i < channels; ++i) flags[i] = over(u, m, d, i, bound);
    for (int p = 0; p < n; ++p)
      calm[p] = flags[4 * p] == 0 && flags[4 * p + 1] == 0 && flags[4 * p + 2] == 0 && flags[4 * p + 3] == 0;
  }
};

// The exact test for one pixel: would both stages leave it alone? They do when
// no alpha neighbour differs and the colour differs from at most one neighbour,
// or from two opposite ones.
template <class Pixel>
bool leftAlone(const Context<Pixel>& c, const Pixel* up, const Pixel* mid, const Pixel* down, int x) {
  const Pixel& p = mid[x];
  const Pixel &l = mid[x - 1], &r = mid[x + 1], &u = up[x], &d = down[x];
  if (c.alphaDiffers(p.alpha, l.alpha) || c.alphaDiffers(p.alpha, r.alpha) || c.alphaDiffers(p.alpha, u.alpha) ||
      c.alphaDiffers(p.alpha, d.alpha))
    return false;
  const bool kl = c.colourDiffers(p, l), kr = c.colourDiffers(p, r), ku = c.colourDiffers(p, u),
             kd = c.colourDiffers(p, d);
  const int count = int(kl) + int(kr) + int(ku) + int(kd);
  return count <= 1 || (count == 2 && ((kl && kr) || (ku && kd)));
}

}  // namespace qz::smoothing
