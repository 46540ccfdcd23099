// The range weight of the float fast path: 2^x for x ≤ 0 in double lanes,
// relative error below 1.6e-12, in 13 vector operations.
#pragma once

#include "effects/noisecut/fast8.h"

namespace qz::noisecut {

#if QZ_NOISECUT_FAST8

// 2^f on [-0.5, 0.5]: the polynomial of degree 8 through 2^f at the nine
// Chebyshev nodes (the middle one moved to 0, where it already was, so the
// constant term is exactly 1 and the centre weight is exactly 1). The
// interpolation remainder is at most (ln 2)^9 × 2^0.5 / 9! × 2 × (1/4)^9 <
// 1.1e-12, below 1.56e-12 relative to 2^f ≥ 2^-0.5; the coefficients' own
// rounding and the eight fused steps of Horner's rule add below 9u × 1.42 /
// 0.707 < 2.1e-15 (u = 2^-53). Sampling 20001 points with 50 digits finds
// 1.07e-12 at most.
constexpr double kDeepExp2Poly[9] = {1.0,
                                     0.6931471805459335,
                                     0.2402265069581299,
                                     0.05550410941205933,
                                     0.009618129159402558,
                                     0.0013333450568000645,
                                     0.00015403455852453838,
                                     1.5310079402249296e-05,
                                     1.3255224878668817e-06};
// Arguments are kept at -1000 or above, so 2^n keeps the product normal.
constexpr double kDeepLowestExponent = -1000.0;
// Adding 1.5 × 2^52 rounds a double of magnitude below 2^51 to an integer,
// which then sits in the low mantissa bits.
constexpr double kDeepRoundingShift = 6755399441055744.0;

// 2^x for x ≤ 0. NaN gives an arbitrary value: a window holding NaN or an
// infinity is sent to the exact arithmetic by its magnitude, whatever its weights.
QZ_FAST8_TARGET [[gnu::always_inline]] inline __m256d exp2NonPositive(__m256d x) {
  const __m256d a = _mm256_max_pd(_mm256_set1_pd(kDeepLowestExponent), x);
  const __m256d t = _mm256_add_pd(a, _mm256_set1_pd(kDeepRoundingShift));
  const __m256d f = _mm256_sub_pd(a, _mm256_sub_pd(t, _mm256_set1_pd(kDeepRoundingShift)));  // exact
  __m256d p = _mm256_set1_pd(kDeepExp2Poly[8]);
#pragma GCC unroll 8
  for (int k = 7; k >= 0; --k) p = _mm256_fmadd_pd(p, f, _mm256_set1_pd(kDeepExp2Poly[k]));
  // n sits in t's low bits; shifted up by 52 it lands in the exponent field
  // (the high bits of t fall off), which multiplies p ∈ [0.70, 1.42] by 2^n.
  return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(p), _mm256_slli_epi64(_mm256_castpd_si256(t), 52)));
}

#endif

}  // namespace qz::noisecut
