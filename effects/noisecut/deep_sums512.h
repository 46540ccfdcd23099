// The sums of the 16-bit and float fast paths in AVX-512: the same eight
// lanes and the same operations lane by lane as `deepSums`, in one vector
// instead of two, so half the instructions to issue.
#pragma once

#include <cstdint>

#include "effects/noisecut/deep_exp.h"

namespace qz::noisecut {

#if QZ_NOISECUT_FAST8

// Every lane; the zero-masking forms avoid the unmasked ones' undefined
// source operand, which draws false warnings from some compilers.
constexpr __mmask8 kDeepAll = 0xFF;

// `exp2NonPositive`, lane for lane.
QZ_FAST8_512 [[gnu::always_inline]] inline __m512d exp2NonPositive512(__m512d x) {
  const __m512d a = _mm512_maskz_max_pd(kDeepAll, _mm512_set1_pd(kDeepLowestExponent), x);
  const __m512d t = _mm512_add_pd(a, _mm512_set1_pd(kDeepRoundingShift));
  const __m512d f = _mm512_sub_pd(a, _mm512_sub_pd(t, _mm512_set1_pd(kDeepRoundingShift)));
  __m512d p = _mm512_set1_pd(kDeepExp2Poly[8]);
#pragma GCC unroll 8
  for (int k = 7; k >= 0; --k) p = _mm512_fmadd_pd(p, f, _mm512_set1_pd(kDeepExp2Poly[k]));
  return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(p),
                                              _mm512_maskz_slli_epi64(kDeepAll, _mm512_castpd_si512(t), 52)));
}

// `deepSums` for the pixels x … x + 7 in one vector: the same table entries
// or fast weights, the same operations in the same order.
template <int R, bool Word>
QZ_FAST8_512 [[gnu::always_inline]] inline void deepSums512(const float* const* rows, int dyLo, int dyHi, int x,
                                                            const double* spatial, const double* table,
                                                            __m512d exponentFactor, __m512d& wSum, __m512d& vSum,
                                                            __m256i& magnitude) {
  const __m256 centre = _mm256_loadu_ps(rows[R] + x);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const __m512d centreRange = _mm512_set1_pd(Word ? table[0] : 1.0);
  wSum = vSum = _mm512_setzero_pd();
  for (int dy = dyLo; dy <= dyHi; ++dy) {
    const float* n = rows[R + dy] + x;
    const double* s = spatial + dy * dy;
#pragma GCC unroll 9
    for (int dx = -R; dx <= R; ++dx) {
      const __m256 other = _mm256_loadu_ps(n + dx);
      const __m512d v = _mm512_maskz_cvtps_pd(kDeepAll, other);
      __m512d range;
      if (dx == 0 && dy == 0) {
        range = centreRange;
      } else if constexpr (Word) {
        const __m256i d = _mm256_cvttps_epi32(_mm256_and_ps(_mm256_sub_ps(centre, other), absMask));
        // One eight-lane gather beats eight scalar loads here, where two four-lane ones did not.
        range = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), kDeepAll, d, table, 8);
      } else {
        const __m256 d = _mm256_sub_ps(centre, other);
        range = exp2NonPositive512(_mm512_mul_pd(_mm512_maskz_cvtps_pd(kDeepAll, _mm256_mul_ps(d, d)), exponentFactor));
      }
      if constexpr (!Word)
        magnitude = _mm256_max_epi32(magnitude, _mm256_castps_si256(_mm256_and_ps(other, absMask)));
      const __m512d w = _mm512_mul_pd(_mm512_set1_pd(s[dx * dx]), range);
      wSum = _mm512_add_pd(wSum, w);
      if constexpr (Word) vSum = _mm512_add_pd(vSum, _mm512_mul_pd(w, v));
      else vSum = _mm512_fmadd_pd(w, v, vSum);
    }
  }
}

#endif

}  // namespace qz::noisecut
