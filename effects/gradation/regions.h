// The 4-connected areas of one channel's target pixels, so that separate areas
// of the same colours are blurred apart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "effects/gradation/pixel_box.h"

namespace qz {

// The areas one after the other, in the raster order of their first pixel:
// the order their labels would number them in.
class Regions {
 public:
  struct Point {
    int x, y;
  };

  // The areas of the width x height mask whose rows markRow(y, row) sets: 1
  // where the pixel belongs to an area, 0 elsewhere. Throws std::bad_alloc
  // when the mask cannot be had.
  template <class MarkRow>
  Regions(int width, int height, MarkRow markRow) : width_(width), height_(height) {
    const auto framed = (static_cast<std::uint64_t>(width < 0 ? 0 : width) + 2) *
                        (static_cast<std::uint64_t>(height < 0 ? 0 : height) + 2);
    if (width < 0 || height < 0 || framed > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    stride_ = static_cast<std::size_t>(width) + 2;
    // A frame of non-members around the image: every pixel has four
    // neighbours to look at, so the fill asks no bounds.
    mask_.reset(new std::uint8_t[static_cast<std::size_t>(framed)]);
    std::memset(mask_.get(), 0, stride_);
    std::memset(mask_.get() + (static_cast<std::size_t>(height) + 1) * stride_, 0, stride_);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* r = maskRow(y);
      r[-1] = 0, r[width] = 0;
      markRow(y, r);
    }
  }

  // Takes the next area; false when none is left.
  bool next() {
    forget();
    for (; y_ < height_; ++y_, x_ = 0) {
      const std::uint8_t* r = maskRow(y_);
      const void* found = std::memchr(r + x_, kMember, static_cast<std::size_t>(width_ - x_));
      if (found) {
        x_ = static_cast<int>(static_cast<const std::uint8_t*>(found) - r);
        fill(x_, y_);
        return true;
      }
    }
    return false;
  }

  // The pixels of the area taken last, and the smallest box holding them.
  const std::vector<Point>& pixels() const { return pixels_; }
  const PixelBox& box() const { return box_; }

  // Row y of the mask: kTaken at the pixels of the area taken last, so that
  // its box and margin can be filled and read back row by row.
  static constexpr std::uint8_t kTaken = 2;
  const std::uint8_t* row(int y) const { return mask_.get() + (static_cast<std::size_t>(y) + 1) * stride_ + 1; }

 private:
  static constexpr std::uint8_t kMember = 1;

  std::uint8_t* maskRow(int y) { return mask_.get() + (static_cast<std::size_t>(y) + 1) * stride_ + 1; }

  // The last area's pixels leave the mask.
  void forget() {
    if (pixels_.empty()) return;
    for (int y = box_.top; y < box_.bottom; ++y) {
      std::uint8_t* r = maskRow(y);
      for (int x = box_.left; x < box_.right; ++x)
        if (r[x] == kTaken) r[x] = 0;
    }
    pixels_.clear();
  }

  // Breadth-first from the seed: right, left, below, above. A pixel is taken
  // as it is queued, so each is queued once and the queue never holds more
  // than the area; taking it only when it is read would queue it again from
  // every neighbour that reached it first.
  void fill(int seedX, int seedY) {
    box_ = {seedX, seedY, seedX + 1, seedY + 1};
    maskRow(seedY)[seedX] = kTaken;
    pixels_.push_back({seedX, seedY});
    const auto stride = static_cast<std::ptrdiff_t>(stride_);
    auto take = [&](std::uint8_t& m, int x, int y) {
      if (m != kMember) return;
      m = kTaken;
      pixels_.push_back({x, y});
    };
    for (std::size_t read = 0; read < pixels_.size(); ++read) {
      const Point p = pixels_[read];
      box_.include(p.x, p.y);
      std::uint8_t* m = maskRow(p.y) + p.x;
      take(m[1], p.x + 1, p.y);
      take(m[-1], p.x - 1, p.y);
      take(m[stride], p.x, p.y + 1);
      take(m[-stride], p.x, p.y - 1);
    }
  }

  int width_, height_;
  std::size_t stride_ = 0;
  std::unique_ptr<std::uint8_t[]> mask_;  // (width + 2) x (height + 2): the image inside a frame of 0
  int x_ = 0, y_ = 0;                     // where the search for the next seed goes on
  std::vector<Point> pixels_;             // the last area's, in the order the fill reached them
  PixelBox box_;
};

}  // namespace qz
