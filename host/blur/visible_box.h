// The smallest rectangle holding every pixel of an image whose alpha is not 0.
// A blur takes nothing from the pixels outside it (they premultiply to zero),
// so it need not look at them at all.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/host_api.h"
#include "host/blur/pixels.h"

namespace qz::host {

struct VisibleBox {
  long x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // [x0, x1) x [y0, y1); empty when x0 == x1
  long zeroTop = 0, zeroBottom = 0;      // rows at either end seen to be all zero bits
  bool empty() const { return x0 >= x1; }
};

namespace visible {

// What `count` pixels hold: any alpha bits set, any bits set at all. The
// pixels are or-ed sixteen bytes at a time into two words (a form the
// compiler turns into vector code), whose bytes where alphas lie are then
// looked at: on a little-endian machine bytes 0 and 4 of each word at 8 bits,
// 0 and 1 at 16 bits, 0 to 3 of the first word in float. A float alpha of -0
// counts as visible, which only makes the box larger.
struct Seen {
  bool alpha, bits;
};
template <class Pixel>
Seen seen(const Pixel* p, long count) {
  static_assert(std::endian::native == std::endian::little && offsetof(Pixel, alpha) == 0);
  constexpr long perUnit = 16 / sizeof(Pixel);
  constexpr std::uint64_t mask = sizeof(Pixel) == 4   ? 0x000000FF000000FFull
                                 : sizeof(Pixel) == 8 ? 0xFFFFull
                                                      : 0xFFFFFFFFull;
  constexpr std::uint64_t secondMask = sizeof(Pixel) == 16 ? 0 : mask;
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  const long units = count / perUnit;
  std::uint64_t w[2], first = 0, second = 0;
  for (long i = 0; i < units; ++i) {
    std::memcpy(w, bytes + 16 * i, sizeof w);
    first |= w[0], second |= w[1];
  }
  // The pixels left over, laid out as in a unit of their own.
  w[0] = w[1] = 0;
  std::memcpy(w, bytes + 16 * units, static_cast<std::size_t>(count - units * perUnit) * sizeof(Pixel));
  first |= w[0], second |= w[1];
  return {((first & mask) | (second & secondMask)) != 0, (first | second) != 0};
}
template <class Pixel>
bool anyAlpha(const Pixel* p, long count) {
  return seen(p, count).alpha;
}

constexpr long kChunk = 32;

// The first visible pixel of row[from, to), or `to`.
template <class Pixel>
long firstFrom(const Pixel* row, long from, long to) {
  for (long x = from; x < to; x += kChunk) {
    const long end = x + kChunk < to ? x + kChunk : to;
    if (!anyAlpha(row + x, end - x)) continue;
    for (long i = x; i < end; ++i)
      if (anyAlpha(row + i, 1)) return i;
  }
  return to;
}
// One past the last visible pixel of row[from, to), or `from`.
template <class Pixel>
long endBefore(const Pixel* row, long from, long to) {
  for (long x = to; x > from; x -= kChunk) {
    const long begin = x - kChunk > from ? x - kChunk : from;
    if (!anyAlpha(row + begin, x - begin)) continue;
    for (long i = x; i > begin; --i)
      if (anyAlpha(row + i - 1, 1)) return i;
  }
  return from;
}

}  // namespace visible

// Rows are read from the top and the bottom until a visible pixel, and in the
// rows between only as far in from either side as the box does not yet reach:
// an opaque image costs a few pixels, a sparse one a read of its transparent
// part. On the way it notes how many rows at either end are all zero bits.
template <class Pixel>
VisibleBox visibleBox(const blur::Pixels& image) {
  const long w = image.width, h = image.height;
  auto row = [&](long y) { return reinterpret_cast<const Pixel*>(image.rowData(y)); };
  VisibleBox b;
  long top = 0;
  for (bool zero = true; top < h; ++top) {
    const visible::Seen s = visible::seen(row(top), w);
    if (s.alpha) break;
    zero = zero && !s.bits;
    if (zero) ++b.zeroTop;
  }
  if (top == h) return b;
  long bottom = h;
  for (bool zero = true;; --bottom) {
    const visible::Seen s = visible::seen(row(bottom - 1), w);
    if (s.alpha) break;
    zero = zero && !s.bits;
    if (zero) ++b.zeroBottom;
  }
  long left = w, right = 0;
  for (long y = top; y < bottom && (left > 0 || right < w); ++y) {
    left = visible::firstFrom(row(y), 0, left);
    right = visible::endBefore(row(y), right, w);
  }
  b.x0 = left, b.x1 = right, b.y0 = top, b.y1 = bottom;
  return b;
}

}  // namespace qz::host
