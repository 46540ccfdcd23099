// Where the drawn lines are, and the band around them that a pass treats.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/colour_marks.h"
#include "frame/covered_rows.h"
#include "frame/depth.h"
#include "frame/exact_colour.h"
#include "frame/kept_memory.h"
#include "frame/mark_bits.h"
#include "frame/pixel_runs.h"

namespace qz::pseudoshading {

// Where the input pixels of the processed block have one of the line colours.
// Both passes and both masks ask the same question of the same input, so it is
// answered once, and kept as a bit per pixel (frame/mark_bits.h).
class LineMap {
 public:
  template <class Pixel>
  LineMap(const PF_EffectWorld& input, Extent extent, const std::array<Pixel, 4>& colours)
      : width_(extent.width),
        stride_(markWords(extent.width)),
        words_(stride_ * static_cast<std::size_t>(std::max(extent.height, 0))) {
    std::array<ColourKey, 4> keys{};
    std::vector<Pixel> distinct;
    for (const Pixel& c : colours) {
      const ColourKey k = colourKey(c);
      if (std::find(keys.begin(), keys.begin() + distinct.size(), k) != keys.begin() + distinct.size()) continue;
      keys[distinct.size()] = k;
      distinct.push_back(c);
    }
    const ColourMarks<Pixel> isLine(distinct);
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(std::max(width_, 0)));
    for (int y = 0; y < extent.height; ++y) {
      isLine.mark(row<Pixel>(input, y), width_, marks.data());
      packMarks(marks.data(), width_, words_.data() + static_cast<std::size_t>(y) * stride_);
    }
  }

  int width() const { return width_; }

  // f(s, e) for each run s ... e - 1 of line pixels of row y.
  template <class F>
  void forRuns(int y, F&& f) const {
    forRunsOfMarks(words_.data() + static_cast<std::size_t>(y) * stride_, width_, std::forward<F>(f));
  }

  // Row y as bytes, 1 on a line pixel and 0 elsewhere, written into `into`
  // (width() bytes).
  const std::uint8_t* lineRow(int y, std::uint8_t* into) const {
    unpackMarks(words_.data() + static_cast<std::size_t>(y) * stride_, width_, into);
    return into;
  }

 private:
  int width_;
  std::size_t stride_;
  KeptVector<std::uint64_t> words_;
};

// A LineMap's rows as bytes, one row at a time.
class LineRows {
 public:
  explicit LineRows(const LineMap& lines)
      : lines_(lines), bytes_(static_cast<std::size_t>(std::max(lines.width(), 0))) {}
  // Valid until the next call.
  const std::uint8_t* operator()(int y) { return lines_.lineRow(y, bytes_.data()); }

 private:
  const LineMap& lines_;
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
  forCoverageOf(
      [&](Coverage& coverage, int r) {
        coverage.reachRuns([&](auto&& run) { lines.forRuns(r, run); }, r);
      },
      extent.width, extent.height, grow, [&](int y, const Coverage& coverage) { rows.write(coverage, y); });
  rows.finish();
}

}  // namespace qz::pseudoshading
