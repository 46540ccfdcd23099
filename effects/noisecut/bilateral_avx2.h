// Four 8-bit pixels at a time on processors with AVX2, chosen at run time.
// Each lane does exactly the scalar arithmetic of filterPixel: the same table
// products, the same multiplications and the additions in the same order, so
// the results are bit for bit those of the scalar path.
#pragma once

#include "effects/noisecut/bilateral.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define QZ_NOISECUT_AVX2 1
#include <immintrin.h>
#else
#define QZ_NOISECUT_AVX2 0
#endif

namespace qz::noisecut {

#if QZ_NOISECUT_AVX2

inline bool haveAvx2() { return __builtin_cpu_supports("avx2"); }

// Pixels x, x + 4, … of row y while a group of four and its window fit
// sideways; returns the first x not done. `table` is ByteProducts' table.
[[gnu::target("avx2")]] inline int filterQuads8(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, int y,
                                                int x, int r, const double* table) {
  const int dyLo = std::max(-r, -y), dyHi = std::min(r, extent.height - 1 - y);
  // Bytes of one channel of four ARGB pixels, each widened to 32 bits.
  const __m128i pick[3] = {_mm_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1),
                           _mm_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1),
                           _mm_setr_epi8(3, -1, -1, -1, 7, -1, -1, -1, 11, -1, -1, -1, 15, -1, -1, -1)};
  const auto* centreRow = reinterpret_cast<const unsigned char*>(row<PF_Pixel8>(in, y));
  auto* target = reinterpret_cast<unsigned char*>(row<PF_Pixel8>(out, y));
  for (; x + 3 + r < extent.width; x += 4) {
    const unsigned char* centres = centreRow + 4 * x;
    int c[3][4];
    for (int ch = 0; ch < 3; ++ch)
      for (int j = 0; j < 4; ++j) c[ch][j] = centres[4 * j + 1 + ch];
    __m256d w[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    __m256d v[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    for (int dy = dyLo; dy <= dyHi; ++dy) {
      const auto* n = reinterpret_cast<const unsigned char*>(row<PF_Pixel8>(in, y + dy)) + 4 * x;
      for (int dx = -r; dx <= r; ++dx) {
        const double* products = table + (dx * dx + dy * dy) * ByteProducts::kStride + 255;
        const unsigned char* q = n + 4 * dx;
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // Unrolled so that the sums stay in registers.
#pragma GCC unroll 3
        for (int ch = 0; ch < 3; ++ch) {
          // Four separate loads: on the processors measured they beat a gather.
          const __m256d weight = _mm256_setr_pd(products[c[ch][0] - q[1 + ch]], products[c[ch][1] - q[5 + ch]],
                                                products[c[ch][2] - q[9 + ch]], products[c[ch][3] - q[13 + ch]]);
          const __m256d value = _mm256_cvtepi32_pd(_mm_shuffle_epi8(pixels, pick[ch]));
          w[ch] = _mm256_add_pd(w[ch], weight);
          v[ch] = _mm256_add_pd(v[ch], _mm256_mul_pd(weight, value));
        }
      }
    }
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i most = _mm_set1_epi32(255);
    const __m128i red = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(v[0], w[0]), half)), most);
    const __m128i green = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(v[1], w[1]), half)), most);
    const __m128i blue = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(v[2], w[2]), half)), most);
    const __m128i rgb =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(red, 8), _mm_slli_epi32(green, 16)), _mm_slli_epi32(blue, 24));
    auto* dst = reinterpret_cast<__m128i*>(target + 4 * x);
    const __m128i alpha = _mm_and_si128(_mm_loadu_si128(dst), _mm_set1_epi32(0xFF));
    _mm_storeu_si128(dst, _mm_or_si128(alpha, rgb));
  }
  return x;
}

#endif

}  // namespace qz::noisecut
