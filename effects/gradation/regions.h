// The 4-connected areas of one channel's target pixels, so that separate areas
// of the same colours are blurred apart.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "effects/gradation/pixel_box.h"
#include "frame/find_byte.h"
#include "frame/kept_memory.h"

namespace qz::gradation {

// The areas one after the other, in the raster order of their first pixel:
// the order their labels would number them in.
class Regions {
 public:
  // Pixels left to right + 1 of row y.
  struct Run {
    int y, left, right;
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
    if (!mask_.reset(static_cast<std::size_t>(framed))) throw std::bad_alloc();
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
      x_ = findByte(r, kMember, x_, width_);
      if (x_ < width_) {
        fill(x_, y_);
        return true;
      }
    }
    return false;
  }

  // The pixels of the area taken last as runs along rows (each pixel in one
  // run), their number, and the smallest box holding them.
  const std::vector<Run>& runs() const { return runs_; }
  std::size_t pixelCount() const { return pixelCount_; }
  const PixelBox& box() const { return box_; }

  // Row y of the mask: kTaken at the pixels of the area taken last, so that
  // its box and margin can be filled and read back row by row.
  static constexpr std::uint8_t kTaken = 2;
  const std::uint8_t* row(int y) const { return mask_.get() + (static_cast<std::size_t>(y) + 1) * stride_ + 1; }

  // f(begin, end) for each run of the last area's pixels in row y between
  // columns from and to, left to right.
  template <class F>
  void forTakenRuns(int y, int from, int to, F&& f) const {
    forRunsOf(row(y), kTaken, from, to, f);
  }

 private:
  static constexpr std::uint8_t kMember = 1;

  std::uint8_t* maskRow(int y) { return mask_.get() + (static_cast<std::size_t>(y) + 1) * stride_ + 1; }

  // The last area's pixels leave the mask.
  void forget() {
    for (const Run& r : runs_) std::memset(maskRow(r.y) + r.left, 0, static_cast<std::size_t>(r.right - r.left));
    runs_.clear();
    pixelCount_ = 0;
  }

  // Takes the whole run of members through (x, y) and queues it; the run's
  // pixels are taken as they are queued, so no pixel is queued twice and the
  // queue never holds more than the area. The frame of non-members stops the
  // run at the image's edges.
  int takeRun(std::uint8_t* r, int x, int y) {
    int left = x;
    while (r[left - 1] == kMember) --left;
    const int right = findOtherByte(r, kMember, x + 1, width_ + 1);
    std::memset(r + left, kTaken, static_cast<std::size_t>(right - left));
    runs_.push_back({y, left, right});
    pixelCount_ += static_cast<std::size_t>(right - left);
    box_.include(left, y);
    box_.include(right - 1, y);
    return right;
  }

  // Every member run that touches columns left..right - 1 of row y.
  void takeRunsTouching(int y, int left, int right) {
    std::uint8_t* r = maskRow(y);
    for (int x = findByte(r, kMember, left, right); x < right; x = findByte(r, kMember, x, right)) x = takeRun(r, x, y);
  }

  // Breadth-first over runs from the seed's run: the runs of the rows above
  // and below that touch each run taken. The rows of the frame hold no
  // members, so the image's first and last rows need no care.
  void fill(int seedX, int seedY) {
    box_ = {seedX, seedY, seedX + 1, seedY + 1};
    takeRun(maskRow(seedY), seedX, seedY);
    for (std::size_t read = 0; read < runs_.size(); ++read) {
      const Run run = runs_[read];
      takeRunsTouching(run.y - 1, run.left, run.right);
      takeRunsTouching(run.y + 1, run.left, run.right);
    }
  }

  int width_, height_;
  std::size_t stride_ = 0;
  KeptBuffer<std::uint8_t> mask_;        // (width + 2) x (height + 2): the image inside a frame of 0
  int x_ = 0, y_ = 0;                     // where the search for the next seed goes on
  std::vector<Run> runs_;                 // the last area's, in the order the fill reached them
  std::size_t pixelCount_ = 0;
  PixelBox box_;
};

}  // namespace qz::gradation
