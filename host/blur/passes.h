// The box passes down the columns for one band of rows, streamed row by row.
//
// Over 8- and 16-bit pixels the first pass is a running sum over a ring of the
// last 2n + 3 pixel rows, premultiplied as they are read: whole numbers, so the
// sum is exact, drifts never and is the same wherever a band starts. The ring
// holds the pixels as they are (4 or 8 bytes each, not four sums of 4 bytes):
// the row leaving the sum was kept 2n + 1 rows earlier, and at a small size it
// is still in the cache. Every other pass
// (and the first one over float pixels) keeps the last 2n + 4 rows of its block
// prefix sums (box.h) in a ring. A row of a pass is made the moment the
// next pass needs it, so no image-sized buffer is ever held. Outside the image
// every pass sees zero.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "host/blur/box.h"
#include "host/blur/kernels.h"
#include "host/blur/memory.h"

namespace qz::host::blur {

template <class Pixel>
const DepthKernels& kernelsFor(const Kernels& k) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) return k.u8;
  else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return k.u16;
  else return k.f32;
}

// The first image row that `passes` passes of `box` read for output rows from
// `firstRow` on, and the last one they read for output rows before `endRow`.
inline long firstRowRead(const Box& box, int passes, long firstRow) {
  long a = firstRow;
  for (int i = 0; i < passes; ++i) a = box.blockStart(std::max(a, 0L) - box.n - 2);
  return std::max(a, 0L);
}
inline long lastRowRead(const Box& box, int passes, long endRow, long lines) {
  long a = endRow - 1;
  for (int i = 0; i < passes; ++i) a = std::min(a, lines - 1) + box.n + 1;
  return std::min(a, lines - 1);
}

// `Rows` gives the pixel row y of the image, for the rows the band reads; the
// rows it gives may be overwritten once the band has moved past them.
template <class Pixel, class Rows>
class Columns {
 public:
  static constexpr bool kRunningFirst = !std::is_same_v<Pixel, PF_PixelFloat>;

  Columns(const Box& box, long lines, long width, int passes, long firstRow, Rows rows)
      : box_(box), lines_(lines), width_(width), values_(std::size_t(width) * 4), rows_(rows) {
    stages_.resize(static_cast<std::size_t>(passes));
    // Each pass starts early enough for the rows the next one takes first.
    long first = firstRow;
    for (int k = passes - 1; k >= 0; --k) {
      Stage& s = stages_[std::size_t(k)];
      if (k == 0 && kRunningFirst) {
        s.next = std::max(first, 0L);
        s.ring = Lease(values_ * sizeof(double));  // the running sum
        wholeRing_ = Lease(std::size_t(2 * box.n + 3) * rowBytes());
        zeros_ = Lease(rowBytes());
        std::memset(zeros_.as<unsigned char>(), 0, rowBytes());
      } else {
        s.next = box.blockStart(std::max(first, 0L) - box.n - 2);
        s.ring = Lease(std::size_t(2 * box.n + 4) * values_ * sizeof(double));
      }
      first = s.next;
    }
  }

  // The last pass at output row a; a in [0, lines), one row after the other.
  Down at(long a) {
    const int last = static_cast<int>(stages_.size()) - 1;
    return downOf(last, a);
  }

 private:
  struct Stage {
    Lease ring;
    long next = 0;      // prefix passes: the next row to make; running: the row held
    bool started = false;
  };

  bool isRunning(int k) const { return k == 0 && kRunningFirst; }

  // ---- the running first pass ----
  std::size_t rowBytes() const { return std::size_t(width_) * sizeof(Pixel); }
  const Pixel* whole(long y) {
    if (y < 0 || y >= lines_) return zeros_.as<Pixel>();
    const long rows = 2 * box_.n + 3;
    long slot = y % rows;
    if (slot < 0) slot += rows;
    return wholeRing_.as<Pixel>() + std::size_t(slot) * std::size_t(width_);
  }
  // Row y into the ring before the band writes over it.
  void keep(long y) {
    if (y >= 0 && y < lines_) std::memcpy(const_cast<Pixel*>(whole(y)), rows_(y), rowBytes());
  }
  Down running(long a) {
    Stage& s = stages_[0];
    const long n = box_.n;
    double* acc = s.ring.template as<double>();
    if (!s.started) {
      // The sum of rows a - n ... a + n, once; from then on it runs.
      s.started = true;
      for (long y = a - n - 1; y <= a + n; ++y) keep(y);
      std::fill(acc, acc + values_, 0.0);
      for (long y = std::max(a - n, 0L); y <= std::min(a + n, lines_ - 1); ++y)
        kernelsFor<Pixel>(kernels()).add(whole(y), acc, width_);
    }
    keep(a + n + 1);
    s.next = a + 1;
    return Down{{}, {}, acc, whole(a - n - 1), whole(a + n + 1), whole(a - n), box_.f};
  }

  // ---- the passes on prefix rows ----
  double* prefix(int k, long y) {
    const long rows = 2 * box_.n + 4;
    long slot = y % rows;
    if (slot < 0) slot += rows;
    return stages_[std::size_t(k)].ring.template as<double>() + std::size_t(slot) * values_;
  }
  Window window(int k, long lo, long hi) {
    const WindowRows w = windowOf(box_, lo, hi);
    return Window{prefix(k, w.end), prefix(k, lo), w.split ? prefix(k, hi) : nullptr};
  }

  Down downOf(int k, long a) {
    if (isRunning(k)) return running(a);
    ensure(k, a + box_.n + 1);
    const long n = box_.n;
    const Window narrow = window(k, a - n - 1, a + n);
    return Down{narrow, box_.f > 0 ? window(k, a - n - 2, a + n + 1) : narrow, nullptr, nullptr, nullptr, nullptr,
                box_.f};
  }

  void ensure(int k, long upTo) {
    Stage& s = stages_[std::size_t(k)];
    while (s.next <= upTo) produce(k, s.next++);
  }

  void produce(int k, long y) {
    const double* prev = y == box_.blockStart(y) ? nullptr : prefix(k, y - 1);
    double* p = prefix(k, y);
    const DepthKernels& kern = kernelsFor<Pixel>(kernels());
    if (y < 0 || y >= lines_) {
      // Nothing to add outside the image.
      if (prev) std::copy(prev, prev + values_, p);
      else std::fill(p, p + values_, 0.0);
    } else if (k == 0) {
      kern.pull(rows_(y), prev, p, width_);
    } else {
      kern.downPull(downOf(k - 1, y), prev, p, width_);
    }
  }

  Box box_;
  long lines_, width_;
  std::size_t values_;
  Rows rows_;
  std::vector<Stage> stages_;
  Lease wholeRing_, zeros_;
};

}  // namespace qz::host::blur
