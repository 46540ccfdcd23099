// Byte maps grown into rectangles, and masks written from them by runs: the
// seeds of the line and colour masks that are blurred afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/depth.h"

namespace qz {

// For every run of marked pixels s ... e in row y of `marks` (width x height,
// one byte per pixel, row after row, 1 where marked and 0 elsewhere), the rectangle of rows y - g ... y + g and
// columns s - g ... e + g, cut to the image, is covered; emit(y, row) gets each
// row of the result in turn, 1 where covered and 0 elsewhere. Each row's runs
// are widened by g, and a running count per column of the widened rows within
// g rows says what is covered: the cost does not grow with g, and nothing of
// image size is held, so a frame touches no fresh pages here. A negative g
// covers nothing.
template <class Emit>
void forCoveredRows(const std::uint8_t* marks, int width, int height, int g, Emit&& emit) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> covered(w, 0), wide(w);
  if (g < 0) {
    for (int y = 0; y < height; ++y) emit(y, covered.data());
    return;
  }
  g = std::min(g, std::max(width, height));  // reaching past the image is reaching the image's edge
  std::vector<int> count(w, 0);
  // Row y widened into `wide`; false when it has no mark, and adds nothing.
  auto widen = [&](long y) {
    const std::uint8_t* m = marks + std::size_t(y) * w;
    if (std::memchr(m, 1, w) == nullptr) return false;
    std::memset(wide.data(), 0, w);
    for (int x = 0; x < width;) {
      if (!m[x]) {
        ++x;
        continue;
      }
      const int s = x;
      while (x < width && m[x]) ++x;
      const long from = std::max(0L, long(s) - g), to = std::min(long(width) - 1, long(x - 1) + g);
      std::memset(wide.data() + from, 1, static_cast<std::size_t>(to - from + 1));
    }
    return true;
  };
  auto add = [&](long y, int d) {
    if (y < 0 || y >= height || !widen(y)) return;
    for (std::size_t x = 0; x < w; ++x) count[x] += d * wide[x];
  };
  for (long y = 0; y < std::min<long>(g, height); ++y) add(y, 1);
  for (long y = 0; y < height; ++y) {
    add(y + g, 1);
    add(y - g - 1, -1);
    for (std::size_t x = 0; x < w; ++x) covered[x] = count[x] > 0;
    emit(static_cast<int>(y), covered.data());
  }
}

// The same, gathered into `covered`, one byte per pixel, row after row.
inline void coverRectangles(const std::uint8_t* marks, int width, int height, int g,
                            std::vector<std::uint8_t>& covered) {
  const std::size_t w = static_cast<std::size_t>(width);
  covered.assign(w * static_cast<std::size_t>(height), 0);
  forCoveredRows(marks, width, height, g,
                 [&](int y, const std::uint8_t* c) { std::memcpy(covered.data() + std::size_t(y) * w, c, w); });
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
    const void* change = std::memchr(covered + x, v ^ 1, w - x);
    const std::size_t end = change ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(change) - covered) : w;
    std::fill(m + x, m + end, v ? onPixel : offPixel);
    x = end;
  }
  if (pad > 0) std::memset(m + w, 0, pad);
}

}  // namespace qz
