// Stretches of pixels whose alpha is zero in every one of several rows: the
// outside of blurred masks, which the blends pass over.
#pragma once

#include <cstddef>
#include <cstring>

#include "frame/depth.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qz {

// The first index y >= from, at most to, such that every pixel in [from, y)
// of each of the N rows has an alpha whose bits are all zero. Sixteen bytes
// of each row are tested at once; the stretch may end before the first pixel
// that fails (a float -0 alpha ends it too), never after it.
template <class Pixel, std::size_t N>
int zeroAlphaEnd(const Pixel* const (&rows)[N], int from, int to) {
  int x = from;
#if defined(__SSE2__)
  static_assert(16 % sizeof(Pixel) == 0);
  constexpr int kPerVector = 16 / sizeof(Pixel);
  unsigned char alphaBytes[16] = {};
  for (int i = 0; i < kPerVector; ++i)
    std::memset(alphaBytes + i * sizeof(Pixel), 0xFF, sizeof(typename Depth<Pixel>::Channel));
  const __m128i alphaLanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphaBytes));
  // A cache line of each row to a test first: the outside of masks is wide,
  // and one branch per line rather than per vector lets the loads run ahead.
  constexpr int kPerLine = 4 * kPerVector;
  for (; x + kPerLine <= to; x += kPerLine) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t k = 0; k < N; ++k)
      for (int v = 0; v < kPerLine; v += kPerVector)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x + v)));
    any = _mm_and_si128(any, alphaLanes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
  }
  for (; x + kPerVector <= to; x += kPerVector) {
    __m128i any = _mm_setzero_si128();
    for (std::size_t k = 0; k < N; ++k)
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x)));
    any = _mm_and_si128(any, alphaLanes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
  }
#endif
  for (; x < to; ++x)
    for (std::size_t k = 0; k < N; ++k) {
      typename Depth<Pixel>::Channel a = rows[k][x].alpha, zero{};
      if (std::memcmp(&a, &zero, sizeof a) != 0) return x;
    }
  return x;
}

}  // namespace qz
