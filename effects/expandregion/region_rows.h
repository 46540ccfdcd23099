// The two per-row pixel loops of ExpandRegion, as plain functions over
// restrict pointers so that they vectorise.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "effects/expandregion/region_match.h"
#include "frame/host_api.h"

namespace qz::expandregion {

// mask[x] = 1 where src[x] has the region colour, else 0.
template <class Pixel>
void markRegion(const Pixel* __restrict src, std::uint8_t* __restrict mask, int width, RegionMatch<Pixel> inRegion) {
  for (int x = 0; x < width; ++x) mask[x] = inRegion(src[x]) ? 1 : 0;
}

// Pixels of the grown area (cover[x] != 0) become `paint`; the others keep
// what they hold, with alpha 0 when `clear`. Every pixel is stored whatever it
// becomes, so the loop runs on whole vectors.
template <class Pixel>
void paintRow(Pixel* __restrict dst, const std::uint32_t* __restrict cover, int width, Pixel paint, bool clear) {
  if constexpr (sizeof(Pixel) == sizeof(std::uint32_t)) {
    static_assert(std::endian::native == std::endian::little);
    std::uint32_t paintWord;
    std::memcpy(&paintWord, &paint, sizeof paintWord);
    const std::uint32_t keep = clear ? 0xFFFFFF00u : 0xFFFFFFFFu;  // alpha is the first byte
    for (int x = 0; x < width; ++x) {
      std::uint32_t w;
      std::memcpy(&w, dst + x, sizeof w);
      w = cover[x] ? paintWord : (w & keep);
      std::memcpy(dst + x, &w, sizeof w);
    }
  } else {
    for (int x = 0; x < width; ++x) {
      Pixel kept = dst[x];
      if (clear) kept.alpha = 0;
      dst[x] = cover[x] ? paint : kept;
    }
  }
}

}  // namespace qz::expandregion
