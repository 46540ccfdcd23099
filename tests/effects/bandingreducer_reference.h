// The edge and smoothing passes as they were first written, one pixel at a
// time with clipped windows: the yardstick for the faster passes, which must
// give the same bits.
#pragma once

#include "effects/bandingreducer/bandingreducer.h"

namespace qz::bandingreducer::reference {

// |Gx| + |Gy| of the clipped 3 x 3 window, limited to the channel maximum.
// Integers at 8 and 16 bits; in float each product is single precision and the
// sums double.
template <class Pixel>
std::int32_t edgeTask(WorkerJob* job) noexcept {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  using Sum = std::conditional_t<D::isFloat, double, int>;
  static constexpr int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  static constexpr int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
  const auto src = sourceOf<Channel>(*job);
  const auto dst = destinationOf<Channel>(*job);
  const int W = job->width, H = job->height;
  const Band band = bandOf(*job);
  for (int y = band.first; y < band.end; ++y) {
    const Span sy = clipped(y, 1, H);
    for (int x = 0; x < W; ++x) {
      const Span sx = clipped(x, 1, W);
      for (int ch = 1; ch <= 3; ++ch) {
        Sum gx = 0, gy = 0;
        for (int dy = sy.lo; dy <= sy.hi; ++dy)
          for (int dx = sx.lo; dx <= sx.hi; ++dx) {
            const Channel v = src.at(x + dx, y + dy)[ch];
            if constexpr (D::isFloat) {
              gx += static_cast<float>(kx[dy + 1][dx + 1]) * v;
              gy += static_cast<float>(ky[dy + 1][dx + 1]) * v;
            } else {
              gx += kx[dy + 1][dx + 1] * v;
              gy += ky[dy + 1][dx + 1] * v;
            }
          }
        const Sum e = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
        dst.at(x, y)[ch] = static_cast<Channel>(e > D::max ? D::max : e);
      }
    }
  }
  return 0;
}

// The largest (Dilate) or smallest value of each channel in the clipped
// square of radius windowRadius. Column extremes first, then row extremes over
// them, a chunk of columns at a time in a buffer on the stack.
template <class Pixel, bool Dilate>
std::int32_t morphologyTask(WorkerJob* job) noexcept {
  using Channel = typename Depth<Pixel>::Channel;
  constexpr int kChunk = 256;
  const auto src = sourceOf<Channel>(*job);
  const auto dst = destinationOf<Channel>(*job);
  const int W = job->width, H = job->height;
  const int r = std::clamp(job->windowRadius, 0, bandingreducer::kMaxWindowRadius);
  const Band band = bandOf(*job);
  auto pick = [](Channel a, Channel b) { return Dilate ? (b > a ? b : a) : (b < a ? b : a); };
  Channel columns[(kChunk + 2 * bandingreducer::kMaxWindowRadius) * 3];
  for (int y = band.first; y < band.end; ++y) {
    const Span sy = clipped(y, r, H);
    for (int x0 = 0; x0 < W; x0 += kChunk) {
      const int x1 = std::min(W, x0 + kChunk);
      const int c0 = std::max(0, x0 - r), c1 = std::min(W, x1 + r);
      for (int cx = c0; cx < c1; ++cx)
        for (int ch = 1; ch <= 3; ++ch) {
          Channel m = src.at(cx, y + sy.lo)[ch];
          for (int dy = sy.lo + 1; dy <= sy.hi; ++dy) m = pick(m, src.at(cx, y + dy)[ch]);
          columns[(cx - c0) * 3 + ch - 1] = m;
        }
      for (int x = x0; x < x1; ++x) {
        const Span sx = clipped(x, r, W);
        for (int ch = 1; ch <= 3; ++ch) {
          Channel m = columns[(x + sx.lo - c0) * 3 + ch - 1];
          for (int dx = sx.lo + 1; dx <= sx.hi; ++dx) m = pick(m, columns[(x + dx - c0) * 3 + ch - 1]);
          dst.at(x, y)[ch] = m;
        }
      }
    }
  }
  return 0;
}

template <class Pixel>
void smoothBand(const WorkerJob& job, const SmoothingSettings<Pixel>& s) {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  using Value = typename SmoothingSettings<Pixel>::Value;
  const auto src = sourceOf<Channel>(job);
  const auto dst = destinationOf<Channel>(job);
  const auto mask = maskOf<Channel>(job);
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
  const Band band = bandOf(job);
  for (int y = band.first; y < band.end; ++y) {
    const Span sy = clipped(y, b, H);
    for (int x = 0; x < W; ++x) {
      const Channel* e = mask.at(x, y);
      const Channel edge = std::max({e[1], e[2], e[3]});
      if (edge > A) continue;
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
      if constexpr (D::isFloat) {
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
      Channel* out = dst.at(x, y);
      out[1] = meanOf<Pixel>(sr, L);
      out[2] = meanOf<Pixel>(sg, L);
      out[3] = meanOf<Pixel>(sb, L);
    }
  }
}

}  // namespace qz::bandingreducer::reference
