// Fast paths for 16-bit and float NoiseCut that keep the exact output.
//
// Both work four pixels at a time in double-precision AVX2 lanes, one lane per
// pixel, taps in the exact path's order (rows outer, columns inner).
//
// 16 bits: each lane gathers the very table entry the exact path looks up,
// multiplies by the same spatial weight and adds to its sums in the same order
// with the same unfused operations, so every lane repeats the exact path's
// arithmetic to the bit and no pixel needs a second look.
//
// Float: the range weight exp(-dd × K_r) comes from a polynomial instead of
// the library's exp, so each weight differs slightly from the exact one; the
// mean q is therefore only known to lie within a bound B of the exact mean Q
// (see `kDeepBoundPerMagnitude`). When q - B and q + B round to the same float,
// so does Q (rounding is monotone) and that float is the result; otherwise
// the pixel is recomputed with the exact arithmetic.
#pragma once

#include <cstdint>

#include "effects/noisecut/bilateral.h"
#include "effects/noisecut/fast8.h"

namespace qz::noisecut {

#if QZ_NOISECUT_FAST8

// How many pixels of a band the vectors decided and how many went to the
// exact arithmetic (border pixels whose window is clipped sideways count in
// neither).
struct DeepTally {
  std::int64_t vector = 0, exact = 0;
};

// Test hooks: `boundScale` multiplies B (1 in use); `tally` is filled if given.
struct DeepOptions {
  double boundScale = 1;
  DeepTally* tally = nullptr;
};

// AVX2 and FMA, rounding to nearest, and neither flush-to-zero nor
// denormals-are-zero: the float bound assumes IEEE arithmetic throughout.
inline bool deepUsable() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && (_mm_getcsr() & 0xE040u) == 0;
}

// exp(x) for x ≤ 0 (or NaN, which stays NaN), relative error below 1.6e-11:
//  - n = round(x log2 e), r = x - n ln 2 with ln 2 split in two parts (the
//    high part has 32 trailing zero bits, so n × high is exact for |n| < 2^20);
//    |r| ≤ ln 2 / 2 + 1e-13 and r carries an error below 1e-16.
//  - e^r by its Taylor polynomial of degree 9: the remainder is at most
//    e^0.35 × 0.35^10 / 10! < 1.1e-11 absolute, < 1.6e-11 relative to
//    e^r ≥ 0.70; the ten fused steps of Horner's rule add below 2e-15.
//  - 2^n is built in the exponent field: x is kept at -700 or above, so n ≥
//    -1010 and the product stays a normal number.
// Below -700 the exact weight is at most e^-700 < 1e-304 and this one is
// e^-700: an absolute difference that the bound absorbs.
QZ_FAST8_TARGET inline __m256d expNonPositive(__m256d x) {
  const __m256d a = _mm256_max_pd(_mm256_set1_pd(-700.0), x);  // NaN in x stays in a
  const __m256d n = _mm256_round_pd(_mm256_mul_pd(a, _mm256_set1_pd(1.4426950408889634)),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(6.93147180369123816490e-01), a);
  r = _mm256_fnmadd_pd(n, _mm256_set1_pd(1.90821492927058770002e-10), r);
  constexpr double kInverseFactorials[10] = {1.0,
                                             1.0,
                                             1.0 / 2,
                                             1.0 / 6,
                                             1.0 / 24,
                                             1.0 / 120,
                                             1.0 / 720,
                                             1.0 / 5040,
                                             1.0 / 40320,
                                             1.0 / 362880};
  __m256d p = _mm256_set1_pd(kInverseFactorials[9]);
  for (int k = 8; k >= 0; --k) p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(kInverseFactorials[k]));
  const __m256i e = _mm256_slli_epi64(
      _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_cvtpd_epi32(n)), _mm256_set1_epi64x(1023)), 52);
  return _mm256_mul_pd(p, _mm256_castsi256_pd(e));
}

// B per unit of M, the largest magnitude among a channel's window values.
//
// Let w_i be the exact weights, f_i the fast ones, v_i the values, n ≤ 81 the
// taps and u = 2^-53. Both paths form the range weight's argument dd × K_r
// identically and multiply by the same spatial weight, so |f_i - w_i| ≤
// η w_i + τ with η = 1.6e-11 (polynomial) + 1e-14 (the library's exp, taken
// as within 45 ulps) + 2u, and τ ≤ 1e-304 (arguments below -700, subnormal
// products). The centre weight is exactly 1 in both, so W = Σ w_i ≥ 1.
// 1. With Q* = Σ w_i v_i / W and Q_f* = Σ f_i v_i / F: F (Q_f* - Q*) =
//    Σ (f_i - w_i)(v_i - Q*) and |v_i - Q*| ≤ 2M, so |Q_f* - Q*| ≤
//    2M (η W + n τ) / F ≤ 2.01 M (η + n τ) ≤ 3.3e-11 M.
// 2. Each path sums ≤ 81 products in order and divides: its quotient is
//    within (2 γ_82 + u) M < 2e-14 M of its real quotient (γ_k = k u / (1 - k u)).
// So |q - Q| < 3.4e-11 M. B doubles that, which also covers the rounding of
// q ± B (below 2^-52 |q| ≤ 2^-52 M).
constexpr double kDeepBoundPerMagnitude = 6.8e-11;

// The four pixels x … x + 3 of row y, one per lane, while their windows fit
// sideways; returns the first x not done. `Word` true: 16-bit, exact lanes;
// false: float, decided against the bound with `exact(x)` behind it.
template <int R, bool Word, class Target, class Exact>
QZ_FAST8_TARGET int deepRow(const FloatRows& input, const double* spatial, const double* table, double kr,
                            double boundScale, Target* target, int width, int height, int y, int x,
                            const Exact& exact, DeepTally& tally) {
  const int dyLo = std::max(-R, -y), dyHi = std::min(R, height - 1 - y);
  const float* rows[3][2 * R + 1] = {};
  for (int c = 0; c < 3; ++c)
    for (int dy = dyLo; dy <= dyHi; ++dy) rows[c][R + dy] = input.channel(c, y + dy);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const __m128i absMask32 = _mm_set1_epi32(0x7FFFFFFF);
  const __m256d negKr = _mm256_set1_pd(-kr);
  const __m256d allLanes = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  const __m256d perMagnitude = _mm256_set1_pd(kDeepBoundPerMagnitude * boundScale);
  for (; x + 3 + R < width; x += 4) {
    __m256d wSum[3], vSum[3];
    __m128 centre[3];
    __m128i magnitude[3];
    for (int c = 0; c < 3; ++c) {
      centre[c] = _mm_loadu_ps(rows[c][R] + x);
      wSum[c] = vSum[c] = _mm256_setzero_pd();
      magnitude[c] = _mm_setzero_si128();
    }
    for (int dy = dyLo; dy <= dyHi; ++dy) {
#pragma GCC unroll 9
      for (int dx = -R; dx <= R; ++dx) {
        const __m256d s = _mm256_set1_pd(spatial[dx * dx + dy * dy]);
        for (int c = 0; c < 3; ++c) {
          const __m128 n = _mm_loadu_ps(rows[c][R + dy] + x + dx);
          const __m256d v = _mm256_cvtps_pd(n);
          __m256d range;
          if constexpr (Word) {
            // Levels are whole numbers, so |d| is exact and indexes the table.
            const __m256d d = _mm256_and_pd(_mm256_sub_pd(_mm256_cvtps_pd(centre[c]), v), absMask);
            // The masked form: the plain one leaves its source undefined, which draws false warnings.
            range = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, _mm256_cvttpd_epi32(d), allLanes, 8);
          } else {
            // The exact path's argument: d and d² in single precision.
            const __m128 d = _mm_sub_ps(centre[c], n);
            range = expNonPositive(_mm256_mul_pd(_mm256_cvtps_pd(_mm_mul_ps(d, d)), negKr));
            // As integers, |v| keeps its order, and NaN and infinity rise above every finite value.
            magnitude[c] = _mm_max_epi32(magnitude[c], _mm_and_si128(_mm_castps_si128(n), absMask32));
          }
          const __m256d w = _mm256_mul_pd(s, range);
          wSum[c] = _mm256_add_pd(wSum[c], w);
          vSum[c] = _mm256_add_pd(vSum[c], _mm256_mul_pd(w, v));
        }
      }
    }
    if constexpr (Word) {
      alignas(16) std::int32_t level[3][4];
      for (int c = 0; c < 3; ++c) {
        const __m128i v = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(vSum[c], wSum[c]), _mm256_set1_pd(0.5)));
        _mm_store_si128(reinterpret_cast<__m128i*>(level[c]), _mm_min_epi32(v, _mm_set1_epi32(PF_MAX_CHAN16)));
      }
      for (int j = 0; j < 4; ++j) {
        Target& t = target[x + j];
        t.red = static_cast<A_u_short>(level[0][j]);
        t.green = static_cast<A_u_short>(level[1][j]);
        t.blue = static_cast<A_u_short>(level[2][j]);
      }
      tally.vector += 4;
    } else {
      alignas(16) float value[3][4];
      __m128i sure = _mm_set1_epi32(-1);
      for (int c = 0; c < 3; ++c) {
        const __m256d q = _mm256_div_pd(vSum[c], wSum[c]);
        const __m256d bound = _mm256_mul_pd(_mm256_cvtps_pd(_mm_castsi128_ps(magnitude[c])), perMagnitude);
        const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(q, bound));
        const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(q, bound));
        // The same bits (so -0 and +0 differ) and not NaN.
        sure = _mm_and_si128(sure, _mm_cmpeq_epi32(_mm_castps_si128(lo), _mm_castps_si128(hi)));
        sure = _mm_and_si128(sure, _mm_castps_si128(_mm_cmpord_ps(lo, lo)));
        _mm_store_ps(value[c], lo);
      }
      const unsigned lanes = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(sure)));
      for (int j = 0; j < 4; ++j) {
        if (lanes & (1u << j)) {
          Target& t = target[x + j];
          t.red = value[0][j], t.green = value[1][j], t.blue = value[2][j];
          ++tally.vector;
        } else {
          exact(x + j);
          ++tally.exact;
        }
      }
    }
  }
  return x;
}

template <int R, class Pixel, class Weigh>
void fastBandDeep(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, const Weigh& weigh,
                  FloatRows& rows, const DeepOptions& options, DeepTally& tally) {
  constexpr bool word = !Depth<Pixel>::isFloat;
  const double* spatial = weigh.spatial.w;
  const double* table = nullptr;
  double kr = 0;
  if constexpr (word) table = weigh.range.w;
  else kr = weigh.kr;
  filterBand<Pixel>(in, out, extent, band, R, weigh, [&](int y, int x) {
    rows.template advanceTo<Pixel>(in, y, extent.height);
    Pixel* target = row<Pixel>(out, y);
    auto exact = [&](int px) { filterPixel(in, target[px], extent, px, y, R, weigh); };
    return deepRow<R, word>(rows, spatial, table, kr, options.boundScale, target, extent.width, extent.height, y, x,
                            exact, tally);
  });
}

// Filters the band with the fast path (and, in float, the exact one behind
// it); false when it cannot run here (nothing written then). `weigh` is the
// exact path's: SeparateWeights<WordRange> at 16 bits, FloatWeights in float.
template <class Pixel, class Weigh>
bool filterBandDeep(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, int r,
                    const Weigh& weigh, const DeepOptions& options = {}) {
  if (!deepUsable()) return false;
  FloatRows rows(extent.width, r);
  if (!rows.ok()) return false;
  DeepTally tally;
  switch (r) {
    case 1: fastBandDeep<1, Pixel>(in, out, extent, band, weigh, rows, options, tally); break;
    case 2: fastBandDeep<2, Pixel>(in, out, extent, band, weigh, rows, options, tally); break;
    case 3: fastBandDeep<3, Pixel>(in, out, extent, band, weigh, rows, options, tally); break;
    case 4: fastBandDeep<4, Pixel>(in, out, extent, band, weigh, rows, options, tally); break;
    default: return false;
  }
  if (options.tally) options.tally->vector += tally.vector, options.tally->exact += tally.exact;
  return true;
}

#endif

}  // namespace qz::noisecut
