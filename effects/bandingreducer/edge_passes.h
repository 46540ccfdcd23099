// The first three passes: an edge measure per channel (Sobel, taps outside the
// image left out), then a dilation and an erosion of it, which together close
// small gaps between edge responses.
#pragma once

#include <cmath>
#include <cstdint>

#include "effects/bandingreducer/planes.h"
#include "frame/depth.h"

namespace qz::bandingreducer {

constexpr int kMaxWindowRadius = 5;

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
  const int r = std::clamp(job->windowRadius, 0, kMaxWindowRadius);
  const Band band = bandOf(*job);
  auto pick = [](Channel a, Channel b) { return Dilate ? (b > a ? b : a) : (b < a ? b : a); };
  Channel columns[(kChunk + 2 * kMaxWindowRadius) * 3];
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

}  // namespace qz::bandingreducer
