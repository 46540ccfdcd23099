// Areas that share one scratch image and one blur (area_shelves.h says why
// that is sound), and where each goes in it.
//
// Areas away from the image's edges are placed anywhere at a multiple of the
// blur's block. An area within the reach of one edge keeps that edge: along
// that axis it stays where it is in the image, measured from that edge, and
// the scratch image ends there too, so a blur that repeats or mirrors its edge
// sees the same edge as in the whole image; such areas are placed along the
// other axis only. An area near two edges has a scratch image of its own.
#pragma once

#include <algorithm>
#include <vector>

#include "effects/gradation/area_shelves.h"
#include "effects/gradation/blur_area.h"
#include "effects/gradation/pixel_box.h"
#include "effects/gradation/regions.h"

namespace qz {

class AreaGroup {
 public:
  struct Placed {
    PixelBox area;  // in the image
    int x, y;       // of the area's first pixel in the shared image
    std::vector<Regions::Run> runs;
  };

  // The group of areas that meet the edges as x and y say (never Both), in a
  // width x height image with blur blocks of `block`.
  AreaGroup(EdgeContact x, EdgeContact y, int width, int height, int block)
      : x_(x),
        y_(y),
        width_(width),
        height_(height),
        // Placed along both axes on shelves, or along the free axis only.
        shelves_(x == EdgeContact::None ? width : height, x == EdgeContact::None && y == EdgeContact::None ? height : 0,
                 block) {}

  // Takes the area; false when it does not fit beside those taken.
  bool add(const PixelBox& area, const std::vector<Regions::Run>& runs) {
    int along = 0, across = 0;
    const bool alongX = x_ == EdgeContact::None;
    if (!shelves_.place(alongX ? area.width() : area.height(), alongX ? area.height() : area.width(), along, across))
      return false;
    placed_.push_back({area, alongX ? along : 0, alongX ? across : along, runs});
    return true;
  }

  // Whether areas that meet the edges as x and y say belong here.
  bool takes(EdgeContact x, EdgeContact y) const { return x == x_ && y == y_; }

  bool empty() const { return placed_.empty(); }

  void clear() {
    shelves_.clear();
    placed_.clear();
  }

  // The areas with their final places, and the shared image's size.
  struct Layout {
    int width, height;
    const std::vector<Placed>& placed;
  };
  Layout layout() {
    if (x_ == EdgeContact::None) {
      if (y_ == EdgeContact::None) return {shelves_.width(), shelves_.height(), placed_};
      return {shelves_.width(), pin(y_, height_, &PixelBox::top, &PixelBox::bottom, &Placed::y), placed_};
    }
    return {pin(x_, width_, &PixelBox::left, &PixelBox::right, &Placed::x), shelves_.width(), placed_};
  }

 private:
  // Along an axis where the areas keep an edge of the image: each area's place
  // is its place in the image, less a shift that keeps the image's start (0)
  // or its end (the first pixel any area needs, a multiple of the block as
  // every blur area's start is, so the blocks stay where they are). Gives the
  // shared image's length along the axis.
  int pin(EdgeContact side, int size, int PixelBox::*from, int PixelBox::*to, int Placed::*at) {
    int first = size, last = 0;
    for (const Placed& p : placed_) first = std::min(first, p.area.*from), last = std::max(last, p.area.*to);
    const int shift = side == EdgeContact::Start ? 0 : first;
    for (Placed& p : placed_) p.*at = p.area.*from - shift;
    return side == EdgeContact::Start ? last : size - shift;
  }

  EdgeContact x_, y_;
  int width_, height_;
  AreaShelves shelves_;
  std::vector<Placed> placed_;
};

}  // namespace qz
