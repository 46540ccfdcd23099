// Where the drawn lines are, and the band around them that a pass treats.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/colour_marks.h"
#include "frame/covered_rows.h"
#include "frame/depth.h"
#include "frame/exact_colour.h"
#include "frame/pixel_runs.h"

namespace qz {

// One byte per pixel of the processed block: 1 where the input pixel has one of
// the line colours. Both passes and both masks ask the same question of the
// same input, so it is answered once.
class LineMap {
 public:
  template <class Pixel>
  LineMap(const PF_EffectWorld& input, Extent extent, const std::array<Pixel, 4>& colours)
      : width_(extent.width), bytes_(static_cast<std::size_t>(extent.width) * static_cast<std::size_t>(extent.height)) {
    std::array<ColourKey, 4> keys{};
    std::vector<Pixel> distinct;
    for (const Pixel& c : colours) {
      const ColourKey k = colourKey(c);
      if (std::find(keys.begin(), keys.begin() + distinct.size(), k) != keys.begin() + distinct.size()) continue;
      keys[distinct.size()] = k;
      distinct.push_back(c);
    }
    const ColourMarks<Pixel> isLine(distinct);
    for (int y = 0; y < extent.height; ++y) isLine.mark(row<Pixel>(input, y), extent.width, lineRow(y));
  }

  // Row y; the rows follow each other without gaps.
  const std::uint8_t* lineRow(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  std::uint8_t* lineRow(int y) { return bytes_.data() + static_cast<std::size_t>(y) * width_; }
  std::size_t width_;
  std::vector<std::uint8_t> bytes_;
};

// Every pixel of the scratch block within `grow` rows and columns of a line
// pixel gets alpha MAX, every other pixel alpha 0; `awayFromLines` swaps the
// two, for the area away from the lines. Each maximal run of line pixels of a
// row reaches the whole rectangle around it, clipped to the block. A negative
// growth reaches nothing.
template <class Pixel>
void buildLineMask(PF_EffectWorld& scratch, const LineMap& lines, Extent extent, int grow, bool awayFromLines) {
  constexpr auto max = Depth<Pixel>::max;
  using Channel = typename Depth<Pixel>::Channel;
  const Channel on = awayFromLines ? Channel(0) : max, off = awayFromLines ? max : Channel(0);
  MaskRows<Pixel> rows(scratch, on, off);
  forCoverage(lines.lineRow(0), extent.width, extent.height, grow,
              [&](int y, const Coverage& coverage) { rows.write(coverage, y); });
  rows.finish();
}

}  // namespace qz
