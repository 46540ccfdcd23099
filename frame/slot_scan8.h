// Colour slots against 8-bit pixels, a block of pixels at a time, for slots
// whose distance is the plain sum of the three channel differences. The work
// per pixel is integer arithmetic over small arrays, which the compiler turns
// into vector code (AVX2 where the processor has it, chosen at run time). A
// slot is tried on a block only when its colour lies within its limit of the
// block's bounding box, so in flat artwork a block tries few slots, and a
// block of one colour only the slots that match it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/host_api.h"

namespace qz {

// Up to sixteen slots, in the order they are tried, one array per field.
struct PlainSlots8 {
  static constexpr int kMax = 16;
  alignas(32) std::uint16_t red[kMax]{}, green[kMax]{}, blue[kMax]{};
  alignas(32) std::uint16_t limit[kMax]{};  // 0 ... 765, the largest possible sum
  std::uint16_t mark[kMax]{};               // reported for a match: 1 + the slot's index
  int count = 0;

  void add(std::uint16_t m, std::uint16_t r, std::uint16_t g, std::uint16_t b, std::uint16_t l) {
    if (count == kMax) return;
    red[count] = r, green[count] = g, blue[count] = b, limit[count] = l, mark[count] = m;
    ++count;
  }
};

constexpr int kScanBlock = 32;
static_assert(std::endian::native == std::endian::little && sizeof(PF_Pixel8) == 4);

namespace scan_detail {

inline std::uint16_t above(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a > b ? a - b : 0); }

// first[i] = the mark of the first slot that pixel i of src[0 .. n) lies
// within, or 0; 1 <= n <= kScanBlock. False when no pixel lies within any slot.
[[gnu::always_inline]] inline bool scanBlock(const PF_Pixel8* src, int n, const PlainSlots8& slots,
                                             std::uint16_t* first) {
  // Whole pixels as words (alpha in the low byte), split into one array per
  // channel. A full block is read where it lies; a short one is copied first,
  // the lanes past n repeating pixel 0, which changes no bound.
  alignas(32) std::uint16_t r[kScanBlock], g[kScanBlock], b[kScanBlock], hit[kScanBlock];
  const auto split = [&](const unsigned char* bytes) {
    for (int i = 0; i < kScanBlock; ++i) {
      std::uint32_t word;
      std::memcpy(&word, bytes + 4 * i, sizeof word);
      r[i] = static_cast<std::uint16_t>((word >> 8) & 0xFF);
      g[i] = static_cast<std::uint16_t>((word >> 16) & 0xFF);
      b[i] = static_cast<std::uint16_t>(word >> 24);
    }
  };
  if (n == kScanBlock) {
    split(reinterpret_cast<const unsigned char*>(src));
  } else {
    alignas(32) std::uint32_t words[kScanBlock];
    std::memcpy(words, src, sizeof(PF_Pixel8) * static_cast<std::size_t>(n));
    for (int i = n; i < kScanBlock; ++i) words[i] = words[0];
    split(reinterpret_cast<const unsigned char*>(words));
  }
  std::uint16_t loR = 255, hiR = 0, loG = 255, hiG = 0, loB = 255, hiB = 0;
  for (int i = 0; i < kScanBlock; ++i) {
    loR = std::min(loR, r[i]), hiR = std::max(hiR, r[i]);
    loG = std::min(loG, g[i]), hiG = std::max(hiG, g[i]);
    loB = std::min(loB, b[i]), hiB = std::max(hiB, b[i]);
  }
  // A slot can match a pixel of the block only if its distance from the
  // bounding box is within its limit.
  alignas(32) std::uint16_t near[PlainSlots8::kMax];
  for (int s = 0; s < PlainSlots8::kMax; ++s) {
    const auto gap = static_cast<std::uint16_t>(
        above(loR, slots.red[s]) + above(slots.red[s], hiR) + above(loG, slots.green[s]) +
        above(slots.green[s], hiG) + above(loB, slots.blue[s]) + above(slots.blue[s], hiB));
    near[s] = gap <= slots.limit[s];
  }

  for (int i = 0; i < kScanBlock; ++i) hit[i] = 0;
  bool any = false;
  for (int s = 0; s < slots.count; ++s) {
    if (!near[s]) continue;
    const std::uint16_t kr = slots.red[s], kg = slots.green[s], kb = slots.blue[s], limit = slots.limit[s],
                        mark = slots.mark[s];
    std::uint16_t found = 0;
    for (int i = 0; i < kScanBlock; ++i) {
      const std::uint16_t dr = static_cast<std::uint16_t>(r[i] > kr ? r[i] - kr : kr - r[i]);
      const std::uint16_t dg = static_cast<std::uint16_t>(g[i] > kg ? g[i] - kg : kg - g[i]);
      const std::uint16_t db = static_cast<std::uint16_t>(b[i] > kb ? b[i] - kb : kb - b[i]);
      const bool within = static_cast<std::uint16_t>(dr + dg + db) <= limit;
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

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QZ_SLOT_SCAN_AVX2 1
inline bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#else
#define QZ_SLOT_SCAN_AVX2 0
#endif

}  // namespace scan_detail

}  // namespace qz
