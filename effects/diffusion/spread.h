// Diffusion's four masks: how far each grows its seed areas, how widely it is
// blurred, and the seeding itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/depth.h"

namespace qz::diffusion {

constexpr int kMasks = 4;

struct Spread {
  double radius[kMasks];
  int growth[kMasks];
};

// Radii: amount x 100, 60, 25, 15 per cent, at least 5. Growth: the expansion
// itself, then 70, 50, 30 per cent of it (whole pixels, cut), at least 1.
inline Spread spreadOf(double amount, std::int32_t expansion) {
  constexpr double kShare[kMasks] = {100, 60, 25, 15};
  constexpr std::int64_t kGrowth[kMasks] = {100, 70, 50, 30};
  Spread s{};
  for (int k = 0; k < kMasks; ++k) {
    s.radius[k] = std::max(5.0, amount * kShare[k] / 100.0);
    const std::int64_t g = k == 0 ? expansion : std::int64_t(expansion) * kGrowth[k] / 100;
    s.growth[k] = static_cast<int>(std::clamp<std::int64_t>(g, 1, INT32_MAX));
  }
  return s;
}

// Marks the seed areas of one mask. For every run of matching pixels s ... e in
// row y, the rectangle of rows y - g ... y + g and columns s - g ... e + g (cut
// to the image) is covered. The rectangles are laid by rows: each row's runs
// widened by g, then every row covered that lies within g rows of one of them.
// `matches` holds one byte per pixel, row after row; the result is one byte per
// pixel too, 1 where the mask is seeded.
inline void seedRectangles(const std::vector<std::uint8_t>& matches, int width, int height, int g,
                           std::vector<std::uint8_t>& covered) {
  g = std::min(g, std::max(width, height));  // reaching past the image is reaching the image's edge
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> wide(matches.size(), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* m = matches.data() + y * w;
    std::uint8_t* o = wide.data() + y * w;
    for (int x = 0; x < width;) {
      if (!m[x]) {
        ++x;
        continue;
      }
      const int s = x;
      while (x < width && m[x]) ++x;
      const long from = std::max(0L, long(s) - g), to = std::min(long(width) - 1, long(x - 1) + g);
      std::memset(o + from, 1, static_cast<std::size_t>(to - from + 1));
    }
  }
  // Rows within g of a widened row: a running count of widened rows per column.
  covered.assign(matches.size(), 0);
  std::vector<int> count(w, 0);
  auto add = [&](long y, int d) {
    if (y < 0 || y >= height) return;
    const std::uint8_t* o = wide.data() + std::size_t(y) * w;
    for (std::size_t x = 0; x < w; ++x) count[x] += d * o[x];
  };
  for (long y = 0; y < std::min<long>(g, height); ++y) add(y, 1);
  for (long y = 0; y < height; ++y) {
    add(y + g, 1);
    add(y - g - 1, -1);
    std::uint8_t* c = covered.data() + std::size_t(y) * w;
    for (std::size_t x = 0; x < w; ++x) c[x] = count[x] > 0;
  }
}

}  // namespace qz::diffusion
