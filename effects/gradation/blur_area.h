// The part of the image that one area's blur needs: the area's box grown by
// the blur's reach, so that a blur of just that part gives the area's pixels
// what a blur of the whole image with only that area opaque would give.
#pragma once

#include <algorithm>
#include <cmath>

#include "effects/gradation/pixel_box.h"
#include "frame/depth.h"
#include "frame/host_api.h"

namespace qz::gradation {

// How far the blur of `radius` is taken to carry a pixel's weight: ceil(3 x
// radius) + 2 pixels, or `limit` where that is no smaller. The blur is the
// host's and may be any reasonable one, not only ours: a Gaussian of sigma =
// radius keeps all but 0.3 % of its weight within 3 x radius, and the 2 pays for
// the taps that a kernel sampled at whole pixels weighs past its radius. The
// host's own boxes stay inside: one pass of radius n + f weighs pixel n + 1,
// three passes of radius / sqrt(3) reach at most sqrt(3) x radius + 3. Beyond
// the margin the image is transparent as it is in the whole image, so a blur
// that repeats or mirrors its edge finds nothing there either.
inline int blurReach(double radius, int limit) {
  const double reach = std::ceil(3.0 * radius) + 2.0;
  return reach < double(limit) ? static_cast<int>(reach) : limit;
}

// How a host blur that sums in blocks of `block` (see blurSteps) could carry
// one area's pixels into another's along one axis, beyond the reach:
// `passes` box passes of whole radius n, each summing from prefix sums that
// restart at every block. After k passes an area's values have spread
// k x (n + 1) from its pixels, and exact zeros lie beyond. Where a block holds
// values of two areas, the rounding of one's prefix sums reaches the other's
// values; where no block of any pass holds both, and no window does, every
// value made for an area has the bits of a blur of the area alone.
//
// A block of 1 says that no sum rounds at all (exactSums): then any additions
// make the same numbers, and only the reach parts the areas.
struct BlurSteps {
  int passes, n, block;

  // For an area whose pixels start at `first`, the position at or after
  // which no other area's pixels may lie before them.
  int keepOut(int first) const {
    if (block == 1) return first;
    int out = first;
    for (int k = 0; k < passes; ++k) {
      const int spread = k * (n + 1), p = first - spread;
      const int blockStart = (p >= 0 ? p / block : -((-p + block - 1) / block)) * block;
      out = std::min(out, blockStart - spread);
    }
    return out;
  }
};

// Whether every sum of the blur is a whole number that a double holds
// exactly, whatever the order of its additions: the premultiplied pixels are
// whole numbers below `valueLimit` (0 for float pixels, which are not), each
// pass's box has a whole radius, so it weighs every tap 1, and the largest
// sum, of every tap of every pass, stays within 2^53.
inline bool exactSums(int passes, double pass, double valueLimit) {
  if (valueLimit <= 0 || pass != std::floor(pass)) return false;
  double largest = valueLimit;
  for (int i = 0; i < 2 * passes; ++i) largest *= 2.0 * pass + 1.0;
  return largest <= 9007199254740992.0;  // 2^53
}

// The steps of the blur of `radius` over images of Pixel, whose 8- and 16-bit
// premultiplied values are whole numbers up to max x max. The block is the
// widest window of one box pass, 2n + 3 for a pass of radius n + f, or `limit`
// where that is no smaller. A blur that sums in blocks of this width counted
// from its image's first pixel, as the host's does, makes the very same
// additions over a part of the image that starts at the same remainder by it:
// float results then keep every bit, and 8- and 16-bit results never round the
// other way. Any other blur merely sees a few more transparent pixels.
template <class Pixel>
BlurSteps blurSteps(double radius, PF_Quality quality, int limit) {
  const bool high = quality == PF_Quality_HI;
  const double pass = high ? radius / std::sqrt(3.0) : radius;
  const int n = pass < double(limit) ? static_cast<int>(std::floor(pass)) : limit;
  const int passes = high ? 3 : 1;
  const double valueLimit = Depth<Pixel>::isFloat ? 0.0 : double(Depth<Pixel>::max) * double(Depth<Pixel>::max);
  return {passes, n, exactSums(passes, pass, valueLimit) ? 1 : std::min(2 * n + 3, limit)};
}

// `box` grown by the reach on every side, its first column and row moved back
// to a multiple of the steps' block, and clipped to the width x height image.
// Where it is clipped, the host's blur sees the same edge in the part as in
// the whole.
inline PixelBox blurArea(const PixelBox& box, int reach, const BlurSteps& steps, int width, int height) {
  auto start = [&](int from) { return (from > reach ? from - reach : 0) / steps.block * steps.block; };
  auto end = [&](int to, int size) { return to < size - reach ? to + reach : size; };
  return {start(box.left), start(box.top), end(box.right, width), end(box.bottom, height)};
}

// Where the blur area of pixels from ... to - 1 of a line of `size` pixels
// meets the line's ends: where the area lies within the reach of an end.
enum class EdgeContact { None, Start, End, Both };

inline EdgeContact edgeContact(int from, int to, int size, double radius, int limit) {
  const int reach = blurReach(radius, limit);
  const bool start = from < reach, end = to + reach > size;
  return start && end ? EdgeContact::Both : start ? EdgeContact::Start : end ? EdgeContact::End : EdgeContact::None;
}

}  // namespace qz::gradation
