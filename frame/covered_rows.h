// Byte maps grown into rectangles, and masks written from them by runs: the
// seeds of the line and colour masks that are blurred afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "frame/depth.h"
#include "frame/find_byte.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

// n copies of v from p on. Filling a pixel at a time stores four bytes per
// step; whole blocks of pixels copied at once take a few wide stores, and an
// all-zero pixel (the usual outside of a mask) is a plain memset.
template <class Pixel>
void fillPixelBlocks(Pixel* p, std::size_t n, const Pixel& v) {
  constexpr std::size_t kBlock = 64 / sizeof(Pixel) > 0 ? 64 / sizeof(Pixel) : 1;
  static constexpr unsigned char kZero[sizeof(Pixel)] = {};
  if (std::memcmp(&v, kZero, sizeof(Pixel)) == 0) {
    std::memset(static_cast<void*>(p), 0, n * sizeof(Pixel));
    return;
  }
  Pixel block[kBlock];
  std::fill(block, block + kBlock, v);
  std::size_t x = 0;
  for (; x + kBlock <= n; x += kBlock) std::memcpy(static_cast<void*>(p + x), block, sizeof block);
  std::memcpy(static_cast<void*>(p + x), block, (n - x) * sizeof(Pixel));
}

// The rectangles of rows y - g ... y + g and columns s - g ... e + g, cut to
// the image, around every run of marked pixels s ... e of row y of a byte map
// (1 where marked, 0 elsewhere). Each column keeps the last row, g rows ahead,
// whose widened runs reach it; the column is covered while that row is no
// more than 2g rows back. Only the runs are written, the cost does not grow
// with g, and nothing of image size is held. A negative g covers nothing.
//
// Rows are reached in order, 0, 1, ...; once row y + g has been reached (or
// the last row, whichever comes first), row y can be read.
class Coverage {
 public:
  Coverage(int width, int height, int g)
      : width_(width), g_(std::min(g, std::max(width, height))), last_(static_cast<std::size_t>(width), kNever) {}

  // Rows reached before row y can be read: y + lag().
  int lag() const { return g_ < 0 ? 0 : g_; }

  void reach(const std::uint8_t* marks, int y) {
    reachRuns([&](auto&& run) { forRunsOf(marks, 1, 0, width_, run); }, y);
  }

  // The same for a row given by its runs of marked pixels: forRuns(run) calls
  // run(s, e) for each run s ... e - 1, left to right.
  template <class ForRuns>
  void reachRuns(ForRuns&& forRuns, int y) {
    if (g_ < 0) return;
    const int g = g_, width = width_;
    forRuns([&](int s, int e) {
      const int from = s > g ? s - g : 0, to = e - 1 < width - 1 - g ? e - 1 + g : width - 1;
      std::fill(last_.begin() + from, last_.begin() + to + 1, y);
      latest_ = y;
    });
  }

  // Whether no column of row y is covered.
  bool uncovered(int y) const { return latest_ < firstOf(y); }

  // Row y as bytes: 1 where covered, 0 elsewhere.
  void coveredRow(int y, std::uint8_t* out) const {
    const int first = firstOf(y);
    for (std::size_t x = 0; x < last_.size(); ++x) out[x] = last_[x] >= first;
  }

  // Row y of `world`, its first `width` pixels, written whole: alpha `on`
  // where covered, `off` elsewhere, the colour channels zero, and the row's
  // padding zero, so the world needs no clearing first. The runs are found
  // straight from each column's row, with no pass over covered bytes between.
  template <class Pixel>
  void writeAlphaRow(PF_EffectWorld& world, int y, typename Depth<Pixel>::Channel on,
                     typename Depth<Pixel>::Channel off) const {
    const Pixel onPixel{on, 0, 0, 0}, offPixel{off, 0, 0, 0};
    const std::size_t w = last_.size();
    const std::size_t pad = static_cast<std::size_t>(world.rowbytes) - w * sizeof(Pixel);
    Pixel* m = row<Pixel>(world, y);
    fillRuns(m, last_.data(), firstOf(y), w, onPixel, offPixel);
    if (pad > 0) std::memset(m + w, 0, pad);
  }

 private:
  // Far enough back that no row reaches: rows and g stay below 2^30 here.
  static constexpr int kNever = std::numeric_limits<int>::min() / 2;
  int firstOf(int y) const { return g_ < 0 ? std::numeric_limits<int>::max() : y - g_; }

  // p[x] = last[x] >= first ? on : off, run by run: masks are wide areas of
  // one value, and a run is filled with a few wide stores (a memset where the
  // pixel is zero, the usual outside).
  template <class Pixel>
  static void fillRuns(Pixel* p, const int* last, int first, std::size_t n, const Pixel& on, const Pixel& off) {
    for (std::size_t x = 0; x < n;) {
      const bool covered = last[x] >= first;
      const std::size_t end = runEnd(last, first, x + 1, n, covered);
      fillPixelBlocks(p + x, end - x, covered ? on : off);
      x = end;
    }
  }

  // The first index from `from` on whose column is covered other than
  // `covered` says, or n; four columns to a compare.
  static std::size_t runEnd(const int* last, int first, std::size_t from, std::size_t n, bool covered) {
    std::size_t x = from;
#if defined(__SSE2__)
    const __m128i before = _mm_set1_epi32(first - 1);  // first is above INT_MIN here
    const int same = covered ? 0xF : 0;
    for (; x + 4 <= n; x += 4) {
      const __m128i reach = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last + x)), before);
      if (const int other = _mm_movemask_ps(_mm_castsi128_ps(reach)) ^ same) return x + std::size_t(__builtin_ctz(unsigned(other)));
    }
#endif
    for (; x < n; ++x)
      if ((last[x] >= first) != covered) return x;
    return n;
  }

  int width_, g_;
  std::vector<int> last_;
  int latest_ = kNever;  // the last row reached that had a run
};

// The rows of a mask written in order, each from its coverage. Rows that are
// all zero pixels and follow each other are one stretch of memory, padding
// included, and are cleared in one go when another row (or the end) comes: one
// long clear takes the C library's widest stores, and the rows outside a
// mask's areas are most of a frame.
template <class Pixel>
class MaskRows {
  using Channel = typename Depth<Pixel>::Channel;

 public:
  MaskRows(PF_EffectWorld& world, Channel on, Channel off) : world_(world), on_(on), off_(off) {
    const Channel zero{};
    offIsZero_ = std::memcmp(&off, &zero, sizeof zero) == 0;
  }

  void write(const Coverage& coverage, int y) {
    if (offIsZero_ && coverage.uncovered(y)) {
      if (pending_ > 0 && y != from_ + pending_) flush();
      if (pending_ == 0) from_ = y;
      ++pending_;
      return;
    }
    flush();
    coverage.writeAlphaRow<Pixel>(world_, y, on_, off_);
  }
  // Clears the rows still held back; the mask is whole after it.
  void finish() { flush(); }

 private:
  void flush() {
    if (pending_ == 0) return;
    std::memset(row<Pixel>(world_, from_), 0, static_cast<std::size_t>(pending_) * static_cast<std::size_t>(world_.rowbytes));
    pending_ = 0;
  }

  PF_EffectWorld& world_;
  Channel on_, off_;
  bool offIsZero_ = false;
  int from_ = 0, pending_ = 0;
};

// Every row of a width x height map's coverage with growth g in turn, row r
// of the map reached by reachRow(coverage, r), once and in order:
// emit(y, coverage) may read row y of the coverage.
template <class ReachRow, class Emit>
void forCoverageOf(ReachRow&& reachRow, int width, int height, int g, Emit&& emit) {
  Coverage coverage(width, height, g);
  const int lag = coverage.lag();
  for (int r = 0; r < height + lag; ++r) {
    if (r < height) reachRow(coverage, r);
    if (r >= lag) emit(r - lag, std::as_const(coverage));
  }
}

// The same for a byte map whose rows follow each other without gaps.
template <class Emit>
void forCoverage(const std::uint8_t* marks, int width, int height, int g, Emit&& emit) {
  const std::size_t w = static_cast<std::size_t>(width);
  forCoverageOf([&](Coverage& coverage, int r) { coverage.reach(marks + std::size_t(r) * w, r); }, width, height, g,
                std::forward<Emit>(emit));
}

// The coverage of a byte map row by row as bytes: emit(y, row) gets each row
// in turn, 1 where covered and 0 elsewhere.
template <class Emit>
void forCoveredRows(const std::uint8_t* marks, int width, int height, int g, Emit&& emit) {
  std::vector<std::uint8_t> covered(static_cast<std::size_t>(width), 0);
  forCoverage(marks, width, height, g, [&](int y, const Coverage& coverage) {
    coverage.coveredRow(y, covered.data());
    emit(y, covered.data());
  });
}

}  // namespace qz
