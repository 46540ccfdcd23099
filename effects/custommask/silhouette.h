// One row of the silhouette: each pixel keeps the source's alpha and takes the
// mask colour.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/host_api.h"

namespace qz {

template <class Pixel>
void silhouetteRow(const Pixel* src, Pixel* dst, int width, const Pixel& colour) {
  if constexpr (sizeof(Pixel) == 4 || sizeof(Pixel) == 8) {
    // Integer pixels as one word each: the alpha bits of the source or'ed with
    // the colour's other channels, which the compiler turns into a few wide
    // vector operations per row instead of rebuilding every pixel field by field.
    using Word = std::conditional_t<sizeof(Pixel) == 4, std::uint32_t, std::uint64_t>;
    Pixel alphaOnly{};
    std::memset(&alphaOnly.alpha, 0xff, sizeof alphaOnly.alpha);
    Pixel colourOnly = colour;
    colourOnly.alpha = 0;
    Word keep, paint;
    std::memcpy(&keep, &alphaOnly, sizeof keep);
    std::memcpy(&paint, &colourOnly, sizeof paint);
    for (int x = 0; x < width; ++x) {
      Word w;
      std::memcpy(&w, src + x, sizeof w);
      w = (w & keep) | paint;
      std::memcpy(dst + x, &w, sizeof w);
    }
  } else {
    for (int x = 0; x < width; ++x) dst[x] = Pixel{src[x].alpha, colour.red, colour.green, colour.blue};
  }
}

}  // namespace qz
