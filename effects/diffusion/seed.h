// Diffusion's seeds: the four masks, each the diffusion colour's alpha over
// the areas of the colour grown by its own distance, before they are blurred.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/diffusion/spread.h"
#include "frame/colour_marks.h"
#include "frame/covered_rows.h"
#include "frame/depth.h"

namespace qz::diffusion {

// Every mask gets the colour's alpha over its seed rectangles; its other
// channels stay zero. A transparent pixel of the colour seeds too. The input
// is decided one row at a time, and each mask's row is written as soon as the
// rows its growth looks ahead to have been reached, so no map of the whole
// frame is held.
template <class Pixel>
void seedMasks(const PF_EffectWorld& input, Extent extent, const Pixel& colour, const int (&growth)[kMasks],
               const std::array<PF_EffectWorld*, kMasks>& masks) {
  std::vector<std::uint8_t> matches(static_cast<std::size_t>(extent.width));
  const ColourMarks<Pixel> isColour(std::array<Pixel, 1>{colour});
  std::vector<Coverage> coverage;
  std::vector<MaskRows<Pixel>> rows;
  coverage.reserve(kMasks);
  rows.reserve(kMasks);
  int lag = 0;
  for (int k = 0; k < kMasks; ++k) {
    coverage.emplace_back(extent.width, extent.height, growth[k]);
    rows.emplace_back(*masks[k], colour.alpha, 0);
    lag = std::max(lag, coverage.back().lag());
  }
  for (int r = 0; r < extent.height + lag; ++r) {
    if (r < extent.height) {
      isColour.mark(row<Pixel>(input, r), extent.width, matches.data());
      for (Coverage& c : coverage) c.reach(matches.data(), r);
    }
    for (int k = 0; k < kMasks; ++k) {
      const int y = r - coverage[k].lag();
      if (y >= 0 && y < extent.height) rows[k].write(coverage[k], y);
    }
  }
  for (MaskRows<Pixel>& m : rows) m.finish();
}

}  // namespace qz::diffusion
