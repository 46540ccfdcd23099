// The per-channel bilateral filter of NoiseCut, written once for the three
// depths. A neighbour's weight is spatial[dx² + dy²] × the range weight of its
// difference from the centre in that channel; the weighted mean replaces red,
// green and blue, alpha is left as it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>

#include "frame/depth.h"
#include "frame/kept_memory.h"
#include "frame/worker_pool.h"

namespace qz::noisecut {

constexpr int kMaxRadius = 4;
constexpr int kSpatialEntries = 81;
constexpr int kClasses = 2 * kMaxRadius * kMaxRadius + 1;  // squared offsets 0 … 32
constexpr int kWordRangeEntries = 32800;

// Pulls v into [lo, hi]; NaN becomes lo.
inline double within(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

// Exponent factor of a Gaussian of spread sigma: exp(-x × K) weighs x.
inline double gaussFactor(double sigma) { return 1.0 / ((sigma + sigma) * sigma); }

// The value spread in channel units from "luminance", a percentage of the range.
template <class Pixel>
double valueSpread(double luminance) {
  if constexpr (Depth<Pixel>::isFloat) return luminance / 100;
  else return luminance * Depth<Pixel>::max / 100;
}

struct Spatial {
  double w[kSpatialEntries];
  explicit Spatial(double ks) {
    for (int k = 0; k < kSpatialEntries; ++k) w[k] = std::exp(-k * ks);
  }
};

// Range weight of an integer difference, computed at each use.
struct DirectRange {
  double kr;
  double operator()(int d) const { return std::exp(-static_cast<double>(d * d) * kr); }
};

// The same values for every 8-bit difference.
struct ByteRange {
  double w[256];
  explicit ByteRange(double kr) {
    for (int d = 0; d < 256; ++d) w[d] = DirectRange{kr}(d);
  }
  double operator()(int d) const { return w[std::abs(d)]; }
};

// The same values for every 16-bit difference, from a table on the heap.
struct WordRange {
  const double* w;
  // std::abs rather than a comparison: the sign of a difference in noise is a
  // coin toss, and a mispredicted branch per tap cost four times the lookup.
  double operator()(int d) const { return w[std::abs(d)]; }
};

template <class Range>
struct SeparateWeights {
  const Spatial& spatial;
  Range range;
  double operator()(int cls, int centre, int neighbour) const { return spatial.w[cls] * range(centre - neighbour); }
};

// Every 8-bit product spatial × range formed once: the weight of class cls and
// difference d sits at (cls × 511) + 255 + d. Identical values, one load per tap.
struct ByteProducts {
  const double* table;
  static constexpr int kStride = 511;
  static KeptBuffer<double> build(const Spatial& spatial, const ByteRange& range) {
    KeptBuffer<double> t(std::size_t{kClasses} * kStride);
    if (t)
      for (int cls = 0; cls < kClasses; ++cls)
        for (int d = -255; d <= 255; ++d) t[cls * kStride + 255 + d] = spatial.w[cls] * range(d);
    return t;
  }
  double operator()(int cls, int centre, int neighbour) const {
    return table[cls * kStride + 255 + centre - neighbour];
  }
};

// Float differences and their squares in single precision, the rest in double.
struct FloatWeights {
  const Spatial& spatial;
  double kr;
  double operator()(int cls, float centre, float neighbour) const {
    const float d = centre - neighbour;
    const float dd = d * d;
    return spatial.w[cls] * std::exp(-static_cast<double>(dd) * kr);
  }
};

template <class Pixel>
typename Depth<Pixel>::Channel storeMean(double valueSum, double weightSum) {
  using Channel = typename Depth<Pixel>::Channel;
  const double q = valueSum / weightSum;
  if constexpr (Depth<Pixel>::isFloat) {
    return static_cast<Channel>(q);
  } else {
    // A weighted mean stays within its values; the limit only keeps a stray
    // rounding from wrapping.
    const int v = static_cast<int>(q + 0.5);
    return static_cast<Channel>(v < int{Depth<Pixel>::max} ? v : int{Depth<Pixel>::max});
  }
}

// The three weighted means at (x, y) over the (2r + 1) square clipped to the
// image; sums run rows outer, columns inner.
template <class Pixel, class Weigh>
void filterPixel(const PF_EffectWorld& in, Pixel& target, Extent extent, int x, int y, int r, const Weigh& weigh) {
  const int dyLo = std::max(-r, -y), dyHi = std::min(r, extent.height - 1 - y);
  const int dxLo = std::max(-r, -x), dxHi = std::min(r, extent.width - 1 - x);
  const Pixel c = row<Pixel>(in, y)[x];
  double wr = 0, wg = 0, wb = 0, vr = 0, vg = 0, vb = 0;
  for (int dy = dyLo; dy <= dyHi; ++dy) {
    const Pixel* n = row<Pixel>(in, y + dy) + x;
    for (int dx = dxLo; dx <= dxHi; ++dx) {
      const int cls = dx * dx + dy * dy;
      const Pixel p = n[dx];
      const double w0 = weigh(cls, c.red, p.red);
      const double w1 = weigh(cls, c.green, p.green);
      const double w2 = weigh(cls, c.blue, p.blue);
      wr += w0, vr += w0 * static_cast<double>(p.red);
      wg += w1, vg += w1 * static_cast<double>(p.green);
      wb += w2, vb += w2 * static_cast<double>(p.blue);
    }
  }
  target.red = storeMean<Pixel>(vr, wr);
  target.green = storeMean<Pixel>(vg, wg);
  target.blue = storeMean<Pixel>(vb, wb);
}

// Filters rows [band.first, band.end) of the extent from `in` into `out`; rows
// outside the band are read like any other. `inner(y, x)` may take over runs of
// pixels whose window is not clipped sideways and returns the first x it left.
template <class Pixel, class Weigh, class Inner>
void filterBand(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, int r, const Weigh& weigh,
                const Inner& inner) {
  for (int y = band.first; y < band.end; ++y) {
    Pixel* target = row<Pixel>(out, y);
    int x = 0;
    for (; x < extent.width && x < r; ++x) filterPixel(in, target[x], extent, x, y, r, weigh);
    if (x == r) x = inner(y, x);
    for (; x < extent.width; ++x) filterPixel(in, target[x], extent, x, y, r, weigh);
  }
}

template <class Pixel, class Weigh>
void filterBand(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, int r, const Weigh& weigh) {
  filterBand<Pixel>(in, out, extent, band, r, weigh, [](int, int x) { return x; });
}

}  // namespace qz::noisecut
