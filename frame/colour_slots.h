// Effects that test every pixel against up to sixteen colour slots (Keying,
// ColorChange), lowest slot first, the first match deciding. The pixels are
// scanned a block at a time: at 8 bits, where the distance is the plain sum of
// channel differences, by slot_scan8.h; at the other depths by slot_scan.h,
// with the effect's own rule. In flat artwork most blocks are settled by their
// bounding box alone, and a block of one colour tries only the slots near it.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "frame/depth.h"
#include "frame/host_api.h"
#include "frame/slot_scan.h"
#include "frame/slot_scan8.h"

namespace qz {

constexpr int kColourSlots = 16;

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

// Calls apply(src, dst, k) for every pixel of the block that lies within an
// enabled slot, k being the lowest such slot, src the input pixel and dst the
// output pixel. Distance holds the per-depth rule: usable(limit), and the
// lanes' form of it (laneLimit, diff, withinDiff; see slot_scan.h); an 8-bit
// Distance whose rule is the plain sum of channel differences against an
// integer limit says so with plainSum8 and gets the 8-bit block scan.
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
      scanRow(src, extent.width, slots, [&](int x, int mark) { apply(src[x], dst[x], mark - 1); });
    }
  } else {
    WideSlots<Distance, Pixel> slots;
    for (int k = 0; k < kColourSlots; ++k)
      if (enabled[k] && Distance::usable(limit[k]))
        slots.add(static_cast<std::uint16_t>(k + 1), colour[k], Distance::laneLimit(limit[k]));
    if (slots.count == 0) return;
    for (int y = 0; y < extent.height; ++y) {
      const Pixel* src = row<Pixel>(in, y);
      Pixel* dst = row<Pixel>(out, y);
      scanRow(src, extent.width, slots, [&](int x, int mark) { apply(src[x], dst[x], mark - 1); });
    }
  }
}

}  // namespace qz
