// Diffusion's four masks: how far each grows its seed areas, how widely it is
// blurred.
#pragma once

#include <algorithm>
#include <cstdint>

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

}  // namespace qz::diffusion
