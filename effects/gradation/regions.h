// The 4-connected areas of one channel's target pixels, so that separate areas
// of the same colours are blurred apart.
#pragma once

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace qz {

class Regions {
 public:
  // A zero-filled region mask and label image of width x height. Throws
  // std::bad_alloc when they cannot be had, including a block too large for
  // 32-bit pixel positions and labels.
  Regions(int width, int height) : width_(width), height_(height) {
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (width < 0 || height < 0 || pixels > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
    mask_.assign(static_cast<std::size_t>(pixels), 0);
    labels_.assign(static_cast<std::size_t>(pixels), 0);
  }

  std::uint8_t* maskRow(int y) { return mask_.data() + offset(0, y); }
  const std::int32_t* labelRow(int y) const { return labels_.data() + offset(0, y); }

  // Numbers the areas of mask 1 in the raster order of their first pixel and
  // gives their count.
  std::int32_t label() {
    std::int32_t next = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const std::size_t at = offset(x, y);
        if (mask_[at] == 1 && labels_[at] == 0) fill(x, y, ++next);
      }
    return next;
  }

 private:
  std::size_t offset(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  // Breadth-first from the seed. A position may be queued more than once; it
  // is labelled the first time it is taken and passed over after that.
  void fill(int seedX, int seedY, std::int32_t value) {
    std::vector<std::uint32_t> queue;
    queue.push_back(static_cast<std::uint32_t>(offset(seedX, seedY)));
    const auto w = static_cast<std::uint32_t>(width_);
    for (std::size_t read = 0; read < queue.size(); ++read) {
      const std::uint32_t at = queue[read];
      if (labels_[at] != 0) continue;
      labels_[at] = value;
      const std::uint32_t x = at % w, y = at / w;
      auto visit = [&](std::uint32_t n) {
        if (mask_[n] == 1) queue.push_back(n);
      };
      if (x + 1 < w) visit(at + 1);
      if (x > 0) visit(at - 1);
      if (y + 1 < static_cast<std::uint32_t>(height_)) visit(at + w);
      if (y > 0) visit(at - w);
    }
  }

  int width_, height_;
  std::vector<std::uint8_t> mask_;
  std::vector<std::int32_t> labels_;
};

}  // namespace qz
