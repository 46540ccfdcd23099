// Places for the blur areas of many small areas side by side in one scratch
// image, so that one blur serves them all.
//
// Every place starts where its blocks fall as in the image: at a position of
// the same remainder by the blur's block as the start of its part of the
// image, so the host's blur makes the same additions there as over the whole
// image. Neighbouring places may overlap where only margin lies, as long as
// two conditions hold along the axis that parts them:
// - another area's pixels lie at least the reach away from an area's own, so
//   no reasonable blur carries them over (blur_area.h);
// - no block of the blur's sums holds values of two areas at any pass, so
//   each gets the very bits of a blur of it alone (blur_area.h).
// Areas near the image's edges keep them (area_group.h).
#pragma once

#include <algorithm>
#include <limits>

namespace qz::gradation {

// One place along one axis, counted from its start.
struct PlaceSpan {
  int size;     // its length, the margins included
  int own;      // where the area's pixels start
  int ownEnd;   // and end
  int keepOut;  // where another area's pixels before its own must end (may lie before 0)
  int phase;    // where it starts in the image, modulo the block
};

// Shelves of places, left to right and then top to bottom, in an image of at
// most maxWidth x maxHeight.
class AreaShelves {
 public:
  AreaShelves(int maxWidth, int maxHeight, int block, int reach)
      : maxWidth_(maxWidth), maxHeight_(maxHeight), block_(block), reach_(reach) {}

  // Where a place spanning `across` along x and `down` along y goes, in x and
  // y; false when it does not fit beside those already placed. The first place
  // always fits.
  bool place(const PlaceSpan& across, const PlaceSpan& down, int& x, int& y) {
    x = after(right_, across);
    y = after(above_, down);
    if (count_ > 0 && x + across.size > maxWidth_) {  // a new shelf, below every place so far
      x = after(kNothing, across);
      y = after(shelves_, down);
      if (y + down.size > maxHeight_) return false;
      above_ = shelves_;
    }
    right_ = x + across.ownEnd;
    shelves_ = std::max(shelves_, y + down.ownEnd);
    width_ = std::max(width_, x + across.size);
    height_ = std::max(height_, y + down.size);
    ++count_;
    return true;
  }

  bool empty() const { return count_ == 0; }
  // The image that holds every place so far.
  int width() const { return width_; }
  int height() const { return height_; }

  void clear() {
    right_ = above_ = shelves_ = kNothing;
    width_ = height_ = count_ = 0;
  }

 private:
  // No pixels before, along an axis.
  static constexpr int kNothing = std::numeric_limits<int>::min() / 4;
  // The first start for `s` after places whose pixels end at `end`: its
  // own pixels a reach later, its keep-out no earlier.
  int after(int end, const PlaceSpan& s) const {
    const int v = std::max({0, end + reach_ - s.own, end - s.keepOut});
    return v + ((s.phase - v) % block_ + block_) % block_;
  }

  int maxWidth_, maxHeight_, block_, reach_;
  // Where the pixels end: of the last place on the current shelf, along x;
  // of the shelves above the current one, and of every shelf so far, along y.
  int right_ = kNothing, above_ = kNothing, shelves_ = kNothing;
  int width_ = 0, height_ = 0, count_ = 0;
};

}  // namespace qz::gradation
