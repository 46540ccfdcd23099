// Where the drawn lines are, and the band around them that a pass treats.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/depth.h"
#include "frame/exact_colour.h"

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
    std::vector<ColourMatch<Pixel>> matches;
    for (const Pixel& c : colours) {
      const ColourKey k = colourKey(c);
      if (std::find(keys.begin(), keys.begin() + matches.size(), k) != keys.begin() + matches.size()) continue;
      keys[matches.size()] = k;
      matches.emplace_back(c);
    }
    for (int y = 0; y < extent.height; ++y) {
      const Pixel* src = row<Pixel>(input, y);
      std::uint8_t* line = lineRow(y);
      // Drawn lines and fills run in rows of one pixel value: a pixel equal
      // bit for bit to the one before it is decided as that one was.
      std::uint8_t decided = 0;
      for (int x = 0; x < extent.width; ++x) {
        if (x == 0 || std::memcmp(&src[x], &src[x - 1], sizeof(Pixel)) != 0)
          decided = std::any_of(matches.begin(), matches.end(), [&](const ColourMatch<Pixel>& m) { return m(src[x]); });
        line[x] = decided;
      }
    }
  }

  const std::uint8_t* lineRow(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * width_; }

 private:
  std::uint8_t* lineRow(int y) { return bytes_.data() + static_cast<std::size_t>(y) * width_; }
  std::size_t width_;
  std::vector<std::uint8_t> bytes_;
};

// Clears the scratch block, then gives alpha MAX to every pixel within `grow`
// rows and columns of a line pixel: each maximal run of line pixels of a row
// paints the whole rectangle it reaches, clipped to the block. A negative
// growth reaches nothing.
template <class Pixel>
void buildLineMask(PF_EffectWorld& scratch, const LineMap& lines, Extent extent, int grow) {
  const int w = extent.width, h = extent.height;
  for (int y = 0; y < h; ++y) std::memset(row<Pixel>(scratch, y), 0, sizeof(Pixel) * static_cast<std::size_t>(w));
  if (grow < 0) return;
  grow = std::min(grow, std::max(w, h));  // reaching further shows nothing more
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* line = lines.lineRow(y);
    const int top = std::max(0, y - grow), bottom = std::min(h - 1, y + grow);
    for (int x = 0; x < w;) {
      if (!line[x]) {
        ++x;
        continue;
      }
      const int s = x;
      while (x < w && line[x]) ++x;
      const int from = std::max(0, s - grow), to = std::min(w - 1, x - 1 + grow);
      for (int r = top; r <= bottom; ++r) {
        Pixel* m = row<Pixel>(scratch, r);
        for (int c = from; c <= to; ++c) m[c].alpha = Depth<Pixel>::max;
      }
    }
  }
}

// The area away from the lines: every alpha becomes MAX - alpha.
template <class Pixel>
void invertMask(PF_EffectWorld& scratch, Extent extent) {
  for (int y = 0; y < extent.height; ++y) {
    Pixel* m = row<Pixel>(scratch, y);
    for (int x = 0; x < extent.width; ++x) m[x].alpha = Depth<Pixel>::max - m[x].alpha;
  }
}

}  // namespace qz
