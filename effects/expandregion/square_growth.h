// Grows a mask by g pixels in columns and rows (a square dilation clipped to
// the block), row by row, at a cost that does not depend on g: each row is
// widened run by run, and each column keeps a running count of the widened
// rows inside the window y - g ... y + g.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/find_byte.h"

// The loops below name their buffers through restrict pointers: byte buffers
// may alias anything, and without the promise the compiler keeps them scalar.

namespace qz::expandregion {

// Widens the runs of 1 in `mask` by g to each side into `wide` (0 or 1 bytes).
inline void widenRow(const std::uint8_t* mask, std::uint8_t* wide, int width, int g) {
  std::memset(wide, 0, static_cast<std::size_t>(width));
  forRunsOf(mask, 1, 0, width, [&](int start, int end) {
    const int from = std::max(start - g, 0), to = std::min(end - 1 + g, width - 1);
    std::memset(wide + from, 1, static_cast<std::size_t>(to - from + 1));
  });
}

// fillMask(y, mask) writes 1 for each pixel of input row y in the region, else
// 0. emit(y, cover) then receives, for every row in order, cover[x] != 0 where
// output pixel (x, y) lies in the grown area. g must not be negative.
template <class FillMask, class Emit>
void growSquare(int width, int height, int g, FillMask&& fillMask, Emit&& emit) {
  if (width <= 0 || height <= 0 || g < 0) return;
  g = std::min(g, std::max(width, height));  // no further growth is visible inside the block
  const int reach = std::min(g, height);   // widened rows y - reach ... y + reach + 1 are alive together
  const int ringRows = std::min(2 * reach + 2, height);
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> mask(w);
  std::vector<std::uint8_t> wides(w * static_cast<std::size_t>(ringRows));
  std::vector<std::uint32_t> cover(w, 0);
  auto wide = [&](int y) { return wides.data() + static_cast<std::size_t>(y % ringRows) * w; };

  auto enter = [&](int y) {
    std::uint8_t* row = wide(y);
    fillMask(y, mask.data());
    widenRow(mask.data(), row, width, g);
    const std::uint8_t* __restrict in = row;
    std::uint32_t* __restrict c = cover.data();
    for (std::size_t x = 0; x < w; ++x) c[x] += in[x];
  };
  auto leave = [&](int y) {
    const std::uint8_t* __restrict out = wide(y);
    std::uint32_t* __restrict c = cover.data();
    for (std::size_t x = 0; x < w; ++x) c[x] -= out[x];
  };

  for (int y = 0; y <= std::min(reach, height - 1); ++y) enter(y);
  for (int y = 0; y < height; ++y) {
    emit(y, cover.data());
    if (y - reach >= 0) leave(y - reach);
    if (y + reach + 1 < height) enter(y + reach + 1);
  }
}

}  // namespace qz::expandregion
