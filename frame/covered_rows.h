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
    if (g_ < 0) return;
    const int g = g_, width = width_;
    forRunsOf(marks, 1, 0, width, [&](int s, int e) {
      const int from = s > g ? s - g : 0, to = e - 1 < width - 1 - g ? e - 1 + g : width - 1;
      std::fill(last_.begin() + from, last_.begin() + to + 1, y);
    });
  }

  // Row y as bytes: 1 where covered, 0 elsewhere.
  void coveredRow(int y, std::uint8_t* out) const {
    const int first = firstOf(y);
    for (std::size_t x = 0; x < last_.size(); ++x) out[x] = last_[x] >= first;
  }

  // Row y of `world`, its first `width` pixels, written whole: alpha `on`
  // where covered, `off` elsewhere, the colour channels zero, and the row's
  // padding zero, so the world needs no clearing first. Each pixel is chosen
  // straight from its column's row, with no pass over covered bytes between.
  template <class Pixel>
  void writeAlphaRow(PF_EffectWorld& world, int y, typename Depth<Pixel>::Channel on,
                     typename Depth<Pixel>::Channel off) const {
    const Pixel onPixel{on, 0, 0, 0}, offPixel{off, 0, 0, 0};
    const std::size_t w = last_.size();
    const std::size_t pad = static_cast<std::size_t>(world.rowbytes) - w * sizeof(Pixel);
    Pixel* m = row<Pixel>(world, y);
    selectPixels(m, last_.data(), firstOf(y), w, onPixel, offPixel);
    if (pad > 0) std::memset(m + w, 0, pad);
  }

 private:
  // Far enough back that no row reaches: rows and g stay below 2^30 here.
  static constexpr int kNever = std::numeric_limits<int>::min() / 2;
  int firstOf(int y) const { return g_ < 0 ? std::numeric_limits<int>::max() : y - g_; }

  // p[x] = last[x] >= first ? on : off. Four columns at a time: one compare
  // gives a lane mask per column, widened to the pixel's size and used to
  // choose between the two pixels, so each pixel is a store with no branch.
  template <class Pixel>
  static void selectPixels(Pixel* p, const int* last, int first, std::size_t n, const Pixel& on, const Pixel& off) {
    std::size_t x = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Pixel) == 4 || sizeof(Pixel) == 8 || sizeof(Pixel) == 16);
    constexpr std::size_t kPerVector = 16 / sizeof(Pixel);
    unsigned char onBytes[16], offBytes[16];
    for (std::size_t i = 0; i < kPerVector; ++i) {
      std::memcpy(onBytes + i * sizeof(Pixel), &on, sizeof(Pixel));
      std::memcpy(offBytes + i * sizeof(Pixel), &off, sizeof(Pixel));
    }
    const __m128i offV = _mm_loadu_si128(reinterpret_cast<const __m128i*>(offBytes));
    const __m128i flip = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(onBytes)), offV);
    const __m128i before = _mm_set1_epi32(first - 1);  // first is above INT_MIN here
    auto store = [&](Pixel* at, __m128i pick) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_xor_si128(offV, _mm_and_si128(flip, pick)));
    };
    for (; x + 4 <= n; x += 4) {
      const __m128i pick = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(last + x)), before);
      if constexpr (sizeof(Pixel) == 4) {
        store(p + x, pick);
      } else if constexpr (sizeof(Pixel) == 8) {
        store(p + x, _mm_unpacklo_epi32(pick, pick));
        store(p + x + 2, _mm_unpackhi_epi32(pick, pick));
      } else {
        store(p + x, _mm_shuffle_epi32(pick, 0x00));
        store(p + x + 1, _mm_shuffle_epi32(pick, 0x55));
        store(p + x + 2, _mm_shuffle_epi32(pick, 0xAA));
        store(p + x + 3, _mm_shuffle_epi32(pick, 0xFF));
      }
    }
#endif
    for (; x < n; ++x) p[x] = last[x] >= first ? on : off;
  }

  int width_, g_;
  std::vector<int> last_;
};

// Every row of a width x height byte map's coverage with growth g in turn:
// emit(y, coverage) may read row y of the coverage.
template <class Emit>
void forCoverage(const std::uint8_t* marks, int width, int height, int g, Emit&& emit) {
  Coverage coverage(width, height, g);
  const std::size_t w = static_cast<std::size_t>(width);
  const int lag = coverage.lag();
  for (int r = 0; r < height + lag; ++r) {
    if (r < height) coverage.reach(marks + std::size_t(r) * w, r);
    if (r >= lag) emit(r - lag, std::as_const(coverage));
  }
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

// n copies of v from p on. Filling a pixel at a time stores four bytes per
// step; whole blocks of pixels copied at once take a few wide stores, and an
// all-zero pixel (the usual outside of a mask) is a plain memset.
template <class Pixel>
void fillPixels(Pixel* p, std::size_t n, const Pixel& v) {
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

// Row y of `world`, its first `width` pixels, written whole from the covered
// bytes: alpha `on` over each covered run, `off` over the rest, the colour
// channels zero, and the row's padding zero, so the world needs no clearing
// first.
template <class Pixel>
void writeAlphaRow(PF_EffectWorld& world, int y, const std::uint8_t* covered, int width,
                   typename Depth<Pixel>::Channel on, typename Depth<Pixel>::Channel off) {
  const Pixel onPixel{on, 0, 0, 0}, offPixel{off, 0, 0, 0};
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t pad = static_cast<std::size_t>(world.rowbytes) - w * sizeof(Pixel);
  Pixel* m = row<Pixel>(world, y);
  for (std::size_t x = 0; x < w;) {
    const std::uint8_t v = covered[x];
    const std::size_t end = findOtherByte(covered, v, x, w);
    fillPixels(m + x, end - x, v ? onPixel : offPixel);
    x = end;
  }
  if (pad > 0) std::memset(m + w, 0, pad);
}

}  // namespace qz
