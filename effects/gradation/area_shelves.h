// Places for the blur areas of many small areas side by side in one scratch
// image, so that one blur serves them all.
//
// Each area's blur area holds the area with the blur's whole reach on every
// side (blur_area.h), so in the shared image another area's pixels lie at least
// twice the reach away and no blur carries them over. Every place starts at a
// multiple of the blur's block, as the area itself does in the image, so the
// host's blur makes the same additions there as over the whole image. Areas
// near the image's edges keep them (area_group.h).
#pragma once

#include <algorithm>

namespace qz {

// Shelves of places, left to right and then top to bottom, in an image of at
// most maxWidth x maxHeight.
class AreaShelves {
 public:
  AreaShelves(int maxWidth, int maxHeight, int block) : maxWidth_(maxWidth), maxHeight_(maxHeight), block_(block) {}

  // Where an area of width x height goes, in x and y; false when it does not
  // fit beside those already placed. The first area always gets (0, 0).
  bool place(int width, int height, int& x, int& y) {
    if (!empty() && x_ + width > maxWidth_) {
      const int top = alignUp(shelfBottom_);
      if (top + height > maxHeight_) return false;
      shelfTop_ = top;
      x_ = 0;
    }
    x = x_, y = shelfTop_;
    x_ = alignUp(x_ + width);
    shelfBottom_ = std::max(shelfBottom_, shelfTop_ + height);
    usedWidth_ = std::max(usedWidth_, x + width);
    ++count_;
    return true;
  }

  bool empty() const { return count_ == 0; }
  // The image that holds every place so far.
  int width() const { return usedWidth_; }
  int height() const { return shelfBottom_; }

  void clear() { x_ = shelfTop_ = shelfBottom_ = usedWidth_ = count_ = 0; }

 private:
  int alignUp(int v) const { return (v + block_ - 1) / block_ * block_; }

  int maxWidth_, maxHeight_, block_;
  int x_ = 0, shelfTop_ = 0, shelfBottom_ = 0, usedWidth_ = 0, count_ = 0;
};

}  // namespace qz
