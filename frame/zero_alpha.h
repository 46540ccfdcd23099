// Stretches of pixels whose alpha is zero in every one of several rows: the
// outside of blurred masks, which the blends pass over.
#pragma once

#include <cstddef>
#include <cstring>

#include "frame/depth.h"
#include "frame/pixel_lanes.h"

namespace qz {

// The first index y >= from, at most to, such that every pixel in [from, y)
// of each of the N rows has an alpha whose bits are all zero. Sixteen bytes
// of each row are tested at once; the stretch may end before the first pixel
// that fails (a float -0 alpha ends it too), never after it.
template <class Pixel, std::size_t N>
int zeroAlphaEnd(const Pixel* const (&rows)[N], int from, int to) {
  int x = from;
#if defined(__SSE2__)
  constexpr int kPerVector = kPixelsPerVector<Pixel>;
  const __m128i alphas = alphaLanes<Pixel>();
  // Whether the `count` pixels from x have zero alphas in every row.
  auto allZero = [&](int at, int count) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t k = 0; k < N; ++k)
      for (int v = 0; v < count; v += kPerVector)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + at + v)));
    any = _mm_and_si128(any, alphas);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
  };
  // A cache line of each row to a test first: the outside of masks is wide,
  // and one branch per line rather than per vector lets the loads run ahead.
  constexpr int kPerLine = 4 * kPerVector;
  while (x + kPerLine <= to && allZero(x, kPerLine)) x += kPerLine;
  while (x + kPerVector <= to && allZero(x, kPerVector)) x += kPerVector;
#endif
  for (; x < to; ++x)
    for (std::size_t k = 0; k < N; ++k) {
      typename Depth<Pixel>::Channel a = rows[k][x].alpha, zero{};
      if (std::memcmp(&a, &zero, sizeof a) != 0) return x;
    }
  return x;
}

}  // namespace qz
