// The fourth pass: every pixel that the edge image does not protect gets the
// mean of the similar colours in a disc around it, with a random offset added
// to the sums before the division (the dither).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "effects/bandingreducer/disc_lanes.h"
#include "effects/bandingreducer/dither_random.h"
#include "effects/bandingreducer/planes.h"
#include "frame/depth.h"

namespace qz::bandingreducer {

constexpr int kMaxBlurRadius = 10;

// What the pass takes from the record, per depth: the similarity and
// protection limit A, the dither scale S and the disc radius.
template <class Pixel>
struct SmoothingSettings {
  using Value = std::conditional_t<Depth<Pixel>::isFloat, double, int>;
  Value limit;
  Value scale;
  int radius;
};

// Percentages scaled to the channel range, truncated at 8 and 16 bits.
template <class Pixel>
typename SmoothingSettings<Pixel>::Value scaled(double percent) {
  if constexpr (Depth<Pixel>::isFloat) return percent / 100;
  else return static_cast<int>(percent * Depth<Pixel>::max / 100);
}

// The mean of one channel, clamped to the result range (NaN gives 0 in float).
template <class Pixel, class Sum>
typename Depth<Pixel>::Channel meanOf(Sum sum, int count) {
  using Channel = typename Depth<Pixel>::Channel;
  if constexpr (Depth<Pixel>::isFloat) {
    const double m = sum / count;
    return static_cast<Channel>(m > 1.0 ? 1.0 : m >= 0.0 ? m : 0.0);
  } else {
    const int m = sum / count;  // truncated toward zero
    return static_cast<Channel>(m > int{Depth<Pixel>::max} ? int{Depth<Pixel>::max} : m < 0 ? 0 : m);
  }
}

// Whether the closed edge image's channels e[1 … 3] protect their pixel from
// the smoothing (NaN in the first channel does not, further on it is passed over).
template <class Channel, class Value>
bool protectedBy(const Channel* e, Value limit) {
  return std::max({e[1], e[2], e[3]}) > limit;
}

// Adds the dither to the sums of one unprotected pixel and writes its means.
// l is the number of disc taps inside the image, L the similar ones among them.
template <class Pixel, class Generator>
void finishPixel(typename Depth<Pixel>::Channel* out, int l, int L,
                 typename SmoothingSettings<Pixel>::Value sr, typename SmoothingSettings<Pixel>::Value sg,
                 typename SmoothingSettings<Pixel>::Value sb, const SmoothingSettings<Pixel>& s,
                 Generator& random) {
  if constexpr (Depth<Pixel>::isFloat) {
    // Uniform in [-M/2, M/2) with M = L x S / l, as at the integer depths.
    const double m = L * s.scale / l;
    if (m > 0) {
      const double noise = (random.next() * (1.0 / 4294967296.0) - 0.5) * m;
      sr += noise, sg += noise, sb += noise;
    }
  } else {
    const int m = L * s.scale / l;
    if (m > 0) {
      const int noise = static_cast<int>(random.next() % static_cast<std::uint32_t>(m)) - m / 2;
      sr += noise, sg += noise, sb += noise;
    }
  }
  out[1] = meanOf<Pixel>(sr, L);
  out[2] = meanOf<Pixel>(sg, L);
  out[3] = meanOf<Pixel>(sb, L);
}

// Pixels go left to right in each row and draw their dither numbers in that
// order, whichever route computes their sums: lanes where the whole disc width
// fits inside the image (and the processor has them), one pixel at a time
// elsewhere. `lanes` false keeps every pixel on the one-pixel route.
template <class Pixel>
void smoothBand(const WorkerJob& job, const SmoothingSettings<Pixel>& s, bool lanes = true) {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  using Value = typename SmoothingSettings<Pixel>::Value;
  constexpr int kLanes = LaneSums<Pixel>::kLanes;
  const auto src = sourceOf<Channel>(job);
  const auto dst = destinationOf<Channel>(job);
  // job.mask: one byte per pixel, non-zero where protected.
  const auto* protection = static_cast<const std::uint8_t*>(job.mask);
  const int W = job.width, H = job.height, b = s.radius;
  const Value A = s.limit;
  WorkerGenerator<D::bits> random;
  // The disc: offsets with dx² + dy² < b², so row dy reaches |dx| <= reach[dy + b].
  int reach[2 * kMaxBlurRadius + 1];
  for (int dy = -b; dy <= b; ++dy) {
    int r = -1;
    while ((r + 1) * (r + 1) + dy * dy < b * b) ++r;
    reach[dy + b] = r;
  }
  auto near = [A](Channel n, Channel p) {
    if constexpr (D::isFloat) return std::abs(static_cast<double>(n) - static_cast<double>(p)) <= A;
    else return std::abs(int{n} - int{p}) <= A;
  };
  auto isProtected = [&](int x, int y) { return protection[std::ptrdiff_t(y) * job.maskStride + x] != 0; };
  const Band band = bandOf(job);
  DiscRing<Channel> ring;
  // Lanes cover x … x + kLanes - 1 with x >= reach[b] and x + kLanes - 1 + reach[b] < W.
  const int laneFirst = reach[b], laneEnd = W - reach[b] - kLanes + 1;
  const bool wide = lanes && laneFirst < laneEnd && !band.empty() && lanesUsable() && ring.reserve(W, b, band.first);
  LaneSums<Pixel> sums;
  for (int y = band.first; y < band.end; ++y) {
    const Span sy = clipped(y, b, H);
    if (wide) ring.advanceTo(src, y, H);
    int rowTaps = 0;
    for (int dy = sy.lo; dy <= sy.hi; ++dy) rowTaps += std::max(0, 2 * reach[dy + b] + 1);  // reach -1: no tap
    for (int x = 0; x < W;) {
      if (wide && x >= laneFirst && x < laneEnd) {
        bool open[kLanes], any = false;
        for (int i = 0; i < kLanes; ++i) any |= open[i] = !isProtected(x + i, y);
        if (any) {
          discLanes<Pixel>(ring, x, y, sy, reach, b, A, sums);
          for (int i = 0; i < kLanes; ++i)
            if (open[i])
              finishPixel<Pixel>(dst.at(x + i, y), rowTaps, static_cast<int>(sums.count[i]), sums.red[i],
                                 sums.green[i], sums.blue[i], s, random);
        }
        x += kLanes;
        continue;
      }
      if (isProtected(x, y)) {
        ++x;
        continue;
      }
      const Channel* p = src.at(x, y);
      int l = 0, L = 0;
      Value sr = 0, sg = 0, sb = 0;
      for (int dy = sy.lo; dy <= sy.hi; ++dy) {
        const int dxLo = std::max(-reach[dy + b], -x), dxHi = std::min(reach[dy + b], W - 1 - x);
        if (dxLo > dxHi) continue;
        l += dxHi - dxLo + 1;
        const Channel* n = src.at(x + dxLo, y + dy);
        for (int dx = dxLo; dx <= dxHi; ++dx, n += 4) {
          // The centre always counts, even where its own difference is NaN.
          const bool take = (dx == 0 && dy == 0) | (near(n[1], p[1]) & near(n[2], p[2]) & near(n[3], p[3]));
          if constexpr (D::isFloat) {
            if (take) ++L, sr += n[1], sg += n[2], sb += n[3];
          } else {
            // Without a branch: whether a neighbour in noise is similar is a coin toss.
            const int t = take;
            L += t, sr += t * n[1], sg += t * n[2], sb += t * n[3];
          }
        }
      }
      finishPixel<Pixel>(dst.at(x, y), l, L, sr, sg, sb, s, random);
      ++x;
    }
  }
}

}  // namespace qz::bandingreducer
