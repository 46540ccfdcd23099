// Fast paths for 16-bit and float NoiseCut that keep the exact output.
//
// Both work eight pixels at a time in two vectors of double-precision AVX2
// lanes, one lane per pixel, a channel at a time with its sums in registers,
// taps in the exact path's order (rows outer, columns inner).
//
// 16 bits: each lane gathers the very table entry the exact path looks up,
// multiplies by the same spatial weight and adds to its sums in the same order
// with the same unfused operations, so every lane repeats the exact path's
// arithmetic to the bit and no pixel needs a second look.
//
// Float: the range weight exp(-dd × K_r) comes from 2^x by a polynomial
// (`exp2NonPositive`) instead of the library's exp, so each weight differs slightly from the exact one; the
// mean q is therefore only known to lie within a bound B of the exact mean Q
// (see `kDeepBoundPerMagnitude`). When q - B and q + B round to the same float,
// so does Q (rounding is monotone) and that float is the result; otherwise
// the pixel is recomputed with the exact arithmetic.
#pragma once

#include <cstdint>

#include "effects/noisecut/bilateral.h"
#include "effects/noisecut/deep_exp.h"
#include "effects/noisecut/deep_sums512.h"
#include "effects/noisecut/fast8.h"

namespace qz::noisecut {

#if QZ_NOISECUT_FAST8

// How many pixels of a band the vectors decided and how many went to the
// exact arithmetic (border pixels whose window is clipped sideways count in
// neither).
struct DeepTally {
  std::int64_t vector = 0, exact = 0;
};

// Test hooks: `boundScale` multiplies B (1 in use); `tally` is filled if
// given; `lanes` may keep the path to AVX2 where AVX-512 exists.
struct DeepOptions {
  double boundScale = 1;
  DeepTally* tally = nullptr;
  Lanes lanes = Lanes::widest;
};

// AVX2 and FMA, rounding to nearest, and neither flush-to-zero nor
// denormals-are-zero: the float bound assumes IEEE arithmetic throughout.
inline bool deepUsable() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && (_mm_getcsr() & 0xE040u) == 0;
}

// B per unit of M, the largest magnitude among a channel's window values.
//
// Let w_i be the exact weights, f_i the fast ones, v_i the values, n ≤ 81 the
// taps and u = 2^-53. The exact weight is s × exp(fl(-dd × K_r)), the fast
// one s × 2^fl(dd × fl(-K_r log2 e)) from `exp2NonPositive`; so |f_i - w_i|
// ≤ η w_i + τ with η the sum of
//  - the polynomial's 1.56e-12 (see `kDeepExp2Poly`),
//  - the fast argument's three roundings: X(1 + δ), |δ| ≤ 3.01u, moves 2^X
//    by a factor within |X| × 3.01u × ln 2 ≤ 2.4e-13 for |X| ≤ 1001,
//  - the exact argument's rounding, |dd K_r| u ≤ 694u < 7.8e-14, and the
//    library's exp, taken as within 45 ulps, 1e-14,
//  - the spatial product, rounded once in each: 2u,
// so η < 1.9e-12; and τ ≤ 2^-1000 covers arguments below -1000 (and any
// subnormal product). The centre weight is exactly 1 in both, so W, F ≥ 1.
// 1. With Q* = Σ w_i v_i / W and Q_f* = Σ f_i v_i / F: F (Q_f* - Q*) =
//    Σ (f_i - w_i)(v_i - Q*) and |v_i - Q*| ≤ 2M, so |Q_f* - Q*| ≤
//    2M (η W + n τ) / F ≤ 2.01 M (η + n τ) ≤ 3.9e-12 M.
// 2. Each path sums ≤ 81 products in order (the fast one fusing Σ f v, which
//    only drops roundings) and divides: its quotient is within
//    (2 γ_82 + u) M < 2e-14 M of its real quotient (γ_k = k u / (1 - k u)).
// So |q - Q| < 4e-12 M. B doubles that, which also covers the rounding of
// q ± B (below 2^-52 |q| ≤ 2^-52 M).
constexpr double kDeepBoundPerMagnitude = 8e-12;

// The weighted sums of one channel for the eight pixels x … x + 7 (lanes 0-3
// in [0], 4-7 in [1]), taps in the exact path's order. `rows` points at the
// channel's rows y - R … y + R, of which dyLo … dyHi exist. `Word`: the
// exact path's table entries and unfused operations; float: the fast weight,
// with `magnitude` raised to the largest |value| as an integer.
template <int R, bool Word>
QZ_FAST8_TARGET [[gnu::always_inline]] inline void deepSums(const float* const* rows, int dyLo, int dyHi, int x,
                                                            const double* spatial, const double* table,
                                                            __m256d exponentFactor, __m256d wSum[2],
                                                            __m256d vSum[2], __m256i& magnitude) {
  const __m256 centre = _mm256_loadu_ps(rows[R] + x);
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  // Difference 0: the table's first entry, or 2^0 = 1 from the polynomial.
  const __m256d centreRange = _mm256_set1_pd(Word ? table[0] : 1.0);
  wSum[0] = wSum[1] = vSum[0] = vSum[1] = _mm256_setzero_pd();
  for (int dy = dyLo; dy <= dyHi; ++dy) {
    const float* n = rows[R + dy] + x;
    const double* s = spatial + dy * dy;
#pragma GCC unroll 9
    for (int dx = -R; dx <= R; ++dx) {
      const __m256 other = _mm256_loadu_ps(n + dx);
      const __m256d v[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(other)),
                            _mm256_cvtps_pd(_mm256_extractf128_ps(other, 1))};
      __m256d range[2];
      if (dx == 0 && dy == 0) {
        range[0] = range[1] = centreRange;
      } else if constexpr (Word) {
        // Levels are whole numbers, so |d| is exact and indexes the table.
        const __m256i d = _mm256_cvttps_epi32(_mm256_and_ps(_mm256_sub_ps(centre, other), absMask));
        // Eight scalar loads outrun two gathers on processors whose gathers are slow.
        alignas(32) std::int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), d);
        range[0] = _mm256_set_pd(table[at[3]], table[at[2]], table[at[1]], table[at[0]]);
        range[1] = _mm256_set_pd(table[at[7]], table[at[6]], table[at[5]], table[at[4]]);
      } else {
        // The exact path's d and d² in single precision.
        const __m256 d = _mm256_sub_ps(centre, other);
        const __m256 dd = _mm256_mul_ps(d, d);
        range[0] = exp2NonPositive(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(dd)), exponentFactor));
        range[1] = exp2NonPositive(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(dd, 1)), exponentFactor));
      }
      if constexpr (!Word) {
        // As integers, |v| keeps its order, and NaN and infinity rise above every finite value.
        magnitude = _mm256_max_epi32(magnitude, _mm256_castps_si256(_mm256_and_ps(other, absMask)));
      }
      const __m256d sw = _mm256_set1_pd(s[dx * dx]);
      for (int h = 0; h < 2; ++h) {
        const __m256d w = _mm256_mul_pd(sw, range[h]);
        wSum[h] = _mm256_add_pd(wSum[h], w);
        if constexpr (Word) vSum[h] = _mm256_add_pd(vSum[h], _mm256_mul_pd(w, v[h]));
        else vSum[h] = _mm256_fmadd_pd(w, v[h], vSum[h]);
      }
    }
  }
}

// Writes the eight pixels x … x + 7 from their sums (lanes 0-3 in [c][0],
// 4-7 in [c][1]). `Word` true: 16 bits, the exact path's rounding; false:
// float, decided against the bound with `exact(x)` behind it.
template <bool Word, class Target, class Exact>
QZ_FAST8_TARGET [[gnu::always_inline]] inline void deepStore(const __m256d wSum[3][2], const __m256d vSum[3][2],
                                                             const __m256i magnitude[3], __m256d perMagnitude,
                                                             Target* target, int x, const Exact& exact,
                                                             DeepTally& tally) {
  if constexpr (Word) {
    alignas(32) std::int32_t level[3][8];
    for (int c = 0; c < 3; ++c)
      for (int h = 0; h < 2; ++h) {
        const __m128i v =
            _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_div_pd(vSum[c][h], wSum[c][h]), _mm256_set1_pd(0.5)));
        _mm_store_si128(reinterpret_cast<__m128i*>(level[c] + 4 * h), _mm_min_epi32(v, _mm_set1_epi32(PF_MAX_CHAN16)));
      }
    for (int j = 0; j < 8; ++j) {
      Target& t = target[x + j];
      t.red = static_cast<A_u_short>(level[0][j]);
      t.green = static_cast<A_u_short>(level[1][j]);
      t.blue = static_cast<A_u_short>(level[2][j]);
    }
    tally.vector += 8;
  } else {
    alignas(32) float value[3][8];
    __m256i sure = _mm256_set1_epi32(-1);
    for (int c = 0; c < 3; ++c) {
      const __m256 m = _mm256_castsi256_ps(magnitude[c]);
      const __m256d mh[2] = {_mm256_cvtps_pd(_mm256_castps256_ps128(m)), _mm256_cvtps_pd(_mm256_extractf128_ps(m, 1))};
      __m128 lo[2], hi[2];
      for (int h = 0; h < 2; ++h) {
        const __m256d q = _mm256_div_pd(vSum[c][h], wSum[c][h]);
        const __m256d bound = _mm256_mul_pd(mh[h], perMagnitude);
        lo[h] = _mm256_cvtpd_ps(_mm256_sub_pd(q, bound));
        hi[h] = _mm256_cvtpd_ps(_mm256_add_pd(q, bound));
      }
      const __m256 low = _mm256_set_m128(lo[1], lo[0]), high = _mm256_set_m128(hi[1], hi[0]);
      // The same bits (so -0 and +0 differ) and not NaN.
      sure = _mm256_and_si256(sure, _mm256_cmpeq_epi32(_mm256_castps_si256(low), _mm256_castps_si256(high)));
      sure = _mm256_and_si256(sure, _mm256_castps_si256(_mm256_cmp_ps(low, low, _CMP_ORD_Q)));
      _mm256_store_ps(value[c], low);
    }
    const unsigned lanes = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(sure)));
    for (int j = 0; j < 8; ++j) {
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

// What a row of the fast path needs besides its target.
struct DeepRowSetup {
  const double* spatial;
  const double* table;  // 16 bits: the exact path's range weights
  double kr;            // float: the range spread factor
  double boundScale;
};

// Row y from x on, eight pixels at a time while their windows fit sideways;
// returns the first x not done.
template <int R, bool Word, class Target, class Exact>
QZ_FAST8_TARGET int deepRow(const FloatRows& input, const DeepRowSetup& setup, Target* target, int width,
                            int height, int y, int x, const Exact& exact, DeepTally& tally) {
  const int dyLo = std::max(-R, -y), dyHi = std::min(R, height - 1 - y);
  const float* rows[3][2 * R + 1] = {};
  for (int c = 0; c < 3; ++c)
    for (int dy = dyLo; dy <= dyHi; ++dy) rows[c][R + dy] = input.channel(c, y + dy);
  const __m256d exponentFactor = _mm256_set1_pd(-setup.kr * 1.4426950408889634);  // -K_r log2 e
  const __m256d perMagnitude = _mm256_set1_pd(kDeepBoundPerMagnitude * setup.boundScale);
  for (; x + 7 + R < width; x += 8) {
    __m256d wSum[3][2], vSum[3][2];
    __m256i magnitude[3];
    for (int c = 0; c < 3; ++c) {
      magnitude[c] = _mm256_setzero_si256();
      deepSums<R, Word>(rows[c], dyLo, dyHi, x, setup.spatial, setup.table, exponentFactor, wSum[c], vSum[c],
                        magnitude[c]);
    }
    deepStore<Word>(wSum, vSum, magnitude, perMagnitude, target, x, exact, tally);
  }
  return x;
}

// `deepRow` with the sums in AVX-512 vectors; the same results.
template <int R, bool Word, class Target, class Exact>
QZ_FAST8_512 int deepRow512(const FloatRows& input, const DeepRowSetup& setup, Target* target, int width,
                            int height, int y, int x, const Exact& exact, DeepTally& tally) {
  const int dyLo = std::max(-R, -y), dyHi = std::min(R, height - 1 - y);
  const float* rows[3][2 * R + 1] = {};
  for (int c = 0; c < 3; ++c)
    for (int dy = dyLo; dy <= dyHi; ++dy) rows[c][R + dy] = input.channel(c, y + dy);
  const __m512d exponentFactor = _mm512_set1_pd(-setup.kr * 1.4426950408889634);  // -K_r log2 e
  const __m256d perMagnitude = _mm256_set1_pd(kDeepBoundPerMagnitude * setup.boundScale);
  for (; x + 7 + R < width; x += 8) {
    __m256d wSum[3][2], vSum[3][2];
    __m256i magnitude[3];
    for (int c = 0; c < 3; ++c) {
      __m512d w, v;
      magnitude[c] = _mm256_setzero_si256();
      deepSums512<R, Word>(rows[c], dyLo, dyHi, x, setup.spatial, setup.table, exponentFactor, w, v, magnitude[c]);
      // The masked forms with a source: the others leave one undefined, which draws false warnings.
      const __m256d zero = _mm256_setzero_pd();
      wSum[c][0] = _mm512_mask_extractf64x4_pd(zero, kDeepAll, w, 0);
      wSum[c][1] = _mm512_mask_extractf64x4_pd(zero, kDeepAll, w, 1);
      vSum[c][0] = _mm512_mask_extractf64x4_pd(zero, kDeepAll, v, 0);
      vSum[c][1] = _mm512_mask_extractf64x4_pd(zero, kDeepAll, v, 1);
    }
    deepStore<Word>(wSum, vSum, magnitude, perMagnitude, target, x, exact, tally);
  }
  return x;
}

template <int R, class Pixel, class Weigh>
void fastBandDeep(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, const Weigh& weigh,
                  FloatRows& rows, const DeepOptions& options, DeepTally& tally) {
  constexpr bool word = !Depth<Pixel>::isFloat;
  DeepRowSetup setup{weigh.spatial.w, nullptr, 0, options.boundScale};
  if constexpr (word) setup.table = weigh.range.w;
  else setup.kr = weigh.kr;
  const bool wide = options.lanes == Lanes::widest && avx512Usable();
  filterBand<Pixel>(in, out, extent, band, R, weigh, [&](int y, int x) {
    rows.template advanceTo<Pixel>(in, y, extent.height);
    Pixel* target = row<Pixel>(out, y);
    auto exact = [&](int px) { filterPixel(in, target[px], extent, px, y, R, weigh); };
    return wide ? deepRow512<R, word>(rows, setup, target, extent.width, extent.height, y, x, exact, tally)
                : deepRow<R, word>(rows, setup, target, extent.width, extent.height, y, x, exact, tally);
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
