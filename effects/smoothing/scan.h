// The scan of one row for the pixels that need a closer look, in baseline
// vector code and, where the processor has them, in wider vectors.
#pragma once

#include "effects/smoothing/calm.h"

namespace qz::smoothing {

// The columns 1 … width − 2 of row `mid` that are not calm, into `restless`;
// returns how many. Reads the input rows only.
template <class Pixel>
[[gnu::always_inline]] inline int scanRow(const Pixel* up, const Pixel* mid, const Pixel* down, int width,
                                          typename Depth<Pixel>::Channel bound, int* restless) {
  constexpr int kBlock = 32;
  using Block = Spread<kBlock, Pixel>;
  int count = 0;
  int x = 1;
  for (; x + kBlock < width; x += kBlock) {
    if (Block::flat(up, mid, down, x) || Block::calm(up, mid, down, x, bound)) continue;
    bool calm[kBlock];
    Block::calmPixels(up, mid, down, x, bound, calm);
    for (int i = 0; i < kBlock; ++i)
      if (!calm[i]) restless[count++] = x + i;
  }
  for (; x < width - 1; ++x) restless[count++] = x;
  return count;
}

// The same scan in wider vectors, on processors that have them. It decides
// exactly as the baseline one: only which pixels are looked at more closely.
#if defined(__GNUC__) && defined(__x86_64__)
template <class Pixel>
[[gnu::target("avx2")]] int scanRowWide(const Pixel* up, const Pixel* mid, const Pixel* down, int width,
                                        typename Depth<Pixel>::Channel bound, int* restless) {
  return scanRow(up, mid, down, width, bound, restless);
}
inline bool haveWideVectors() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}
#else
template <class Pixel>
int scanRowWide(const Pixel* up, const Pixel* mid, const Pixel* down, int width, typename Depth<Pixel>::Channel bound,
                int* restless) {
  return scanRow(up, mid, down, width, bound, restless);
}
inline bool haveWideVectors() { return false; }
#endif

}  // namespace qz::smoothing
