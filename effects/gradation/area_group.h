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

namespace qz::gradation {

class AreaGroup {
 public:
  struct Placed {
    PixelBox area;  // the part of the image placed
    int x, y;       // where its first pixel goes in the shared image
    std::vector<Regions::Run> runs;
  };

  // The group of areas that meet the edges as x and y say (never Both), in a
  // width x height image, for a blur that takes `steps` and reaches `reach`.
  AreaGroup(EdgeContact x, EdgeContact y, int width, int height, const BlurSteps& steps, int reach)
      : x_(x),
        y_(y),
        width_(width),
        height_(height),
        steps_(steps),
        reach_(reach),
        // Placed along both axes on shelves, or along the free axis only.
        shelves_(x == EdgeContact::None ? width : height, x == EdgeContact::None && y == EdgeContact::None ? height : 0,
                 steps.block, reach) {}

  // Takes the area whose pixels lie in `own` and whose blur area is `area`;
  // false when it does not fit beside those taken.
  bool add(const PixelBox& area, const PixelBox& own, const std::vector<Regions::Run>& runs) {
    // Along a free axis the place holds the pixels and the reach either side,
    // not the blur area's start moved back to the block: the place's start
    // takes care of the blocks.
    PixelBox part = area;
    if (x_ == EdgeContact::None) part.left = own.left - reach_, part.right = own.right + reach_;
    if (y_ == EdgeContact::None) part.top = own.top - reach_, part.bottom = own.bottom + reach_;
    const PlaceSpan across = span(part.left, part.right, own.left, own.right);
    const PlaceSpan down = span(part.top, part.bottom, own.top, own.bottom);
    int first = 0, second = 0;
    const bool alongX = x_ == EdgeContact::None;
    if (!shelves_.place(alongX ? across : down, alongX ? down : across, first, second)) return false;
    placed_.push_back({part, alongX ? first : 0, alongX ? second : first, runs});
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

  // Pixels ownFrom ... ownTo - 1 in a place for image pixels from ... to - 1.
  PlaceSpan span(int from, int to, int ownFrom, int ownTo) const {
    return {to - from, ownFrom - from, ownTo - from, steps_.keepOut(ownFrom) - from, from % steps_.block};
  }

  EdgeContact x_, y_;
  int width_, height_;
  BlurSteps steps_;
  int reach_;
  AreaShelves shelves_;
  std::vector<Placed> placed_;
};

}  // namespace qz::gradation
