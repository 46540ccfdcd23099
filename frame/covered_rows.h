// Byte maps grown into rectangles, and masks written from them by runs: the
// seeds of the line and colour masks that are blurred afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "frame/depth.h"
#include "frame/find_byte.h"

namespace qz {

// For every run of marked pixels s ... e in row y of `marks` (width x height,
// one byte per pixel, row after row, 1 where marked and 0 elsewhere), the
// rectangle of rows y - g ... y + g and columns s - g ... e + g, cut to the
// image, is covered; emit(y, row) gets each row of the result in turn, 1 where
// covered and 0 elsewhere. Each column keeps the last row, g rows ahead,
// whose widened runs reach it; the column is covered while that row is no
// more than 2g rows back. Only the runs are written, the cost does not grow
// with g, and nothing of image size is held, so a frame touches no fresh pages
// here. A negative g covers nothing.
template <class Emit>
void forCoveredRows(const std::uint8_t* marks, int width, int height, int g, Emit&& emit) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> covered(w, 0);
  if (g < 0) {
    for (int y = 0; y < height; ++y) emit(y, covered.data());
    return;
  }
  g = std::min(g, std::max(width, height));  // reaching past the image is reaching the image's edge
  // Far enough back that no row reaches: rows and g stay below 2^30 here.
  constexpr int kNever = std::numeric_limits<int>::min() / 2;
  std::vector<int> last(w, kNever);
  auto reach = [&](int y) {
    const std::uint8_t* m = marks + std::size_t(y) * w;
    forRunsOf(m, 1, 0, width, [&](int s, int e) {
      const int from = s > g ? s - g : 0, to = e - 1 < width - 1 - g ? e - 1 + g : width - 1;
      std::fill(last.begin() + from, last.begin() + to + 1, y);
    });
  };
  for (int y = 0; y < std::min(g, height); ++y) reach(y);
  for (int y = 0; y < height; ++y) {
    if (y < height - g) reach(y + g);
    const int first = y - g;
    for (std::size_t x = 0; x < w; ++x) covered[x] = last[x] >= first;
    emit(y, covered.data());
  }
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
