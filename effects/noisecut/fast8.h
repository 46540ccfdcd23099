// A fast path for 8-bit NoiseCut that keeps the exact output.
//
// Eight pixels at a time, each channel's weighted mean is formed in single
// precision with AVX2: the weight 2^x, x = d² × a + b[class], comes from a
// short polynomial instead of a table lookup per lane. That mean q differs from
// the exact double-precision mean by at most a bound B worked out per worker
// (see `FastWeights::bound`). The exact result is trunc(mean + 0.5); so when q
// lies further than B from every half-integer, rounding q to the nearest
// integer gives that exact result. A pixel with any channel inside the band is
// recomputed with the exact arithmetic, so the output is bit for bit that of
// the exact path.
#pragma once

#include <cmath>
#include <cstddef>

#include "effects/noisecut/bilateral.h"

#if defined(__GNUC__) && defined(__x86_64__)
#define QZ_NOISECUT_FAST8 1
#include <immintrin.h>
#else
#define QZ_NOISECUT_FAST8 0
#endif

namespace qz::noisecut {

#if QZ_NOISECUT_FAST8

#define QZ_FAST8_TARGET [[gnu::target("avx2,fma")]]

// AVX2 and FMA, and the processor rounding to nearest (the bound assumes it).
inline bool fast8Usable() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && (_mm_getcsr() & 0x6000u) == 0;
}

// 2^f on [-0.5, 0.5] to a relative 2.1e-7: interpolation at the Chebyshev
// nodes, which include 0, so the centre weight is exactly 1. Any error of the
// weights, this one included, is measured in `FastWeights::bound`.
constexpr float kExp2Poly[6] = {1.0f,          0.6931471824645996f,   0.2402210682630539f,
                                0.05550356954336166f, 0.009676031768321991f, 0.0013390863314270973f};
// x is kept at -100 or above, so every weight and product is a normal number.
constexpr float kLowestExponent = -100.0f;
// Adding 1.5 × 2^23 rounds a float of magnitude below 2^22 to an integer,
// which then sits in the low mantissa bits.
constexpr float kRoundingShift = 12582912.0f;

// Per-worker constants of the fast path and its error bound.
struct FastWeights {
  float a = 0;                // -K_r × log2(e)
  float b[kClasses] = {};     // -class × K_s × log2(e)
  double bound = 1;           // B: |fast mean - exact mean| never exceeds it
  int radius = 0;

  // Whether B leaves room for the fast path to decide most pixels.
  bool worthwhile() const { return bound < 0.01; }

  // Derives B for this worker's settings. `exact` is the table of double
  // weights the exact path uses (ByteProducts layout).
  //
  // Let w_i be the exact weights, f_i the fast ones, v_i the values (0 … 255),
  // n the taps of a window and F = Σ f_i. The centre tap has f = 1, so F ≥ 1.
  //
  // 1. Weights. With Q = Σ w_i v_i / Σ w_i and Q_f = Σ f_i v_i / F, since
  //    Σ w_i (v_i - Q) = 0 we have F (Q_f - Q) = Σ (f_i - w_i)(v_i - Q), and
  //    |v_i - Q| ≤ 255. Every pair (class, |d|) is tried below, which covers all
  //    inputs the kernel can meet, giving |f - w| ≤ η f + τ for a split at
  //    some s (η the largest relative error where f ≥ s, τ the largest
  //    absolute one where f < s). Hence |Q_f - Q| ≤ 255 (η + n τ).
  // 2. Sums. The kernel sums each window row in a chain of at most 2r + 1
  //    roundings (fused multiply-add for Σ f v) and then adds the ≤ 2r + 1 row
  //    sums in order: no term meets more than h = 4r + 1 roundings. All terms
  //    are non-negative, so each float sum is within a factor (1 ± γ_h),
  //    γ_h = h u / (1 - h u), u = 2^-24, of the real one; with the rounded
  //    division, |q - Q_f| ≤ 255 ((1 + γ_h)(1 + u) / (1 - γ_h) - 1).
  // 3. The exact path sums at most 81 terms in double and divides; it is
  //    within 255 × 165 × 2^-53 < 5e-12 of Q, and adding 0.5 moves it by less
  //    than 2^-46. 1e-10 covers both.
  // B is the sum, doubled for margin. q is compared with B in float: the
  // distance |q - round(q)| is exact there.
  void derive(double ks, double kr, int r, const double* exact);
};

// The 2r + 1 input rows around the current one, each channel as a row of
// floats, refilled as the band moves down.
class FloatRows {
 public:
  FloatRows(int width, int r) : width_(width), slots_(2 * r + 1), r_(r) {
    data_.reset(std::size_t(3) * std::size_t(slots_) * std::size_t(width_));
  }
  bool ok() const { return static_cast<bool>(data_); }

  // Makes rows y - r … y + r (within the image) available. Every 8- and
  // 16-bit level and every float is held exactly.
  template <class Pixel = PF_Pixel8>
  void advanceTo(const PF_EffectWorld& in, int y, int height) {
    if (next_ < y - r_) next_ = y - r_ < 0 ? 0 : y - r_;
    for (; next_ <= y + r_ && next_ < height; ++next_) {
      const Pixel* src = row<Pixel>(in, next_);
      float* red = channel(0, next_);
      float* green = channel(1, next_);
      float* blue = channel(2, next_);
      for (int x = 0; x < width_; ++x)
        red[x] = static_cast<float>(src[x].red), green[x] = static_cast<float>(src[x].green),
        blue[x] = static_cast<float>(src[x].blue);
    }
  }
  const float* channel(int c, int y) const { return data_.get() + (std::size_t(y % slots_) * 3 + c) * width_; }

 private:
  float* channel(int c, int y) { return data_.get() + (std::size_t(y % slots_) * 3 + c) * width_; }
  KeptBuffer<float> data_;
  int width_, slots_, r_;
  int next_ = -(1 << 30);
};

// The few vector operations the kernel needs, for 8 and 16 lanes. Both do the
// same IEEE operations lane by lane, so their weights and sums are identical
// and the bound measured with the 8-lane weights holds for both.
struct Avx2 {
  using F = __m256;
  static constexpr int lanes = 8;
  QZ_FAST8_TARGET static F set1(float v) { return _mm256_set1_ps(v); }
  QZ_FAST8_TARGET static F zero() { return _mm256_setzero_ps(); }
  QZ_FAST8_TARGET static F load(const float* p) { return _mm256_loadu_ps(p); }
  QZ_FAST8_TARGET static F add(F a, F b) { return _mm256_add_ps(a, b); }
  QZ_FAST8_TARGET static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  QZ_FAST8_TARGET static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  QZ_FAST8_TARGET static F fmadd(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }
  QZ_FAST8_TARGET static F max(F a, F b) { return _mm256_max_ps(a, b); }
  QZ_FAST8_TARGET static F div(F a, F b) { return _mm256_div_ps(a, b); }
  // p × 2^n where t holds n in the low mantissa bits of 1.5 × 2^23 + n.
  QZ_FAST8_TARGET static F scale(F p, F t) {
    return _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_castps_si256(p), _mm256_slli_epi32(_mm256_castps_si256(t), 23)));
  }
  // Writes the rounded means of eight pixels next to their alpha; returns
  // the lanes whose mean lies within `safe` of nothing but a half-integer.
  QZ_FAST8_TARGET static unsigned store(PF_Pixel8* target, const F q[3], float safe) {
    __m256i packed = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(target)),
                                      _mm256_set1_epi32(0xFF));
    __m256 unsure = _mm256_setzero_ps();
    for (int c = 0; c < 3; ++c) {
      const __m256 nearest = _mm256_round_ps(q[c], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      const __m256 off = _mm256_and_ps(_mm256_sub_ps(q[c], nearest),
                                       _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
      unsure = _mm256_or_ps(unsure, _mm256_cmp_ps(off, _mm256_set1_ps(safe), _CMP_NLT_UQ));
      packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_cvtps_epi32(nearest), 8 * (c + 1)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), packed);
    return static_cast<unsigned>(_mm256_movemask_ps(unsure));
  }
};

#define QZ_FAST8_512 [[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")]]
struct Avx512 {
  using F = __m512;
  static constexpr int lanes = 16;
  // Every lane; the zero-masking forms avoid the unmasked ones' undefined
  // source operand, which draws false warnings from some compilers.
  static constexpr __mmask16 kAll = 0xFFFF;
  QZ_FAST8_512 static F set1(float v) { return _mm512_set1_ps(v); }
  QZ_FAST8_512 static F zero() { return _mm512_setzero_ps(); }
  QZ_FAST8_512 static F load(const float* p) { return _mm512_loadu_ps(p); }
  QZ_FAST8_512 static F add(F a, F b) { return _mm512_add_ps(a, b); }
  QZ_FAST8_512 static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
  QZ_FAST8_512 static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
  QZ_FAST8_512 static F fmadd(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }
  QZ_FAST8_512 static F max(F a, F b) { return _mm512_maskz_max_ps(kAll, a, b); }
  QZ_FAST8_512 static F div(F a, F b) { return _mm512_div_ps(a, b); }
  QZ_FAST8_512 static F scale(F p, F t) {
    return _mm512_castsi512_ps(
        _mm512_add_epi32(_mm512_castps_si512(p), _mm512_maskz_slli_epi32(kAll, _mm512_castps_si512(t), 23)));
  }
  QZ_FAST8_512 static unsigned store(PF_Pixel8* target, const F q[3], float safe) {
    __m512i packed = _mm512_and_si512(_mm512_loadu_si512(target), _mm512_set1_epi32(0xFF));
    __mmask16 unsure = 0;
    for (int c = 0; c < 3; ++c) {
      const __m512 nearest = _mm512_maskz_roundscale_ps(kAll, q[c], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      const __m512 off = _mm512_abs_ps(_mm512_sub_ps(q[c], nearest));
      unsure |= _mm512_cmp_ps_mask(off, _mm512_set1_ps(safe), _CMP_NLT_UQ);
      packed = _mm512_or_si512(packed, _mm512_maskz_slli_epi32(kAll, _mm512_maskz_cvtps_epi32(kAll, nearest), 8 * (c + 1)));
    }
    _mm512_storeu_si512(target, packed);
    return unsure;
  }
};

inline bool avx512Usable() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}

#define QZ_FAST8_VEC Avx2
#define QZ_FAST8_NS avx2
#define QZ_FAST8_KERNEL_TARGET QZ_FAST8_TARGET
#include "effects/noisecut/fast8_kernel.inc"
#define QZ_FAST8_VEC Avx512
#define QZ_FAST8_NS avx512
#define QZ_FAST8_KERNEL_TARGET QZ_FAST8_512
#include "effects/noisecut/fast8_kernel.inc"

QZ_FAST8_TARGET inline void FastWeights::derive(double ks, double kr, int r, const double* exact) {
  radius = r;
  const double log2e = 1.4426950408889634;
  a = static_cast<float>(-kr * log2e);
  for (int cls = 0; cls < kClasses; ++cls) b[cls] = static_cast<float>(-cls * ks * log2e);

  constexpr int kSplits = 16;  // s = 2^(-4j)
  double eta[kSplits] = {}, tau[kSplits] = {};
  const avx2::Constants k = avx2::constantsOf(a);
  bool centreIsOne = false;
  for (int dy = 0; dy <= r; ++dy)
    for (int dx = dy; dx <= r; ++dx) {
      const int cls = dx * dx + dy * dy;
      const __m256 bv = _mm256_set1_ps(b[cls]);
      for (int d0 = 0; d0 < 256; d0 += 8) {
        alignas(32) float f[8];
        const __m256 d = _mm256_add_ps(_mm256_set1_ps(float(d0)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_store_ps(f, avx2::weight(_mm256_mul_ps(d, d), bv, k));
        for (int j = 0; j < 8; ++j) {
          const int diff = d0 + j;
          const double w = exact[cls * ByteProducts::kStride + 255 + diff];
          const double fj = f[j], e = std::fabs(fj - w);
          if (cls == 0 && diff == 0) centreIsOne = fj == 1.0;
          for (int s = 0; s < kSplits; ++s) {
            if (fj >= std::ldexp(1.0, -4 * s)) eta[s] = std::max(eta[s], e / fj);
            else tau[s] = std::max(tau[s], e);
          }
        }
      }
    }
  if (!centreIsOne) return;  // bound stays 1: the fast path is not used
  const int n = (2 * r + 1) * (2 * r + 1);
  double weights = 1;
  for (int s = 0; s < kSplits; ++s) weights = std::min(weights, 255 * (eta[s] + n * tau[s]));
  const double u = std::ldexp(1.0, -24), gamma = (4 * r + 1) * u / (1 - (4 * r + 1) * u);
  const double sums = 255 * ((1 + gamma) * (1 + u) / (1 - gamma) - 1);
  bound = 2 * (weights + sums + 1e-10);
}

// Which vectors the fast path may use: the widest the processor has, or only
// the 8-lane ones (the tests run both).
enum class Lanes { widest, eight };

// Filters the band with the fast path and the exact one behind it; false when
// the fast path cannot serve these settings (nothing written then).
template <int R>
bool fastBand8(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, double ks, double kr,
               const ByteProducts& weigh, Lanes lanes) {
  FastWeights fw;
  fw.derive(ks, kr, R, weigh.table);
  FloatRows rows(extent.width, R);
  if (!fw.worthwhile() || !rows.ok()) return false;
  const bool wide = lanes == Lanes::widest && avx512Usable();
  filterBand<PF_Pixel8>(in, out, extent, band, R, weigh, [&](int y, int x) {
    rows.advanceTo(in, y, extent.height);
    PF_Pixel8* target = row<PF_Pixel8>(out, y);
    auto exact = [&](int px) { filterPixel(in, target[px], extent, px, y, R, weigh); };
    if (wide) x = avx512::row<R>(rows, fw, target, extent.width, extent.height, y, x, exact);
    return avx2::row<R>(rows, fw, target, extent.width, extent.height, y, x, exact);
  });
  return true;
}

inline bool filterBandFast8(const PF_EffectWorld& in, PF_EffectWorld& out, Extent extent, Band band, int r, double ks,
                            double kr, const ByteProducts& weigh, Lanes lanes = Lanes::widest) {
  if (!fast8Usable()) return false;
  switch (r) {
    case 1: return fastBand8<1>(in, out, extent, band, ks, kr, weigh, lanes);
    case 2: return fastBand8<2>(in, out, extent, band, ks, kr, weigh, lanes);
    case 3: return fastBand8<3>(in, out, extent, band, ks, kr, weigh, lanes);
    case 4: return fastBand8<4>(in, out, extent, band, ks, kr, weigh, lanes);
    default: return false;
  }
}

// The fast means of the three channels of pixels x … x + 7 of row y, before
// any rounding or fallback: what the fast path decides from, open to checks
// of its bound. `rows` must hold rows y - r … y + r.
template <int R>
QZ_FAST8_TARGET void fastMeans8(const FloatRows& rows, const FastWeights& fw, int height, int y, int x,
                                float means[3][8]) {
  const avx2::Constants k = avx2::constantsOf(fw.a);
  const int dyLo = std::max(-R, -y), dyHi = std::min(R, height - 1 - y);
  for (int c = 0; c < 3; ++c) {
    const float* channelRows[2 * R + 1] = {};
    for (int dy = dyLo; dy <= dyHi; ++dy) channelRows[R + dy] = rows.channel(c, y + dy);
    _mm256_storeu_ps(means[c], avx2::means<R>(channelRows, fw.b, k, dyLo, dyHi, x));
  }
}

#endif

}  // namespace qz::noisecut
