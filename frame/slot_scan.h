// Colour slots against 16-bit and float pixels, a block of pixels at a time,
// as slot_scan8.h does at 8 bits. The distance is the effect's own rule,
// written once as a function of the three channel differences
// (Distance::diff, Distance::withinDiff) and used by the per-pixel test and
// by these lanes alike, so both take the same decision with the same
// operations in the same order: integer arithmetic is exact, and the float
// rules are plain IEEE operations (no contraction: the build turns it off,
// and the wide clone enables AVX2 only, not FMA), which give the same bits in
// a vector lane as in a scalar register.
//
// A slot is tried on a block only when the rule lets it match the block's
// bounding box at its nearest point. The rules grow with each difference (the
// rounding of every step keeps order), and a pixel of the box lies at least
// as far from the slot in each channel as the box does, so a slot the box
// rules out matches no pixel of the block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/host_api.h"
#include "frame/slot_scan8.h"

namespace qz {

// Up to sixteen slots, in the order they are tried, one array per field.
template <class Distance, class Pixel>
struct WideSlots {
  using Channel = decltype(Pixel::red);
  using Limit = typename Distance::LaneLimit;
  static constexpr int kMax = 16;
  alignas(32) Channel red[kMax]{}, green[kMax]{}, blue[kMax]{};
  alignas(32) Limit limit[kMax]{};
  std::uint16_t mark[kMax]{};  // reported for a match: 1 + the slot's index
  int count = 0;

  void add(std::uint16_t m, const Pixel& colour, Limit l) {
    if (count == kMax) return;
    red[count] = colour.red, green[count] = colour.green, blue[count] = colour.blue;
    limit[count] = l, mark[count] = m;
    ++count;
  }
};

namespace scan_detail {

// The nearest the box [lo, hi] of one channel comes to the slot's value v, as
// the rule's difference. NaN lanes never enter a box (they fail every
// comparison), and a box with no value left stays inverted and lies at an
// infinite distance.
template <class Distance, class C>
inline auto gap(C v, C lo, C hi) {
  using Diff = decltype(Distance::diff(v, v));
  return lo > v ? Distance::diff(lo, v) : v > hi ? Distance::diff(v, hi) : Diff{};
}

template <class C>
constexpr C boxLow() {
  if constexpr (std::numeric_limits<C>::has_infinity) return std::numeric_limits<C>::infinity();
  else return std::numeric_limits<C>::max();
}
template <class C>
constexpr C boxHigh() {
  if constexpr (std::numeric_limits<C>::has_infinity) return -std::numeric_limits<C>::infinity();
  else return std::numeric_limits<C>::lowest();
}

// first[i] = the mark of the first slot that pixel i of src[0 .. n) lies
// within, or 0; 1 <= n <= kScanBlock. False when no pixel lies within any slot.
template <class Distance, class Pixel>
[[gnu::always_inline]] inline bool scanBlock(const Pixel* src, int n, const WideSlots<Distance, Pixel>& slots,
                                                 std::uint16_t* first) {
  using C = typename WideSlots<Distance, Pixel>::Channel;
  // The lanes past n repeat pixel 0, which changes no bound.
  alignas(32) C r[kScanBlock], g[kScanBlock], b[kScanBlock];
  alignas(32) std::uint16_t hit[kScanBlock];
  for (int i = 0; i < n; ++i) r[i] = src[i].red, g[i] = src[i].green, b[i] = src[i].blue;
  for (int i = n; i < kScanBlock; ++i) r[i] = r[0], g[i] = g[0], b[i] = b[0];
  C loR = boxLow<C>(), hiR = boxHigh<C>(), loG = loR, hiG = hiR, loB = loR, hiB = hiR;
  for (int i = 0; i < kScanBlock; ++i) {
    loR = r[i] < loR ? r[i] : loR, hiR = r[i] > hiR ? r[i] : hiR;
    loG = g[i] < loG ? g[i] : loG, hiG = g[i] > hiG ? g[i] : hiG;
    loB = b[i] < loB ? b[i] : loB, hiB = b[i] > hiB ? b[i] : hiB;
  }

  // All sixteen at once (the unused ones are never read): the fixed count vectorises.
  alignas(32) std::uint8_t near[WideSlots<Distance, Pixel>::kMax];
  for (int s = 0; s < WideSlots<Distance, Pixel>::kMax; ++s)
    near[s] = Distance::withinDiff(gap<Distance>(slots.red[s], loR, hiR), gap<Distance>(slots.green[s], loG, hiG),
                                   gap<Distance>(slots.blue[s], loB, hiB), slots.limit[s]);

  for (int i = 0; i < kScanBlock; ++i) hit[i] = 0;
  bool any = false;
  for (int s = 0; s < slots.count; ++s) {
    if (!near[s]) continue;
    const C kr = slots.red[s], kg = slots.green[s], kb = slots.blue[s];
    const auto limit = slots.limit[s];
    const std::uint16_t mark = slots.mark[s];
    std::uint16_t found = 0;
    for (int i = 0; i < kScanBlock; ++i) {
      const bool within =
          Distance::withinDiff(Distance::diff(r[i], kr), Distance::diff(g[i], kg), Distance::diff(b[i], kb), limit);
      found |= within;
      hit[i] = hit[i] == 0 && within ? mark : hit[i];
    }
    if (!found) continue;
    any = true;
    std::uint16_t open = 0;
    for (int i = 0; i < kScanBlock; ++i) open |= hit[i] == 0;
    if (!open) break;  // every pixel has its slot
  }
  if (!any) return false;
  for (int i = 0; i < n; ++i) first[i] = hit[i];
  return true;
}

// One row, a block at a time. The AVX2 choice is made per row rather than
// per block: on Windows every call of a function that uses the wide registers
// saves and restores the callee-saved ones, which per block of 32 pixels
// costs as much as the test itself.
template <class Pixel, class Slots, class Apply>
[[gnu::always_inline]] inline void scanRowBlocks(const Pixel* src, int width, const Slots& slots, Apply& apply) {
  alignas(32) std::uint16_t first[kScanBlock];
  for (int x = 0; x < width; x += kScanBlock) {
    const int n = std::min(kScanBlock, width - x);
    if (!scanBlock(src + x, n, slots, first)) continue;
    for (int i = 0; i < n; ++i)
      if (first[i]) apply(x + i, first[i]);
  }
}

#if QZ_SLOT_SCAN_AVX2
template <class Pixel, class Slots, class Apply>
[[gnu::target("avx2")]] void scanRowAvx2(const Pixel* src, int width, const Slots& slots, Apply& apply) {
  scanRowBlocks(src, width, slots, apply);
}
#endif

}  // namespace scan_detail

// Calls apply(x, mark) for every pixel x of src[0 .. width) that lies within a
// slot, with the mark of the first such slot. Slots are PlainSlots8 for 8-bit
// pixels with a plain sum rule, else WideSlots. `wide` false keeps to the
// baseline instructions (the tests hold both routes to the same answers).
template <class Pixel, class Slots, class Apply>
void scanRow(const Pixel* src, int width, const Slots& slots, Apply&& apply, bool wide = true) {
#if QZ_SLOT_SCAN_AVX2
  if (wide && scan_detail::haveAvx2()) return scan_detail::scanRowAvx2(src, width, slots, apply);
#else
  (void)wide;
#endif
  scan_detail::scanRowBlocks(src, width, slots, apply);
}

}  // namespace qz
