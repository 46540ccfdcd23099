// One row of the silhouette: each pixel keeps the source's alpha and takes the
// mask colour.
#pragma once

#include "frame/depth.h"
#include "frame/pixel_lanes.h"

namespace qz::custommask {

template <class Pixel>
void silhouetteRow(const Pixel* src, Pixel* dst, int width, const Pixel& colour) {
  int x = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the source's alpha bits or'ed with the colour's
  // other channels. The compiler leaves the pixel-by-pixel loop a store per
  // pixel, at about three times the cost over a frame. The bits are those the
  // loop below gives, at every depth.
  constexpr int kPerVector = kPixelsPerVector<Pixel>;
  const __m128i alphas = alphaLanes<Pixel>();
  const __m128i paint = _mm_andnot_si128(alphas, repeatedLanes(colour));
  for (; x + kPerVector <= width; x += kPerVector) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(_mm_and_si128(s, alphas), paint));
  }
#endif
  for (; x < width; ++x) dst[x] = Pixel{src[x].alpha, colour.red, colour.green, colour.blue};
}

}  // namespace qz::custommask
