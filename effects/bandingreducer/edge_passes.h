// The edge mask: an edge measure per channel (Sobel, taps outside the image
// left out), then a dilation and an erosion of it, which together close small
// gaps between edge responses.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "effects/bandingreducer/edge_lanes.h"
#include "effects/bandingreducer/planes.h"
#include "effects/bandingreducer/running_extremes.h"
#include "frame/depth.h"

namespace qz::bandingreducer {

constexpr int kMaxWindowRadius = 5;

// |Gx| + |Gy| of the clipped 3 x 3 window, limited to the channel maximum.
// Integers at 8 and 16 bits; in float each product is single precision and the
// sums double, taken in the same order (rows outer, columns inner, zero taps
// included so that an infinite or NaN neighbour still spoils the sum).
template <class Pixel>
[[gnu::always_inline]] inline typename Depth<Pixel>::Channel edgeOf(const typename Depth<Pixel>::Channel* const rows[3], std::ptrdiff_t i,
                                      int dyLo, int dyHi, int dxLo, int dxHi) {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  using Sum = std::conditional_t<D::isFloat, double, int>;
  static constexpr int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
  static constexpr int ky[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
  Sum gx = 0, gy = 0;
  for (int dy = dyLo; dy <= dyHi; ++dy)
    for (int dx = dxLo; dx <= dxHi; ++dx) {
      const Channel v = rows[dy + 1][i + 4 * dx];
      if constexpr (D::isFloat) {
        gx += static_cast<float>(kx[dy + 1][dx + 1]) * v;
        gy += static_cast<float>(ky[dy + 1][dx + 1]) * v;
      } else {
        gx += kx[dy + 1][dx + 1] * v;
        gy += ky[dy + 1][dx + 1] * v;
      }
    }
  const Sum e = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
  return static_cast<Channel>(e > D::max ? D::max : e);
}

// The edge measure of row y. Rows with both neighbours take the full window on
// a flat run of channels (alpha included: the edge image's alpha is scratch
// that nobody reads), in AVX2 registers where `lanes` allows, with the tail
// and other processors on a loop with fixed bounds; the first and last rows
// and columns take the clipped window.
template <class Pixel>
void edgeRow(const Plane<const typename Depth<Pixel>::Channel>& src, int y, int W, int H,
             typename Depth<Pixel>::Channel* out, bool lanes) {
  using Channel = typename Depth<Pixel>::Channel;
  const Span sy = clipped(y, 1, H);
  const Channel* rows[3] = {src.at(0, y + sy.lo), src.at(0, y), src.at(0, y + sy.hi)};
  auto clippedPixel = [&](int x) {
    const Span sx = clipped(x, 1, W);
    out[4 * x] = 0;
    for (int ch = 1; ch <= 3; ++ch) out[4 * x + ch] = edgeOf<Pixel>(rows, 4 * x + ch, sy.lo, sy.hi, sx.lo, sx.hi);
  };
  if (sy.lo == 0 || sy.hi == 0 || W < 3) {
    for (int x = 0; x < W; ++x) clippedPixel(x);
    return;
  }
  clippedPixel(0);
  const std::ptrdiff_t end = 4 * std::ptrdiff_t(W - 1);
  const std::ptrdiff_t begin = lanes ? sobelLanes<Pixel>(rows[0], rows[1], rows[2], out, 4, end) : 4;
  if constexpr (Depth<Pixel>::isFloat) {
    for (std::ptrdiff_t i = begin; i < end; ++i) out[i] = edgeOf<Pixel>(rows, i, -1, 1, -1, 1);
  } else {
    // Integer sums are exact in any order: the shape that vectorises.
    const Channel *__restrict u = rows[0], *__restrict m = rows[1], *__restrict d = rows[2];
    Channel* __restrict o = out;
    for (std::ptrdiff_t i = begin; i < end; ++i) {
      const int gx = (u[i + 4] - u[i - 4]) + 2 * (m[i + 4] - m[i - 4]) + (d[i + 4] - d[i - 4]);
      const int gy = (d[i - 4] + 2 * d[i] + d[i + 4]) - (u[i - 4] + 2 * u[i] + u[i + 4]);
      const int e = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
      o[i] = static_cast<Channel>(e > Depth<Pixel>::max ? Depth<Pixel>::max : e);
    }
  }
  clippedPixel(W - 1);
}

// Row y of the largest (Dilate) or smallest value of each channel in the
// clipped square of radius r; rowAt(v) is the start of source row v. Column
// extremes first, then row extremes over them, a chunk of columns at a time in
// a buffer on the stack; both steps run over flat runs of channels (alpha
// along for the ride), in AVX2 registers as the edge measure. The comparisons
// keep one order (rows downwards, then columns rightwards) because with NaN in
// a float edge image the pick is not symmetric.
//
// Each step folds the whole window, so its cost grows with the radius (2r
// comparisons per channel and step). At the radius 1 of the defaults that is
// fewer than a running extreme needs (prefix and suffix maxima: three
// comparisons and two extra stores per channel), and in float a running
// extreme would compare in another order, which NaN makes visible.
template <class Channel, bool Dilate, class RowAt>
void morphologyRow(const RowAt& rowAt, int y, int W, int H, int r, Channel* out, bool lanes) {
  constexpr int kChunk = 256;
  auto pick = [](Channel a, Channel b) { return keepOf<Channel, Dilate>(a, b); };
  Channel columns[(kChunk + 2 * kMaxWindowRadius) * 4];
  const Span sy = clipped(y, r, H);
  for (int x0 = 0; x0 < W; x0 += kChunk) {
    const int x1 = std::min(W, x0 + kChunk);
    const int c0 = std::max(0, x0 - r), c1 = std::min(W, x1 + r);
    const Channel* __restrict top = rowAt(y + sy.lo) + 4 * std::ptrdiff_t(c0);
    const std::ptrdiff_t n = 4 * std::ptrdiff_t(c1 - c0);
    Channel* __restrict col = columns;
    for (std::ptrdiff_t i = 0; i < n; ++i) col[i] = top[i];
    for (int dy = sy.lo + 1; dy <= sy.hi; ++dy) {
      const Channel* __restrict row = rowAt(y + dy) + 4 * std::ptrdiff_t(c0);
      const std::ptrdiff_t done = lanes ? keepRowLanes<Channel, Dilate>(col, row, n) : 0;
      for (std::ptrdiff_t i = done; i < n; ++i) col[i] = pick(col[i], row[i]);
    }
    // Columns whose window is whole: a flat run; the rest clipped.
    const int whole0 = std::max(x0, r), whole1 = std::min(x1, W - r);
    auto clippedPixel = [&](int x) {
      const Span sx = clipped(x, r, W);
      out[4 * x] = 0;
      for (int ch = 1; ch <= 3; ++ch) {
        Channel m = columns[(x + sx.lo - c0) * 4 + ch];
        for (int dx = sx.lo + 1; dx <= sx.hi; ++dx) m = pick(m, columns[(x + dx - c0) * 4 + ch]);
        out[4 * x + ch] = m;
      }
    };
    int x = x0;
    for (; x < std::min(x1, whole0); ++x) clippedPixel(x);
    if (whole0 < whole1) {
      const Channel* __restrict c = columns - 4 * std::ptrdiff_t(c0);
      Channel* __restrict o = out;
      const std::ptrdiff_t end = 4 * std::ptrdiff_t(whole1);
      std::ptrdiff_t i = 4 * std::ptrdiff_t(whole0);
      if (lanes) i = keepAcrossLanes<Channel, Dilate>(c, o, r, i, end);
      for (; i < end; ++i) {
        Channel m = c[i - 4 * r];
        for (int dx = -r + 1; dx <= r; ++dx) m = pick(m, c[i + 4 * dx]);
        o[i] = m;
      }
      x = whole1;
    }
    for (; x < x1; ++x) clippedPixel(x);
  }
}

// The passes one at a time over whole images, for a look at the images between them.
template <class Pixel, bool Lanes = true>
std::int32_t edgeTask(WorkerJob* job) noexcept {
  using Channel = typename Depth<Pixel>::Channel;
  const bool lanes = Lanes && lanesUsable();
  const auto src = sourceOf<Channel>(*job);
  const auto dst = destinationOf<Channel>(*job);
  const Band band = bandOf(*job);
  for (int y = band.first; y < band.end; ++y) edgeRow<Pixel>(src, y, job->width, job->height, dst.at(0, y), lanes);
  return 0;
}

template <class Pixel, bool Dilate, bool Lanes = true>
std::int32_t morphologyTask(WorkerJob* job) noexcept {
  using Channel = typename Depth<Pixel>::Channel;
  const bool lanes = Lanes && lanesUsable();
  const auto src = sourceOf<Channel>(*job);
  const auto dst = destinationOf<Channel>(*job);
  const int r = std::clamp(job->windowRadius, 0, kMaxWindowRadius);
  const auto rowAt = [&](int v) { return src.at(0, v); };
  const Band band = bandOf(*job);
  for (int y = band.first; y < band.end; ++y)
    morphologyRow<Channel, Dilate>(rowAt, y, job->width, job->height, r, dst.at(0, y), lanes);
  return 0;
}

// The erosion after the dilation reaches 1, so the protected area grows by the
// dilation radius less 1.
constexpr int kErosionRadius = 1;

// From this dilation radius on, running extremes take fewer comparisons than
// folding the window.
constexpr int kRunningFromRadius = 2;

// Channels of one worker's rings for the closing below, in rows of `width`
// pixels: the latest 2r + 1 edge rows and the latest 3 dilated rows, and for
// running extremes their window's 2r + 2 rows and one row of column extremes;
// and the closed row being handed on.
inline std::size_t closingRingChannels(int windowRadius, int width) {
  const int rd = std::clamp(windowRadius, 0, kMaxWindowRadius);
  const std::size_t row = 4 * std::size_t(width < 0 ? 0 : width);
  std::size_t channels = std::size_t(2 * rd + 1 + 2 * kErosionRadius + 1 + 1) * row;
  if (rd >= kRunningFromRadius) channels += rowWindowChannels(2 * rd + 1, row) + row;
  return channels;
}

// The edge image's closing (dilation by windowRadius, then erosion) for this
// worker's rows, straight from the source, each closed row handed to
// sink.closed(y, row). The edge and dilated rows it needs live in small rings,
// which stay in cache and, unlike two more whole images, cost no fresh memory
// pages each frame. The rows a band needs from its neighbours' bands are
// computed again here rather than waited for.
//
// The rings come from the caller, one set per worker: job->mask points at
// job->maskStride sets of closingRingChannels() channels (the closing reads no
// mask), so that a render that cannot have them says so before any work.
// A worker beyond those sets takes rings of its own; without memory for them
// its rows go to sink.fullyProtected(y), so that they keep the copied input.
template <class Pixel, bool Lanes, class Sink>
void closeRows(const WorkerJob& job, Sink& sink) {
  using Channel = typename Depth<Pixel>::Channel;
  const bool lanes = Lanes && lanesUsable();
  const auto src = sourceOf<Channel>(job);
  const int W = job.width, H = job.height;
  const int rd = std::clamp(job.windowRadius, 0, kMaxWindowRadius), re = kErosionRadius;
  const Band band = bandOf(job);
  if (band.empty() || W <= 0) return;
  const std::size_t rowSize = 4 * std::size_t(W);
  const int edgeSlots = 2 * rd + 1, dilatedSlots = 2 * re + 1;
  const std::size_t ringChannels = closingRingChannels(rd, W);
  std::unique_ptr<Channel[]> own;
  Channel* rings = nullptr;
  if (job.mask != nullptr && job.workerIndex >= 0 && job.workerIndex < job.maskStride)
    rings = static_cast<Channel*>(const_cast<void*>(job.mask)) + std::size_t(job.workerIndex) * ringChannels;
  else
    own.reset(new (std::nothrow) Channel[ringChannels]), rings = own.get();
  if (!rings) {
    for (int y = band.first; y < band.end; ++y) sink.fullyProtected(y);
    return;
  }
  const auto edgeAt = [&](int v) { return rings + std::size_t(v % edgeSlots) * rowSize; };
  const auto dilatedAt = [&](int v) { return rings + std::size_t(edgeSlots + v % dilatedSlots) * rowSize; };
  Channel* const closed = rings + std::size_t(edgeSlots + dilatedSlots) * rowSize;
  const auto close = [&](int y) {
    morphologyRow<Channel, false>(dilatedAt, y, W, H, re, closed, lanes);
    sink.closed(y, static_cast<const Channel*>(closed));
  };
  const int firstDilated = std::max(0, band.first - re), endDilated = std::min(H, band.end + re);
  int nextEdge = std::max(0, firstDilated - rd);
  // Running extremes for wide windows, except over rows with NaN, whose
  // place in the fold decides what comes out.
  const bool running = rd >= kRunningFromRadius;
  Channel* const windowRings = closed + rowSize;
  RowWindow<Channel, true, 2 * kMaxWindowRadius + 1> window(windowRings, edgeSlots, rowSize, lanes);
  Channel* const columnExtremes = windowRings + (running ? std::size_t(edgeSlots + 1) * rowSize : 0);
  bool nanIn[2 * kMaxWindowRadius + 1] = {};
  int nanRows = 0, top = nextEdge;
  for (int d = firstDilated; d < endDilated; ++d) {
    // Rows leave before their ring slots take new ones.
    for (; running && top < d - rd; ++top) window.pop(), nanRows -= nanIn[top % edgeSlots];
    for (const int last = std::min(H - 1, d + rd); nextEdge <= last; ++nextEdge) {
      Channel* const e = edgeAt(nextEdge);
      edgeRow<Pixel>(src, nextEdge, W, H, e, lanes);
      if (!running) continue;
      nanRows += nanIn[nextEdge % edgeSlots] = holdsNaN(e, rowSize, lanes);
      window.push(e);
    }
    if (running && nanRows == 0) {
      window.extremes(columnExtremes);
      acrossRow<Channel, true>(columnExtremes, dilatedAt(d), W, rd, lanes);
    } else {
      morphologyRow<Channel, true>(edgeAt, d, W, H, rd, dilatedAt(d), lanes);
    }
    // Erosion row d - re has all its dilated rows now.
    if (d - re >= band.first) close(d - re);
  }
  // The last rows of the image, whose windows end at its bottom.
  for (int y = std::max(band.first, endDilated - re); y < band.end; ++y) close(y);
}

// The closed edge image itself, into the destination, for a look at it.
template <class Pixel, bool Lanes = true>
std::int32_t closingTask(WorkerJob* job) noexcept {
  using D = Depth<Pixel>;
  using Channel = typename D::Channel;
  struct Image {
    Plane<Channel> dst;
    std::size_t rowSize;
    void closed(int y, const Channel* row) { std::copy_n(row, rowSize, dst.at(0, y)); }
    void fullyProtected(int y) { std::fill_n(dst.at(0, y), rowSize, D::max); }
  } sink{destinationOf<Channel>(*job), 4 * std::size_t(job->width < 0 ? 0 : job->width)};
  closeRows<Pixel, Lanes>(*job, sink);
  return 0;
}

}  // namespace qz::bandingreducer
