// Effects that test every pixel against up to sixteen colour slots (Keying,
// ColorChange), lowest slot first, the first match deciding. At 8 bits, where
// the distance is the plain sum of channel differences, blocks of pixels are
// scanned at once (slot_scan8.h). At the other depths the slots are first
// narrowed down with one table look-up per channel: a slot whose colour lies
// further than its reach from a pixel in any one channel cannot match it, so
// in flat artwork most pixels are settled by three look-ups and the exact
// per-depth distance is taken only for the few slots left, in slot order.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "depth.h"
#include "host_api.h"
#include "slot_scan8.h"

namespace qz {

constexpr int kColourSlots = 16;
using SlotSet = std::uint16_t;  // bit k stands for slot k
static_assert(sizeof(SlotSet) * 8 == kColourSlots);

// The slot colour of the render depth out of its three stored forms.
template <class Pixel>
const Pixel& atDepth(const PF_Pixel8& c8, const PF_Pixel16& c16, const PF_PixelFloat& cf) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8>) return c8;
  else if constexpr (std::is_same_v<Pixel, PF_Pixel16>) return c16;
  else return cf;
}

// trunc(v) for a threshold that is compared with non-negative distances: a
// value that could not be stored (NaN, beyond any distance) saturates instead,
// -1 meaning "nothing matches".
inline std::int64_t truncatedLimit(double v) {
  if (!(v > -1.0)) return -1;
  if (v > 1e15) return 1'000'000'000'000'000;
  return static_cast<std::int64_t>(v);
}

// Channel values grouped into buckets, one table entry each. Integer channels
// are bucketed exactly; float values in steps of 1/128 over [-1, 2), with a
// bucket for everything below, one for everything above and one for NaN,
// which never matches.
template <class Pixel>
struct ChannelBuckets;

template <>
struct ChannelBuckets<PF_Pixel8> {
  static constexpr int count = 256;
  static constexpr double slack = 0;
  static int of(A_u_char v) { return v; }
  static double low(int b) { return b; }
  static double high(int b) { return b; }
};

template <>
struct ChannelBuckets<PF_Pixel16> {
  static constexpr int shift = 7;
  static constexpr int count = 65536 >> shift;  // any stored value, not only 0 ... 32768
  static constexpr double slack = 0;
  static int of(A_u_short v) { return v >> shift; }
  static double low(int b) { return b << shift; }
  static double high(int b) { return ((b + 1) << shift) - 1; }
};

template <>
struct ChannelBuckets<PF_PixelFloat> {
  static constexpr int steps = 128;
  static constexpr int inner = 3 * steps;
  static constexpr int below = 0, above = inner + 1, nan = inner + 2, count = inner + 3;
  // The bucket index is found in single precision and may land one bucket off
  // next to a bound; the reach is widened by more than that.
  static constexpr double slack = 2.0 / steps;
  static int of(float v) {
    if (v != v) return nan;
    if (v < -1.0f) return below;
    if (v >= 2.0f) return above;
    const int b = 1 + static_cast<int>((v + 1.0f) * static_cast<float>(steps));
    return b > inner ? inner : b;
  }
  static double low(int b) {
    if (b == below) return -std::numeric_limits<double>::infinity();
    if (b == above) return 2.0;
    return -1.0 + static_cast<double>(b - 1) / steps;
  }
  static double high(int b) {
    if (b == below) return -1.0;
    if (b == above) return std::numeric_limits<double>::infinity();
    return -1.0 + static_cast<double>(b) / steps;
  }
};

template <class Pixel>
class SlotFilter {
 public:
  // Slot `slot` may match a pixel only if each of its red, green and blue lies
  // within `reach` of the slot colour's.
  void allow(int slot, const Pixel& colour, double reach) {
    const auto bit = static_cast<SlotSet>(1u << slot);
    mark(red_, colour.red, reach, bit);
    mark(green_, colour.green, reach, bit);
    mark(blue_, colour.blue, reach, bit);
  }

  bool empty() const { return any_ == 0; }

  SlotSet candidates(const Pixel& p) const {
    return static_cast<SlotSet>(red_[B::of(p.red)] & green_[B::of(p.green)] & blue_[B::of(p.blue)]);
  }

 private:
  using B = ChannelBuckets<Pixel>;
  using Table = std::array<SlotSet, B::count>;

  void mark(Table& table, double centre, double reach, SlotSet bit) {
    const double lo = centre - reach - B::slack, hi = centre + reach + B::slack;
    for (int b = 0; b < B::count; ++b)
      if (B::high(b) >= lo && B::low(b) <= hi) {
        if constexpr (std::is_same_v<Pixel, PF_PixelFloat>)
          if (b == B::nan) continue;
        table[static_cast<std::size_t>(b)] |= bit;
        any_ |= bit;
      }
  }

  Table red_{}, green_{}, blue_{};
  SlotSet any_ = 0;
};

// Calls `test(k)` for the candidate slots of a pixel, lowest first, until one
// returns true; gives that slot, or -1.
template <class Test>
inline int firstMatch(SlotSet candidates, Test&& test) {
  for (SlotSet s = candidates; s; s = static_cast<SlotSet>(s & (s - 1))) {
    const int k = std::countr_zero(s);
    if (test(k)) return k;
  }
  return -1;
}

// Calls apply(src, dst, k) for every pixel of the block that lies within an
// enabled slot, k being the lowest such slot, src the input pixel and dst the
// output pixel. Distance holds the per-depth rule: within(pixel, colour,
// limit), reach(limit) and usable(limit); an 8-bit Distance whose rule is the
// plain sum of channel differences against an integer limit says so with
// plainSum8 and gets the block scan.
template <class Distance, class Pixel, class Limit, class Apply>
void applyFirstMatches(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent,
                       const std::array<Pixel, kColourSlots>& colour, const std::array<Limit, kColourSlots>& limit,
                       const std::array<bool, kColourSlots>& enabled, Apply&& apply) {
  if constexpr (std::is_same_v<Pixel, PF_Pixel8> && Distance::plainSum8) {
    PlainSlots8 slots;
    for (int k = 0; k < kColourSlots; ++k)
      if (enabled[k] && Distance::usable(limit[k]))
        slots.add(static_cast<std::uint16_t>(k + 1), colour[k].red, colour[k].green, colour[k].blue,
                  static_cast<std::uint16_t>(limit[k] < 765 ? limit[k] : 765));
    if (slots.count == 0) return;
    for (int y = 0; y < extent.height; ++y) {
      const PF_Pixel8* src = row<PF_Pixel8>(in, y);
      PF_Pixel8* dst = row<PF_Pixel8>(out, y);
      scanRow8(src, extent.width, slots, [&](int x, int mark) { apply(src[x], dst[x], mark - 1); });
    }
  } else {
    SlotFilter<Pixel> filter;
    for (int k = 0; k < kColourSlots; ++k)
      if (enabled[k] && Distance::usable(limit[k])) filter.allow(k, colour[k], Distance::reach(limit[k]));
    if (filter.empty()) return;
    for (int y = 0; y < extent.height; ++y) {
      const Pixel* src = row<Pixel>(in, y);
      Pixel* dst = row<Pixel>(out, y);
      for (int x = 0; x < extent.width; ++x) {
        const SlotSet candidates = filter.candidates(src[x]);
        if (!candidates) continue;
        const Pixel& pixel = src[x];
        const int k = firstMatch(candidates, [&](int s) { return Distance::within(pixel, colour[s], limit[s]); });
        if (k >= 0) apply(pixel, dst[x], k);
      }
    }
  }
}

}  // namespace qz
