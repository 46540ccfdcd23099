// One pixel over a run of pixels. A pixel is a struct of 1-, 2- or 4-byte
// channels, and the compiler stores it a channel at a time: over long runs a
// store of sixteen bytes at a time costs a fraction of that.
#pragma once

#include <cstddef>

#include "frame/pixel_lanes.h"

namespace qz {

template <class Pixel>
void fillPixels(Pixel* p, std::size_t n, const Pixel& value) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t kPerVector = kPixelsPerVector<Pixel>;
  const __m128i lanes = repeatedLanes(value);
  for (; i + kPerVector <= n; i += kPerVector) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), lanes);
#endif
  for (; i < n; ++i) p[i] = value;
}

}  // namespace qz
