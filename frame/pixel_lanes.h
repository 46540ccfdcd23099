// Sixteen bytes taken as whole pixels, for the row loops that go a vector at a
// time: which bytes hold the alphas, and one pixel repeated over all of them.
#pragma once

#include <cstring>

#include "frame/depth.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace qz {

template <class Pixel>
constexpr int kPixelsPerVector = 16 / sizeof(Pixel);

// Every bit of each pixel's alpha set, every colour bit clear.
template <class Pixel>
__m128i alphaLanes() {
  static_assert(16 % sizeof(Pixel) == 0);
  unsigned char bytes[16] = {};
  for (int i = 0; i < kPixelsPerVector<Pixel>; ++i)
    std::memset(bytes + i * sizeof(Pixel), 0xFF, sizeof(typename Depth<Pixel>::Channel));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// `p` in each of the vector's pixels, bit for bit.
template <class Pixel>
__m128i repeatedLanes(const Pixel& p) {
  static_assert(16 % sizeof(Pixel) == 0);
  unsigned char bytes[16];
  for (int i = 0; i < kPixelsPerVector<Pixel>; ++i) std::memcpy(bytes + i * sizeof(Pixel), &p, sizeof(Pixel));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

}  // namespace qz

#endif
