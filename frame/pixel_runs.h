// Runs of equal pixels along a row. Flat artwork (fills, drawn lines, mattes)
// holds long ones, and a question asked of a pixel need not be asked again of
// the ones equal to it bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/pixel_lanes.h"

namespace qz {

// One past the last pixel of the run that starts at p[x]: the first index
// after x whose pixel differs from p[x] in any bit, or width.
template <class Pixel>
int sameRunEnd(const Pixel* p, int x, int width) {
  int end = x + 1;
#if defined(__SSE2__)
  // Sixteen bytes against the pixel repeated: a flat fill goes by a vector at
  // a time, and the first byte that differs names the pixel that ends it.
  constexpr int kPerVector = kPixelsPerVector<Pixel>;
  const __m128i repeated = repeatedLanes(p[x]);
  for (; end + kPerVector <= width; end += kPerVector) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, repeated)));
    if (same != 0xFFFFu) return end + static_cast<int>(static_cast<unsigned>(__builtin_ctz(~same)) / sizeof(Pixel));
  }
#else
  // Blocks of eight compared without an exit between them: long runs go by
  // in few branches.
  constexpr int kBlock = 8;
  while (end + kBlock <= width) {
    bool same = true;
    for (int i = 0; i < kBlock; ++i) same &= std::memcmp(&p[end + i], &p[x], sizeof(Pixel)) == 0;
    if (!same) break;
    end += kBlock;
  }
#endif
  while (end < width && std::memcmp(&p[end], &p[x], sizeof(Pixel)) == 0) ++end;
  return end;
}

// out[x] = decide(src[x]) for the width pixels of a row, decide asked once per
// run of equal pixels, at its first pixel.
template <class Pixel, class Decide>
void decideByRuns(const Pixel* src, int width, std::uint8_t* out, Decide&& decide) {
  for (int x = 0; x < width;) {
    const int end = sameRunEnd(src, x, width);
    std::memset(out + x, decide(src[x]) ? 1 : 0, static_cast<std::size_t>(end - x));
    x = end;
  }
}

// One past the last index, from `from` on, up to which the pixels of a, b and
// c all equal av, bv and cv bit for bit and the flags are all 0; `from` when
// the first of them differs. Whole vectors of each are compared at once.
template <class Pixel>
int sameStretchEnd(const Pixel* a, const Pixel* b, const Pixel* c, const std::uint8_t* flags, int from, int width,
                   const Pixel& av, const Pixel& bv, const Pixel& cv) {
  int x = from;
#if defined(__SSE2__)
  constexpr int kPerVector = kPixelsPerVector<Pixel>;
  const __m128i aw = repeatedLanes(av), bw = repeatedLanes(bv), cw = repeatedLanes(cv);
  auto load = [](const Pixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; x + kPerVector <= width; x += kPerVector) {
    const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(a + x), aw), _mm_cmpeq_epi8(load(b + x), bw)),
                                       _mm_cmpeq_epi8(load(c + x), cw));
    unsigned char anyFlag = 0;
    for (int i = 0; i < kPerVector; ++i) anyFlag |= flags[x + i];
    if (_mm_movemask_epi8(same) != 0xFFFF || anyFlag) break;
  }
#endif
  for (; x < width; ++x)
    if (std::memcmp(&a[x], &av, sizeof(Pixel)) != 0 || std::memcmp(&b[x], &bv, sizeof(Pixel)) != 0 ||
        std::memcmp(&c[x], &cv, sizeof(Pixel)) != 0 || flags[x])
      return x;
  return x;
}

}  // namespace qz
